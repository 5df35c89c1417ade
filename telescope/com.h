// Our own small automation layer: the part of COM and OLE Automation that the telescope drivers use, with
// the published semantics of those calls, written for this program.
//
// - Strings (BSTR): counted UTF-16 texts with a NUL after them, allocated here.
// - VARIANT: a 16-byte tagged value (tag + 8-byte payload) of the types below; VariantCopy deep-copies,
//   VariantClear releases, VariantChangeType converts with the rules written at it.
// - IDispatch: late-bound objects, members looked up by name (GetIDsOfNames) and called by id (Invoke)
//   with arguments in reverse order; a server error comes back as DISP_E_EXCEPTION with an EXCEPINFO.
// - Classes: an in-process table of creatable classes by ProgID (registerclass); CLSIDFromProgID and
//   CoCreateInstance look them up. Nothing is loaded from outside the program.
// - CoInitialize / CoUninitialize keep a count (tests can make initialisation fail).
// Everything runs on the user-interface thread; nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace com {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using BSTR = char16_t*;
using CLSID = std::string;  // the class's identifier text, "{...}"

constexpr HRESULT hr(std::uint32_t code) { return static_cast<HRESULT>(code); }
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = hr(0x80004005);
inline constexpr HRESULT E_POINTER = hr(0x80004003);
inline constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
inline constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hr(0x80070057);
inline constexpr HRESULT E_NOTIMPL = hr(0x80004001);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hr(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hr(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hr(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = hr(0x8002000A);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = hr(0x8002000C);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hr(0x8002000F);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = hr(0x800401F3);
inline constexpr HRESULT CO_E_NOTINITIALIZED = hr(0x800401F0);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);

inline bool FAILED(HRESULT result) { return result < 0; }

// Variant types.
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;  // days since 1899-12-30 00:00, as a double
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI1 = 17;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Invoke flags and special member ids.
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Class contexts of CoCreateInstance.
inline constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;

class IDispatch;

// One automation value: a type tag and an 8-byte payload.
struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  std::uint16_t reserved1 = 0, reserved2 = 0, reserved3 = 0;
  union {
    std::uint8_t bVal;
    std::int16_t iVal;
    std::int32_t lVal;
    float fltVal;
    double dblVal;
    double date;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IDispatch* pdispVal;
    std::uint64_t raw = 0;
  };
};
static_assert(sizeof(VARIANT) == 16, "a VARIANT is a tag and an 8-byte payload");

// A server error, filled by the server when Invoke returns DISP_E_EXCEPTION. The caller frees the texts.
struct EXCEPINFO {
  std::uint16_t wCode = 0;
  std::uint16_t wReserved = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  std::uint32_t dwHelpContext = 0;
  HRESULT scode = 0;
};

struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;              // arguments, the last one first
  DISPID* rgdispidNamedArgs = nullptr;    // ids of the named arguments (DISPID_PROPERTYPUT for a put)
  std::uint32_t cArgs = 0;
  std::uint32_t cNamedArgs = 0;
};

// A late-bound automation object with a reference count.
class IDispatch {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  // The ids of count names (only the first is a member name; further ones would name arguments).
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, std::uint32_t count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID member, LCID lcid, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepinfo, std::uint32_t* argerr) = 0;

 protected:
  virtual ~IDispatch() = default;
};

// ---- Strings --------------------------------------------------------------------------------------------------
BSTR SysAllocString(const char16_t* text);                   // null text: null
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);  // null text: length units of 0
void SysFreeString(BSTR text);                               // null: nothing
std::uint32_t SysStringLen(BSTR text);                       // null: 0
// BSTRs allocated and not yet freed (tests look for leaks).
long bstrsalive();

// ---- Variants -------------------------------------------------------------------------------------------------
void VariantInit(VARIANT* v);
// Releases the content (frees a BSTR, releases an object) and leaves the variant empty.
HRESULT VariantClear(VARIANT* v);
// dest := deep copy of source (dest cleared first; a failure leaves dest empty).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// dest := source converted to type vt (dest cleared first; source may equal dest). Rules:
// - between numbers (UI1, I2, I4, R4, R8, DATE): integers take the value rounded half to even;
//   DISP_E_OVERFLOW when it does not fit (NaN never fits an integer);
// - BOOL is -1 or 0 as a number; any non-zero number is true;
// - EMPTY is 0, false or the empty text; NULL, ERROR and objects convert to nothing but themselves
//   (DISP_E_TYPEMISMATCH), except that EMPTY becomes a null object;
// - text to number: a decimal number with optional blanks around it (C locale; no NaN or infinity),
//   else DISP_E_TYPEMISMATCH; text to BOOL also takes "True" and "False" (any case);
// - number to text: integers in decimal, floating values shortest round trip, BOOL "-1" or "0";
// - unknown types: DISP_E_BADVARTYPE.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t flags, VARTYPE vt);

// ---- Initialisation -------------------------------------------------------------------------------------------
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Counters and the injected failure of the initialisation (tests).
struct Tcomsubstitute {
  int initializecalls = 0;
  int uninitializecalls = 0;
  HRESULT initializeresult = S_OK;  // what CoInitialize answers
};
extern Tcomsubstitute comsubstitute;

// ---- Classes --------------------------------------------------------------------------------------------------
// Makes a new object with one reference (null when it cannot).
using Tclassfactory = std::function<IDispatch*()>;

struct Tclassentry {
  std::u16string progid;  // e.g. u"Quilmar.Telescope.Simulator"; compared without regard to case
  CLSID clsid;
  std::string category;   // e.g. "Telescope" for the drivers a telescope chooser offers
  std::string name;       // the name a chooser shows (Windows-1252)
  Tclassfactory factory;
};

// Registers (or replaces, by ProgID) a creatable class.
void registerclass(Tclassentry entry);
void unregisterclass(const std::u16string& progid);
// The registered classes of one category (all for an empty category), in registration order.
std::vector<Tclassentry> registeredclasses(const std::string& category);

HRESULT CLSIDFromProgID(const char16_t* progid, CLSID* clsid);
// Only in-process classes exist; outer must be null. *object gets one reference.
HRESULT CoCreateInstance(const CLSID& clsid, void* outer, std::uint32_t context, IDispatch** object);

// ---- A base for automation objects of our own -------------------------------------------------------------
// Reference counting, member lookup by name (case-insensitive) and argument unpacking. A derived class
// names its members (index = DISPID, from 1) and answers calls in member().
class Tdispatchobject : public IDispatch {
 public:
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetIDsOfNames(const char16_t* const* names, std::uint32_t count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID member, LCID lcid, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepinfo, std::uint32_t* argerr) override;

 protected:
  explicit Tdispatchobject(std::vector<std::u16string> members);
  ~Tdispatchobject() override = default;

  // One call: the member's index in the list given to the constructor, the flags, the arguments in their
  // declared order (for a property put: the value alone). Answers an HRESULT; a server error fills the
  // EXCEPINFO through servererror().
  virtual HRESULT member(int index, std::uint16_t flags, const std::vector<const VARIANT*>& args, VARIANT* result,
                         EXCEPINFO* excepinfo) = 0;

  // Fills the server error record and returns DISP_E_EXCEPTION. wcode 0 means "use scode".
  static HRESULT servererror(EXCEPINFO* excepinfo, HRESULT scode, std::uint16_t wcode, const std::u16string& source,
                             const std::u16string& description);

 private:
  std::vector<std::u16string> members_;
  std::uint32_t references_ = 1;
};

// Case-insensitive comparison of ASCII letters in UTF-16 texts (member names, ProgIDs).
bool sameidentifier(const std::u16string& a, const std::u16string& b);

}  // namespace com
