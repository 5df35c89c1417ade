/*
 * Reaches an automation server by member name over IDispatch, turns failures into exceptions, and
 * keeps named texts in a replaceable store. A call looks its name up with MemberId, passes its
 * arguments as plain variants to IDispatch::Invoke, and ends as a TVariant or, through
 * CheckResult, as an exception. Each TASCOMObject holds a TCOMSystem, so the shared counter
 * comusers keeps automation initialised until the last holder is gone. The stored texts do not
 * depend on automation: regreadstring and regwritestring use the one store that registrystore
 * returns.
 */
#include "telescope/ascomwrapper.h"

#include <vector>

#include "platform/platform.h"

using namespace com;

// ---- wide_string -------------------------------------------------------------------------------------------------

wide_string::wide_string(const char16_t* text) {
  // Null must stay acceptable here: CheckResult passes server texts straight in, and a server may
  // leave them null.
  if (text != nullptr) text_ = text;
}

wide_string::wide_string(const char* narrow) {
  if (narrow != nullptr) text_ = platform::cp1252toutf16(narrow);
}

wide_string::wide_string(const std::string& narrow) : text_(platform::cp1252toutf16(narrow)) {}

wide_string::wide_string(const TVariant& value) {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &value.raw(), 0, VT_BSTR))) throw TVariant::Exception();
  if (text.bstrVal != nullptr) text_ = text.bstrVal;  // up to the first NUL
  VariantClear(&text);
}

std::string narrowstring(const wide_string& text) { return platform::utf16tocp1252(text.text()); }

// ---- TCOMSystem -----------------------------------------------------------------------------------------------------

int comusers = 0;

TCOMSystem::TCOMSystem() {
  // The count rises only after success. A constructor that throws gets no destructor call, so a
  // failed first initialisation leaves the count at 0 and the next object tries again.
  if (comusers == 0 && FAILED(CoInitialize(nullptr))) throw Exception();
  ++comusers;
}

TCOMSystem::~TCOMSystem() {
  // With two live objects the count goes 2, 1, 0, and only the last step uninitialises.
  if (comusers > 0 && --comusers == 0) CoUninitialize();
}

// ---- TVariant ---------------------------------------------------------------------------------------------------------

TVariant::TVariant(const TVariant& other) {
  // VariantCopy clears its destination first, so the variant must be a valid empty one before the
  // copy.
  VariantInit(&v_);
  if (FAILED(VariantCopy(&v_, &other.v_))) throw Exception();
}

TVariant::TVariant(const VARIANT& raw) {
  VariantInit(&v_);
  if (FAILED(VariantCopy(&v_, &raw))) throw Exception();
}

TVariant::TVariant(bool value) {
  VariantInit(&v_);
  v_.vt = VT_BOOL;
  // Automation's true is -1 with all bits set, not 1.
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

TVariant::TVariant(std::uint8_t value) {
  VariantInit(&v_);
  v_.vt = VT_UI1;
  v_.bVal = value;
}

TVariant::TVariant(std::int16_t value) {
  VariantInit(&v_);
  v_.vt = VT_I2;
  v_.iVal = value;
}

TVariant::TVariant(int value) {
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = value;
}

TVariant::TVariant(long value) : TVariant(static_cast<int>(value)) {}

TVariant::TVariant(float value) {
  VariantInit(&v_);
  v_.vt = VT_R4;
  v_.fltVal = value;
}

TVariant::TVariant(double value) {
  VariantInit(&v_);
  v_.vt = VT_R8;
  v_.dblVal = value;
}

TVariant::TVariant(const wide_string& value) {
  VariantInit(&v_);
  // The copy ends at the first NUL, so text behind an embedded NUL does not reach the server.
  BSTR text = SysAllocString(value.c_str());
  if (text == nullptr) throw Exception();
  v_.vt = VT_BSTR;
  v_.bstrVal = text;
}

TVariant::TVariant(const TASCOMObject& object) {
  VariantInit(&v_);
  v_.vt = VT_DISPATCH;
  v_.pdispVal = object.Dispatch();
  // The variant owns a reference of its own, which VariantClear releases in the destructor;
  // without AddRef the object would be released once too often.
  if (v_.pdispVal != nullptr) v_.pdispVal->AddRef();
}

TVariant& TVariant::operator=(const TVariant& other) { return *this = other.v_; }

TVariant& TVariant::operator=(const VARIANT& raw) {
  // Clearing first would destroy the source when a value is assigned to itself.
  if (&raw == &v_) return *this;
  VariantClear(&v_);
  // The old value is already gone here, so a failed copy does not restore it.
  if (FAILED(VariantCopy(&v_, &raw))) throw Exception();
  return *this;
}

VARIANT TVariant::convert(VARTYPE vt) const {
  VARIANT out;
  VariantInit(&out);
  if (FAILED(VariantChangeType(&out, &v_, 0, vt))) throw Exception();
  return out;
}

// The results of these conversions are plain numbers that own nothing, which is why none of them
// clears the converted copy. A conversion to text or to an object would have to.
TVariant::operator bool() const { return convert(VT_BOOL).boolVal != 0; }
TVariant::operator std::uint8_t() const { return convert(VT_UI1).bVal; }
TVariant::operator std::int16_t() const { return convert(VT_I2).iVal; }
TVariant::operator int() const { return convert(VT_I4).lVal; }
TVariant::operator long() const { return convert(VT_I4).lVal; }
TVariant::operator float() const { return convert(VT_R4).fltVal; }
TVariant::operator double() const { return convert(VT_R8).dblVal; }

// ---- TASCOMObject -------------------------------------------------------------------------------------------------

namespace {

// Frees the texts a server put into an EXCEPINFO and empties the result variant when a call ends.
struct Tcallrecords {
  VARIANT result;
  EXCEPINFO excepinfo;
  Tcallrecords() { VariantInit(&result); }
  // Being a destructor, this also runs when CheckResult throws; by then the exception holds its
  // own copies of the texts.
  ~Tcallrecords() {
    VariantClear(&result);
    SysFreeString(excepinfo.bstrSource);
    SysFreeString(excepinfo.bstrDescription);
    SysFreeString(excepinfo.bstrHelpFile);
  }
};

}  // namespace

TASCOMObject::TASCOMObject(const wide_string& progid) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progid.c_str(), &clsid))) throw Exception();
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &dispatch_)) ||
      dispatch_ == nullptr) {
    dispatch_ = nullptr;
    // The destructor does not run after this, but the member system_ is still destroyed, which
    // keeps comusers balanced.
    throw Exception();
  }
}

TASCOMObject::TASCOMObject(const TVariant& value) {
  VARIANT object;
  VariantInit(&object);
  if (FAILED(VariantChangeType(&object, &value.raw(), 0, VT_DISPATCH))) throw Exception();
  // Clearing the local variant here would release the reference that the destructor gives back
  // later.
  dispatch_ = object.pdispVal;  // the conversion's reference passes to this object
}

TASCOMObject::~TASCOMObject() {
  // The release comes before system_ is destroyed, so automation is still initialised while the
  // server lets go of the object.
  if (dispatch_ != nullptr) dispatch_->Release();
}

DISPID TASCOMObject::MemberId(const wide_string& name) {
  // Invoke and Put both call this before they touch dispatch_, so this one test covers a null
  // object for them too.
  if (dispatch_ == nullptr) throw Exception();
  BSTR text = SysAllocString(name.c_str());
  if (text == nullptr) throw Exception();
  const char16_t* names[1] = {text};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT result = dispatch_->GetIDsOfNames(names, 1, LOCALE_USER_DEFAULT, &id);
  // Freed before the result is tested, so the throw below leaks nothing.
  SysFreeString(text);
  // A name the server does not know ends as a plain Exception, not as MemberNotFound, because this
  // result does not pass through CheckResult.
  if (FAILED(result)) throw Exception();
  return id;
}

TVariant TASCOMObject::Invoke(const wide_string& name, std::uint16_t flags, TVariant* args, std::uint32_t count) {
  const DISPID id = MemberId(name);
  // Plain copies of the arguments, the last one first; the TVariants keep owning their contents.
  std::vector<VARIANT> slots(count);
  // IDispatch expects the arguments in reverse. With three, slots[0] takes args[2] and slots[2]
  // takes args[0]. The slots share texts and objects with args and must not be cleared.
  for (std::uint32_t i = 0; i < count; ++i) slots[i] = args[count - 1 - i].raw();
  DISPPARAMS params;
  params.rgvarg = slots.empty() ? nullptr : slots.data();
  params.cArgs = count;
  Tcallrecords call;
  const HRESULT result = dispatch_->Invoke(id, LOCALE_USER_DEFAULT, flags, &params, &call.result, &call.excepinfo, nullptr);
  // Only failure codes go on to CheckResult, which would throw for any success code other than
  // S_OK.
  if (FAILED(result)) CheckResult(result, call.excepinfo);
  // The returned value is a copy with its own contents, since call clears the original on leaving.
  return TVariant(call.result);
}

void TASCOMObject::Put(const wide_string& name, const TVariant& value) {
  const DISPID id = MemberId(name);
  VARIANT slot = value.raw();
  // IDispatch wants the new value of a property as a named argument with this reserved id.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = &slot;
  params.rgdispidNamedArgs = &named;
  params.cArgs = 1;
  params.cNamedArgs = 1;
  Tcallrecords call;
  const HRESULT result =
      dispatch_->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, &call.result, &call.excepinfo, nullptr);
  if (FAILED(result)) CheckResult(result, call.excepinfo);
}

void TASCOMObject::CheckResult(HRESULT result, const EXCEPINFO& excepinfo) {
  if (result == S_OK) return;
  if (result == DISP_E_UNKNOWNINTERFACE) throw UnknownInterface();
  if (result == DISP_E_MEMBERNOTFOUND) throw MemberNotFound();
  if (result == DISP_E_PARAMNOTFOUND) throw ParamNotFound();
  if (result == DISP_E_TYPEMISMATCH) throw TypeMismatch();
  if (result == DISP_E_NONAMEDARGS) throw NoNamedArgs();
  if (result == DISP_E_BADVARTYPE) throw BadVarType();
  if (result == DISP_E_OVERFLOW) throw Overflow();
  if (result == DISP_E_UNKNOWNLCID) throw UnknownLCID();
  if (result == DISP_E_BADPARAMCOUNT) throw BadParamCount();
  if (result == DISP_E_PARAMNOTOPTIONAL) throw ParamNotOptional();
  // The server fills excepinfo only for DISP_E_EXCEPTION, so other results leave with empty texts.
  if (result != DISP_E_EXCEPTION) throw Exception();
  auto fill = [&excepinfo](COMException& e) {
    // A server reports its error in either wCode or scode; wCode wins when it is not 0.
    e.code = excepinfo.wCode != 0 ? excepinfo.wCode : excepinfo.scode;
    e.source = wide_string(excepinfo.bstrSource);
    e.description = wide_string(excepinfo.bstrDescription);
    e.helpfile = wide_string(excepinfo.bstrHelpFile);
    e.helpcontext = static_cast<std::int32_t>(excepinfo.dwHelpContext);
  };
  // The test reads scode alone, so an error reported through wCode becomes a COMException.
  // NotImplemented derives from COMException, so a handler for it must stand before one for the
  // base class.
  if (excepinfo.scode == hr(0x80040400)) {
    NotImplemented e;
    fill(e);
    throw e;
  }
  COMException e;
  fill(e);
  throw e;
}

// ---- Stored string values ------------------------------------------------------------------------------------------

namespace {

std::string memorykey(const std::string& root, const std::string& key, const std::string& name) {
  // The line breaks keep the parts apart: "a" with "bc" and "ab" with "c" would otherwise give the
  // same key.
  return root + '\n' + key + '\n' + name;
}

std::unique_ptr<Tregistrystore>& installedstore() {
  static std::unique_ptr<Tregistrystore> store;
  return store;
}

}  // namespace

bool Tmemoryregistry::read(const std::string& root, const std::string& key, const std::string& name,
                           std::string* value) {
  const auto it = values_.find(memorykey(root, key, name));
  if (it == values_.end()) return false;
  // A null value pointer turns the read into a test of whether the entry exists.
  if (value) *value = it->second;
  return true;
}

bool Tmemoryregistry::write(const std::string& root, const std::string& key, const std::string& name,
                            const std::string& value) {
  values_[memorykey(root, key, name)] = value;
  return true;
}

Tregistrystore& registrystore() {
  auto& store = installedstore();
  // Made at the first use, and again at the next use after setregistrystore was given null.
  if (!store) store = makesettingsregistry();
  return *store;
}

// The previous store is destroyed here, so a reference obtained earlier from registrystore must
// not be used afterwards.
void setregistrystore(std::unique_ptr<Tregistrystore> store) { installedstore() = std::move(store); }

std::string regreadstring(const char* root, const std::string& key, const std::string& name) {
  std::string value;
  // A missing entry and a stored empty text look the same to the caller.
  if (root == nullptr || !registrystore().read(root, key, name, &value)) return {};
  const std::size_t nul = value.find('\0');
  // Cuts at the first NUL, so a stored "abc", NUL, "def" reads as "abc".
  if (nul != std::string::npos) value.resize(nul);
  return value;
}

void regwritestring(const char* root, const std::string& key, const std::string& name, const std::string& text) {
  if (root != nullptr) registrystore().write(root, key, name, text);
}
