// The automation layer: calls, gets and puts as a server sees them, results mapped to exceptions, values
// and their conversions, wide strings, initialisation counting, classes, stored values.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "telescope/ascomwrapper.h"

using namespace com;

namespace {

// A server that records what reaches it and answers as told.
struct Trecord {
  std::uint16_t flags = 0;
  LCID lcid = 0;
  DISPID member = 0;
  std::vector<VARIANT> args;  // shallow copies, in the order Invoke received them
  std::vector<DISPID> named;
  std::vector<std::u16string> texts;  // BSTR arguments, same order
};

class Trecorder : public IDispatch {
 public:
  static inline int alive = 0;
  static inline std::vector<Trecord> records;
  static inline HRESULT answer = S_OK;
  static inline EXCEPINFO exception{};
  static inline std::u16string wcodesource;

  Trecorder() { ++alive; }
  std::uint32_t AddRef() override { return ++references; }
  std::uint32_t Release() override {
    const std::uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetIDsOfNames(const char16_t* const* names, std::uint32_t count, LCID lcid, DISPID* ids) override {
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(lcid, LOCALE_USER_DEFAULT);
    if (std::u16string(names[0]) == u"Missing") return DISP_E_UNKNOWNNAME;
    ids[0] = 42;
    return S_OK;
  }
  HRESULT Invoke(DISPID member, LCID lcid, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepinfo, std::uint32_t*) override {
    Trecord r;
    r.flags = flags;
    r.lcid = lcid;
    r.member = member;
    for (std::uint32_t i = 0; i < params->cArgs; ++i) {
      r.args.push_back(params->rgvarg[i]);
      r.texts.push_back(params->rgvarg[i].vt == VT_BSTR ? std::u16string(params->rgvarg[i].bstrVal) : u"");
    }
    for (std::uint32_t i = 0; i < params->cNamedArgs; ++i) r.named.push_back(params->rgdispidNamedArgs[i]);
    records.push_back(r);
    if (answer == DISP_E_EXCEPTION) {
      *excepinfo = exception;
      // The server hands over texts of its own; the caller frees them.
      excepinfo->bstrSource = SysAllocString(exception.bstrSource);
      excepinfo->bstrDescription = SysAllocString(exception.bstrDescription);
      excepinfo->bstrHelpFile = SysAllocString(exception.bstrHelpFile);
    }
    if (answer == S_OK && result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(u"done");
    }
    return answer;
  }

 private:
  ~Trecorder() override { --alive; }
  std::uint32_t references = 1;
};

class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    registerclass({u"Test.Recorder", "{00000000-0000-0000-0000-00000000000A}", "", "recorder",
                   [] { return static_cast<IDispatch*>(new Trecorder()); }});
    Trecorder::records.clear();
    Trecorder::answer = S_OK;
    Trecorder::exception = EXCEPINFO{};
    comsubstitute = Tcomsubstitute{};
    bstrs = bstrsalive();
  }
  void TearDown() override {
    unregisterclass(u"Test.Recorder");
    EXPECT_EQ(Trecorder::alive, 0);
    EXPECT_EQ(comusers, 0);
    EXPECT_EQ(bstrsalive(), bstrs);  // every text freed
  }
  long bstrs = 0;
};

wide_string w(const char16_t* t) { return wide_string(t); }

TEST_F(Automation, ArgumentsReachTheServerLastFirst) {
  TASCOMObject o(w(u"Test.Recorder"));
  const TVariant result = o.Call(w(u"Method"), TVariant(1), TVariant(2.5), TVariant(w(u"c")));
  ASSERT_EQ(Trecorder::records.size(), 1u);
  const Trecord& r = Trecorder::records[0];
  EXPECT_EQ(r.flags, DISPATCH_METHOD);
  EXPECT_EQ(r.lcid, LOCALE_USER_DEFAULT);
  ASSERT_EQ(r.args.size(), 3u);
  EXPECT_EQ(r.args[0].vt, VT_BSTR);
  EXPECT_EQ(r.texts[0], u"c");
  EXPECT_EQ(r.args[1].vt, VT_R8);
  EXPECT_EQ(r.args[1].dblVal, 2.5);
  EXPECT_EQ(r.args[2].vt, VT_I4);
  EXPECT_EQ(r.args[2].lVal, 1);
  EXPECT_TRUE(r.named.empty());
  EXPECT_EQ(wide_string(result), w(u"done"));

  o.Get(w(u"Property"));
  EXPECT_EQ(Trecorder::records[1].flags, DISPATCH_PROPERTYGET);
  EXPECT_TRUE(Trecorder::records[1].args.empty());
  EXPECT_TRUE(Trecorder::records[1].named.empty());
  o.Get(w(u"Item"), TVariant(3));
  EXPECT_EQ(Trecorder::records[2].args.size(), 1u);
  o.Call(w(u"Nine"), 1, 2, 3, 4, 5, 6, 7, 8, 9);
  ASSERT_EQ(Trecorder::records[3].args.size(), 9u);
  EXPECT_EQ(Trecorder::records[3].args[0].lVal, 9);
  EXPECT_EQ(Trecorder::records[3].args[8].lVal, 1);
}

TEST_F(Automation, APutIsOneNamedArgument) {
  TASCOMObject o(w(u"Test.Recorder"));
  o.Put(w(u"Connected"), TVariant(true));
  ASSERT_EQ(Trecorder::records.size(), 1u);
  const Trecord& r = Trecorder::records[0];
  EXPECT_EQ(r.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(r.args.size(), 1u);
  EXPECT_EQ(r.args[0].vt, VT_BOOL);
  EXPECT_EQ(r.args[0].boolVal, -1);
  EXPECT_EQ(r.named, (std::vector<DISPID>{DISPID_PROPERTYPUT}));
}

TEST_F(Automation, FailedCallsBecomeTheirExceptionClasses) {
  TASCOMObject o(w(u"Test.Recorder"));
  struct Tcase {
    HRESULT result;
    const std::type_info& type;
  } cases[] = {
      {DISP_E_UNKNOWNINTERFACE, typeid(TASCOMObject::UnknownInterface)},
      {DISP_E_MEMBERNOTFOUND, typeid(TASCOMObject::MemberNotFound)},
      {DISP_E_PARAMNOTFOUND, typeid(TASCOMObject::ParamNotFound)},
      {DISP_E_TYPEMISMATCH, typeid(TASCOMObject::TypeMismatch)},
      {DISP_E_NONAMEDARGS, typeid(TASCOMObject::NoNamedArgs)},
      {DISP_E_BADVARTYPE, typeid(TASCOMObject::BadVarType)},
      {DISP_E_OVERFLOW, typeid(TASCOMObject::Overflow)},
      {DISP_E_UNKNOWNLCID, typeid(TASCOMObject::UnknownLCID)},
      {DISP_E_BADPARAMCOUNT, typeid(TASCOMObject::BadParamCount)},
      {DISP_E_PARAMNOTOPTIONAL, typeid(TASCOMObject::ParamNotOptional)},
      {DISP_E_UNKNOWNNAME, typeid(TASCOMObject::Exception)},
      {E_FAIL, typeid(TASCOMObject::Exception)},
      {DISP_E_EXCEPTION, typeid(TASCOMObject::COMException)},
  };
  for (const Tcase& c : cases) {
    Trecorder::answer = c.result;
    for (int form = 0; form < 3; ++form) {
      try {
        if (form == 0) o.Call(w(u"M"), TVariant(1));
        if (form == 1) o.Get(w(u"P"));
        if (form == 2) o.Put(w(u"P"), TVariant(1.0));
        ADD_FAILURE() << "no exception for " << std::hex << c.result;
      } catch (const TASCOMObject::Exception& e) {
        EXPECT_EQ(typeid(e), c.type) << std::hex << c.result << " form " << form;
        if (c.result != DISP_E_EXCEPTION) {
          EXPECT_EQ(e.source.length(), 0);
          EXPECT_EQ(e.description.length(), 0);
        }
      }
    }
  }
  // An unknown member name fails before Invoke, as the base class.
  Trecorder::answer = S_OK;
  const std::size_t before = Trecorder::records.size();
  try {
    o.Get(w(u"Missing"));
    ADD_FAILURE();
  } catch (const TASCOMObject::Exception& e) {
    EXPECT_EQ(typeid(e), typeid(TASCOMObject::Exception));
  }
  EXPECT_EQ(Trecorder::records.size(), before);
  // The object stays usable.
  EXPECT_NO_THROW(o.Get(w(u"P")));
}

TEST_F(Automation, ServerErrorsCarryTheServersCodeAndTexts) {
  TASCOMObject o(w(u"Test.Recorder"));
  Trecorder::answer = DISP_E_EXCEPTION;
  struct Tcase {
    std::uint16_t wcode;
    std::uint32_t scode;
    const char16_t* source;
    const char16_t* description;
    std::int32_t code;
    bool notimplemented;
  } cases[] = {
      {1001, 0, u"Mount", u"Below horizon", 1001, false},
      {0, 0x80004005, u"Mount", u"Failure", static_cast<std::int32_t>(0x80004005), false},
      {0, 0x80040400, u"ASCOM", u"Property not implemented", static_cast<std::int32_t>(0x80040400), true},
      {0, 0x80040401, nullptr, nullptr, static_cast<std::int32_t>(0x80040401), false},
  };
  for (const Tcase& c : cases) {
    Trecorder::exception = EXCEPINFO{};
    Trecorder::exception.wCode = c.wcode;
    Trecorder::exception.scode = static_cast<HRESULT>(c.scode);
    Trecorder::exception.bstrSource = const_cast<char16_t*>(c.source);
    Trecorder::exception.bstrDescription = const_cast<char16_t*>(c.description);
    Trecorder::exception.dwHelpContext = 77;
    try {
      o.Call(w(u"M"));
      ADD_FAILURE();
    } catch (const TASCOMObject::COMException& e) {  // NotImplemented is caught here too
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.source, wide_string(c.source));
      EXPECT_EQ(e.description, wide_string(c.description));
      EXPECT_EQ(e.helpcontext, 77);
      EXPECT_EQ(dynamic_cast<const TASCOMObject::NotImplemented*>(&e) != nullptr, c.notimplemented);
    }
  }
  Trecorder::exception = EXCEPINFO{};
}

TEST_F(Automation, ObjectsAndInitialisation) {
  EXPECT_THROW(TASCOMObject(w(u"No.Such.Class")), TASCOMObject::Exception);
  EXPECT_EQ(comusers, 0);  // the failed object gave its use back
  EXPECT_EQ(comsubstitute.initializecalls, comsubstitute.uninitializecalls);
  comsubstitute = Tcomsubstitute{};
  {
    auto a = std::make_unique<TASCOMObject>(w(u"test.recorder"));  // ProgIDs ignore case
    auto b = std::make_unique<TASCOMObject>(w(u"Test.Recorder"));
    EXPECT_EQ(comusers, 2);
    a.reset();
    EXPECT_EQ(comsubstitute.uninitializecalls, 0);
    b.reset();
  }
  EXPECT_EQ(comsubstitute.initializecalls, 1);
  EXPECT_EQ(comsubstitute.uninitializecalls, 1);
  // A failing initialisation: no object, nothing counted.
  comsubstitute.initializeresult = E_OUTOFMEMORY;
  EXPECT_THROW(TASCOMObject(w(u"Test.Recorder")), TCOMSystem::Exception);
  EXPECT_EQ(comusers, 0);
  EXPECT_EQ(Trecorder::alive, 0);
  comsubstitute.initializeresult = S_FALSE;  // "already initialised" counts as success
  EXPECT_NO_THROW(TASCOMObject(w(u"Test.Recorder")));
  comsubstitute.initializeresult = S_OK;
}

TEST_F(Automation, ObjectsFromValues) {
  TASCOMObject o(w(u"Test.Recorder"));
  {
    const TVariant held(o);
    EXPECT_EQ(held.type(), VT_DISPATCH);
    TASCOMObject again(held);
    EXPECT_EQ(again.Dispatch(), o.Dispatch());
  }
  EXPECT_THROW(TASCOMObject(TVariant(2.0)), TASCOMObject::Exception);
  // A null object: made, but every call on it fails.
  TASCOMObject none{TVariant()};
  EXPECT_EQ(none.Dispatch(), nullptr);
  EXPECT_THROW(none.Get(w(u"P")), TASCOMObject::Exception);
  EXPECT_THROW(none.Put(w(u"P"), TVariant(1)), TASCOMObject::Exception);
}

TEST(Variants, ConstructorsMakeTheirTypes) {
  EXPECT_EQ(TVariant(true).raw().vt, VT_BOOL);
  EXPECT_EQ(TVariant(true).raw().boolVal, -1);
  EXPECT_EQ(TVariant(false).raw().boolVal, 0);
  EXPECT_EQ(TVariant(std::uint8_t{200}).raw().vt, VT_UI1);
  EXPECT_EQ(TVariant(std::int16_t{-3}).raw().vt, VT_I2);
  EXPECT_EQ(TVariant(7).raw().vt, VT_I4);
  EXPECT_EQ(TVariant(7L).raw().vt, VT_I4);
  EXPECT_EQ(TVariant(1.5f).raw().vt, VT_R4);
  EXPECT_EQ(TVariant(1.5).raw().vt, VT_R8);
  EXPECT_EQ(TVariant(wide_string(u"x")).raw().vt, VT_BSTR);
  EXPECT_EQ(TVariant().raw().vt, VT_EMPTY);
}

TEST(Variants, ConversionRules) {
  const long bstrs = bstrsalive();
  {
  struct Tcase {
    const char* name;
    TVariant from;
    VARTYPE to;
    HRESULT result;
    double number;  // expected value for numeric targets
  } cases[] = {
      {"2.5 to I4 rounds half to even", TVariant(2.5), VT_I4, S_OK, 2},
      {"3.5 to I4", TVariant(3.5), VT_I4, S_OK, 4},
      {"-2.5 to I2", TVariant(-2.5), VT_I2, S_OK, -2},
      {"1e10 to I4 overflows", TVariant(1e10), VT_I4, DISP_E_OVERFLOW, 0},
      {"256 to UI1 overflows", TVariant(256), VT_UI1, DISP_E_OVERFLOW, 0},
      {"-1 to UI1 overflows", TVariant(-1), VT_UI1, DISP_E_OVERFLOW, 0},
      {"NaN to I4 overflows", TVariant(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
      {"1e300 to R4 overflows", TVariant(1e300), VT_R4, DISP_E_OVERFLOW, 0},
      {"true to I4 is -1", TVariant(true), VT_I4, S_OK, -1},
      {"0.001 to BOOL is true", TVariant(0.001), VT_BOOL, S_OK, -1},
      {"empty to R8 is 0", TVariant(), VT_R8, S_OK, 0},
      {"text ' 12.75 ' to R8", TVariant(wide_string(u" 12.75 ")), VT_R8, S_OK, 12.75},
      {"text '-3e2' to I4", TVariant(wide_string(u"-3e2")), VT_I4, S_OK, -300},
      {"text 'True' to BOOL", TVariant(wide_string(u"True")), VT_BOOL, S_OK, -1},
      {"text 'false' to BOOL", TVariant(wide_string(u"false")), VT_BOOL, S_OK, 0},
      {"text 'abc' to R8", TVariant(wide_string(u"abc")), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"text 'nan' to R8", TVariant(wide_string(u"nan")), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"text '' to R8", TVariant(wide_string(u"")), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"text '1,5' to R8", TVariant(wide_string(u"1,5")), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"a number to an object", TVariant(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, 0},
      {"an unknown type", TVariant(1), 64, DISP_E_BADVARTYPE, 0},
  };
  for (const Tcase& c : cases) {
    VARIANT out;
    VariantInit(&out);
    const HRESULT r = VariantChangeType(&out, &c.from.raw(), 0, c.to);
    EXPECT_EQ(r, c.result) << c.name;
    if (r == S_OK && c.to != VT_BSTR && c.to != VT_DISPATCH) {
      TVariant value(out);
      EXPECT_EQ(static_cast<double>(value), c.number) << c.name;
    }
    EXPECT_EQ(out.vt, r == S_OK ? c.to : VT_EMPTY) << c.name;
    VariantClear(&out);
  }
  const struct {
    TVariant from;
    const char16_t* text;
  } texts[] = {{TVariant(12), u"12"}, {TVariant(0.1), u"0.1"}, {TVariant(true), u"-1"}, {TVariant(), u""},
               {TVariant(1.5f), u"1.5"}};
  for (const auto& t : texts) EXPECT_EQ(wide_string(t.from), wide_string(t.text));
  }
  EXPECT_EQ(bstrsalive(), bstrs);
}

TEST(Variants, AFailedConversionLeavesTheValueAsItWas) {
  const TVariant text(wide_string(u"twelve"));
  EXPECT_THROW(static_cast<void>(static_cast<double>(text)), TVariant::Exception);
  EXPECT_EQ(text.type(), VT_BSTR);
  EXPECT_EQ(wide_string(text), wide_string(u"twelve"));
  TVariant copy;
  copy = text;
  EXPECT_EQ(wide_string(copy), wide_string(u"twelve"));
  const TVariant& itself = copy;  // assigned to itself through a second name
  copy = itself;
  EXPECT_EQ(wide_string(copy), wide_string(u"twelve"));
}

TEST(WideStrings, EqualityAndNarrowing) {
  EXPECT_TRUE(wide_string() == wide_string(u""));
  EXPECT_FALSE(wide_string(u"ASCOM") == wide_string(u"ASCOM.Simulator"));
  EXPECT_FALSE(wide_string(u"ASCOM.Simulator") == wide_string(u"ASCOM"));
  EXPECT_EQ(wide_string("caf\xE9 \x80").text(), u"caf\u00e9 \u20ac");  // Windows-1252 in
  EXPECT_EQ(narrowstring(wide_string(u"caf\u00e9 \u20ac \u03b1")), "caf\xE9 \x80 ?");
  EXPECT_EQ(narrowstring(wide_string(u"\U0001F52D")), "?");  // a surrogate pair is one character
  EXPECT_EQ(wide_string(static_cast<const char16_t*>(nullptr)).length(), 0);
}

TEST(StoredValues, ReadWriteAndMissing) {
  setregistrystore(std::make_unique<Tmemoryregistry>());
  EXPECT_EQ(regreadstring(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "Missing"), "");
  regwritestring(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "ASCOM Driver ID", "ASCOM.Twenty.Chars.X");
  EXPECT_EQ(regreadstring(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "ASCOM Driver ID"),
            "ASCOM.Twenty.Chars.X");
  setregistrystore(nullptr);
}

TEST(StoredValues, TheSettingsFileKeepsValuesAcrossRuns) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("quilmar_settings_" + std::to_string(getpid()) + ".ini")).string();
  {
    auto store = makesettingsregistry(file);
    std::string v;
    EXPECT_FALSE(store->read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "ASCOM Driver ID", &v));
    EXPECT_TRUE(store->write(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "ASCOM Driver ID",
                             "Quilmar.Simulator.Telescope"));
    EXPECT_TRUE(store->write(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "Nota", "Citt\xE0"));
  }
  auto store = makesettingsregistry(file);
  std::string v;
  EXPECT_TRUE(store->read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "ASCOM Driver ID", &v));
  EXPECT_EQ(v, "Quilmar.Simulator.Telescope");
  EXPECT_TRUE(store->read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrova\\Quilmar\\AppData", "Nota", &v));
  EXPECT_EQ(v, "Citt\xE0");
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  // The preference key is the group the window keeps its preferences in.
  EXPECT_NE(text.str().find("[AppData]"), std::string::npos);
  EXPECT_NE(text.str().find("Driver%20ID=Quilmar.Simulator.Telescope"), std::string::npos);
  std::filesystem::remove(file);
}

}  // namespace
