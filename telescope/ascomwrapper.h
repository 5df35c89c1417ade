// Late-bound automation for the ASCOM telescope driver: wide strings, automation values (TVariant),
// automation objects made from a ProgID (TASCOMObject) whose methods are called and whose properties are
// read and written by member name with up to nine arguments, and the exceptions every failure becomes.
// Beside them: the stored string values (what the Windows program kept in the registry) and the narrowing
// of wide strings to the program's character set (Windows-1252).
//
// The layer catches nothing: every failure is thrown by value (catch by reference). Everything runs on the
// user-interface thread. No member id is cached: each call makes one GetIDsOfNames and one Invoke.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "telescope/com.h"

// A counted UTF-16 text.
class wide_string {
 public:
  wide_string() = default;
  explicit wide_string(const char16_t* text);                // up to its NUL (null: empty)
  explicit wide_string(const std::u16string& text) : text_(text) {}
  explicit wide_string(const char* narrow);                  // Windows-1252 to UTF-16
  explicit wide_string(const std::string& narrow);
  explicit wide_string(const class TVariant& value);         // the value as text (TVariant::Exception)

  bool operator==(const wide_string& other) const { return text_ == other.text_; }
  std::int32_t length() const { return static_cast<std::int32_t>(text_.size()); }
  const char16_t* c_str() const { return text_.c_str(); }
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// The text in Windows-1252; characters it lacks become '?'.
std::string narrowstring(const wide_string& text);

// Keeps automation initialised while at least one lives.
class TCOMSystem {
 public:
  struct Exception {};
  TCOMSystem();  // throws TCOMSystem::Exception when the first initialisation fails
  ~TCOMSystem();
  TCOMSystem(const TCOMSystem&) = delete;
  TCOMSystem& operator=(const TCOMSystem&) = delete;
};
// Number of live TCOMSystem objects.
extern int comusers;

class TASCOMObject;

// One automation value; owns what it holds.
class TVariant {
 public:
  struct Exception {};

  TVariant() { com::VariantInit(&v_); }
  TVariant(const TVariant& other);
  explicit TVariant(const com::VARIANT& raw);
  TVariant(bool value);
  TVariant(std::uint8_t value);
  TVariant(std::int16_t value);
  TVariant(int value);
  TVariant(long value);
  TVariant(float value);
  TVariant(double value);
  TVariant(const wide_string& value);
  TVariant(const TASCOMObject& object);
  TVariant(const char*) = delete;  // not a bool: texts go through wide_string
  TVariant(const void*) = delete;
  ~TVariant() { com::VariantClear(&v_); }

  TVariant& operator=(const TVariant& other);
  TVariant& operator=(const com::VARIANT& raw);

  // Conversions (the variant itself never changes); TVariant::Exception when the value does not convert.
  explicit operator bool() const;
  explicit operator std::uint8_t() const;
  explicit operator std::int16_t() const;
  explicit operator int() const;
  explicit operator long() const;
  explicit operator float() const;
  explicit operator double() const;

  const com::VARIANT& raw() const { return v_; }
  com::VARIANT& raw() { return v_; }
  com::VARTYPE type() const { return v_.vt; }

 private:
  com::VARIANT convert(com::VARTYPE vt) const;  // a converted copy the caller clears
  com::VARIANT v_;
};

// An automation object: one owned reference to its IDispatch.
class TASCOMObject {
 public:
  // Failures of object creation and of calls. source and description are the server's texts (empty for
  // errors of the layer itself).
  class Exception {
   public:
    virtual ~Exception() = default;
    wide_string source;
    wide_string description;
  };
  class COMException : public Exception {
   public:
    std::int32_t code = 0;
    wide_string helpfile;
    std::int32_t helpcontext = 0;
  };
  class NotImplemented : public COMException {};
  class BadParamCount : public Exception {};
  class BadVarType : public Exception {};
  class MemberNotFound : public Exception {};
  class NoNamedArgs : public Exception {};
  class Overflow : public Exception {};
  class ParamNotFound : public Exception {};
  class TypeMismatch : public Exception {};
  class UnknownInterface : public Exception {};
  class UnknownLCID : public Exception {};
  class ParamNotOptional : public Exception {};

  // Creates the object of a ProgID (TCOMSystem::Exception, TASCOMObject::Exception).
  explicit TASCOMObject(const wide_string& progid);
  // Takes the object a value holds (TCOMSystem::Exception, TASCOMObject::Exception). A null object
  // reference is accepted; every call on it then throws TASCOMObject::Exception.
  explicit TASCOMObject(const TVariant& value);
  ~TASCOMObject();
  TASCOMObject(const TASCOMObject&) = delete;
  TASCOMObject& operator=(const TASCOMObject&) = delete;

  // The interface pointer, without a reference.
  com::IDispatch* Dispatch() const { return dispatch_; }

  // Calls a method with 0 to 9 arguments in the member's declared order; the result (empty when none).
  template <typename... Args>
  TVariant Call(const wide_string& name, const Args&... args) {
    static_assert(sizeof...(Args) <= 9, "at most nine arguments");
    TVariant copies[sizeof...(Args) + 1] = {TVariant(args)...};
    return Invoke(name, com::DISPATCH_METHOD, copies, sizeof...(Args));
  }
  // Reads a property; with arguments an indexed property (a collection's "Item").
  template <typename... Args>
  TVariant Get(const wide_string& name, const Args&... args) {
    static_assert(sizeof...(Args) <= 9, "at most nine arguments");
    TVariant copies[sizeof...(Args) + 1] = {TVariant(args)...};
    return Invoke(name, com::DISPATCH_PROPERTYGET, copies, sizeof...(Args));
  }
  // Writes a property.
  void Put(const wide_string& name, const TVariant& value);

  // Returns for S_OK, else throws the exception class of the result (server errors with their texts).
  static void CheckResult(com::HRESULT result, const com::EXCEPINFO& excepinfo);

 private:
  TVariant Invoke(const wide_string& name, std::uint16_t flags, TVariant* args, std::uint32_t count);
  com::DISPID MemberId(const wide_string& name);

  TCOMSystem system_;  // constructed first, destroyed last
  com::IDispatch* dispatch_ = nullptr;
};

// ---- Stored string values -----------------------------------------------------------------------------------
// Where the program keeps what the Windows program kept in the registry. Keys are the registry paths
// ("SOFTWARE\Kestrova\Quilmar\AppData") under a root name ("HKEY_LOCAL_MACHINE"); texts are
// Windows-1252.
class Tregistrystore {
 public:
  virtual ~Tregistrystore() = default;
  // False when the value is missing or cannot be read.
  virtual bool read(const std::string& root, const std::string& key, const std::string& name, std::string* value) = 0;
  virtual bool write(const std::string& root, const std::string& key, const std::string& name,
                     const std::string& value) = 0;
};

// A store in memory (tests; a program without a settings file).
class Tmemoryregistry : public Tregistrystore {
 public:
  bool read(const std::string& root, const std::string& key, const std::string& name, std::string* value) override;
  bool write(const std::string& root, const std::string& key, const std::string& name,
             const std::string& value) override;

 private:
  std::map<std::string, std::string> values_;
};

// A store in a settings file (QSettings, INI format), texts kept as UTF-8. The program's preference key is
// the group "AppData" (beside the window's preferences); other keys become groups of root and key path ('\'
// turns into '/'). The default file is the preferences file "quilmar.conf" in the per-user configuration
// folder.
std::unique_ptr<Tregistrystore> makesettingsregistry(const std::string& file = {});

// The store regreadstring and regwritestring use; the settings-file store unless one is installed.
Tregistrystore& registrystore();
// Installs a store (null: back to the settings-file store).
void setregistrystore(std::unique_ptr<Tregistrystore> store);

inline constexpr const char* HKEY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE";

// The value's text, empty when it is missing or unreadable.
std::string regreadstring(const char* root, const std::string& key, const std::string& name);
// Stores the text; failures are not reported.
void regwritestring(const char* root, const std::string& key, const std::string& name, const std::string& text);
