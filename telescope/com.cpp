/*
 * Implements counted strings, variants, a class table and the base for late-bound objects. A
 * client goes from ProgID to CLSID to CoCreateInstance, then looks up a member id and passes it to
 * Invoke, which puts the arguments in declared order and calls the derived class's member().
 * Values travel as VARIANTs: a variant owns its BSTR or one reference to its object, so
 * VariantCopy duplicates the text or adds a reference, and VariantClear gives it back. Conversions
 * to a number go through a double, which holds the integer types used here exactly. The class
 * table and the string count are shared by the whole program.
 */
#include "telescope/com.h"

#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "core/base/angletext.h"

namespace com {

Tcomsubstitute comsubstitute;

// ---- Strings -----------------------------------------------------------------------------------------------------
// A BSTR points at its first unit; the two units before it hold the length and the unit after the text is 0.

namespace {
std::atomic<long> bstrcount{0};
}

// The block has length + 3 units: two for the length, then the text, then the closing 0. The
// caller gets a pointer past the first two, so it must be released through SysFreeString, which
// steps back to the start of the block.
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length) {
  if (length > (1u << 28)) return nullptr;
  char16_t* block = new (std::nothrow) char16_t[length + 3u];
  if (block == nullptr) return nullptr;
  // The length counts UTF-16 units, not bytes, and is split over two units: 70000 is stored as
  // 4464 and 1, and SysStringLen rebuilds it as 4464 + 1 * 65536.
  block[0] = static_cast<char16_t>(length & 0xFFFF);
  block[1] = static_cast<char16_t>(length >> 16);
  if (text != nullptr)
    std::memcpy(block + 2, text, length * sizeof(char16_t));
  else
    std::memset(block + 2, 0, length * sizeof(char16_t));
  block[length + 2] = 0;
  ++bstrcount;
  return block + 2;
}

BSTR SysAllocString(const char16_t* text) {
  if (text == nullptr) return nullptr;
  std::uint32_t n = 0;
  while (text[n] != 0) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  --bstrcount;
  delete[] (text - 2);
}

std::uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  return static_cast<std::uint32_t>(text[-2]) | static_cast<std::uint32_t>(text[-1]) << 16;
}

long bstrsalive() { return bstrcount.load(); }

// ---- Variants ------------------------------------------------------------------------------------------------------

namespace {

bool knowntype(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_DATE:
    case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UI1:
      return true;
    default:
      return false;
  }
}

bool numerictype(VARTYPE vt) {
  return vt == VT_UI1 || vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_DATE ||
         vt == VT_BOOL || vt == VT_EMPTY;
}

double numericvalue(const VARIANT& v) {
  switch (v.vt) {
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_DATE: return v.date;
    case VT_BOOL: return v.boolVal;
    default: return 0;  // VT_EMPTY
  }
}

bool isblank(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text of a BSTR without the blanks around it, as ASCII; false when a non-ASCII unit remains.
bool trimmedascii(BSTR text, std::string* out) {
  std::uint32_t begin = 0;
  std::uint32_t end = SysStringLen(text);
  while (begin < end && isblank(text[begin])) ++begin;
  while (end > begin && isblank(text[end - 1])) --end;
  out->clear();
  for (std::uint32_t i = begin; i < end; ++i) {
    if (text[i] == 0 || text[i] > 0x7F) return false;
    out->push_back(static_cast<char>(text[i]));
  }
  return true;
}

HRESULT parsenumber(BSTR text, double* value) {
  std::string s;
  if (!trimmedascii(text, &s) || s.empty()) return DISP_E_TYPEMISMATCH;
  const char* first = s.data();
  if (*first == '+') ++first;
  const char* last = s.data() + s.size();
  const auto [end, error] = std::from_chars(first, last, *value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // The test end != last turns down trailing text such as "12abc"; the isfinite test turns down
  // "inf" and "nan", which from_chars accepts.
  if (error != std::errc() || end != last || !std::isfinite(*value)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

BSTR asciibstr(const std::string& s) {
  std::u16string u(s.begin(), s.end());
  return SysAllocStringLen(u.data(), static_cast<std::uint32_t>(u.size()));
}

std::string numbertext(const VARIANT& v) {
  char buffer[64];
  std::to_chars_result r{};
  switch (v.vt) {
    // Each floating type is printed from its own field: a float 0.1 gives "0.1", while the same
    // value widened to double would give "0.10000000149011612".
    case VT_R4: r = std::to_chars(buffer, buffer + sizeof buffer, v.fltVal); break;
    case VT_R8: r = std::to_chars(buffer, buffer + sizeof buffer, v.dblVal); break;
    case VT_DATE: r = std::to_chars(buffer, buffer + sizeof buffer, v.date); break;
    default: r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(numericvalue(v))); break;
  }
  return std::string(buffer, r.ptr);
}

// The number x as type vt (a numeric type or BOOL) into out.
HRESULT storenumber(double x, VARTYPE vt, VARIANT* out) {
  if (vt == VT_BOOL) {
    out->boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vt == VT_R8 || vt == VT_DATE) {
    if (std::isinf(x)) return DISP_E_OVERFLOW;
    (vt == VT_R8 ? out->dblVal : out->date) = x;
  } else if (vt == VT_R4) {
    if (std::isfinite(x) && std::fabs(x) > FLT_MAX) return DISP_E_OVERFLOW;
    out->fltVal = static_cast<float>(x);
  } else {
    // Rounding comes before the range test: for VT_UI1, 254.5 becomes 254 and fits, while 255.5
    // becomes 256 and overflows.
    const double r = std::nearbyint(x);  // the default rounding mode: half to even
    const double lo = vt == VT_UI1 ? 0 : vt == VT_I2 ? -32768.0 : -2147483648.0;
    const double hi = vt == VT_UI1 ? 255 : vt == VT_I2 ? 32767.0 : 2147483647.0;
    // Written as a negated test so that NaN, for which both comparisons are false, ends in
    // DISP_E_OVERFLOW instead of an undefined cast.
    if (!(r >= lo && r <= hi)) return DISP_E_OVERFLOW;
    if (vt == VT_UI1) out->bVal = static_cast<std::uint8_t>(r);
    else if (vt == VT_I2) out->iVal = static_cast<std::int16_t>(r);
    else out->lVal = static_cast<std::int32_t>(r);
  }
  out->vt = vt;
  return S_OK;
}

// Converts into a fresh variant (out is empty on entry).
HRESULT convert(const VARIANT& in, VARTYPE vt, VARIANT* out) {
  if (!knowntype(in.vt) || !knowntype(vt)) return DISP_E_BADVARTYPE;
  // This comes before the refusals below, so NULL, ERROR and objects can still be converted to
  // their own type. VariantCopy clears out first, which is why out must be a valid empty variant.
  if (in.vt == vt) return VariantCopy(out, &in);
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_DISPATCH) {
    if (in.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    out->vt = VT_DISPATCH;
    out->pdispVal = nullptr;
    return S_OK;
  }
  if (in.vt == VT_NULL || in.vt == VT_ERROR || in.vt == VT_DISPATCH || vt == VT_NULL || vt == VT_ERROR)
    return DISP_E_TYPEMISMATCH;

  if (vt == VT_BSTR) {
    std::string text;
    if (in.vt != VT_EMPTY) text = numbertext(in);
    out->bstrVal = asciibstr(text);
    if (out->bstrVal == nullptr) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  if (in.vt == VT_BSTR) {
    // The words are tried first; other text falls through to the number path, so "2" gives
    // VARIANT_TRUE and "yes" gives DISP_E_TYPEMISMATCH.
    if (vt == VT_BOOL) {
      std::string s;
      if (trimmedascii(in.bstrVal, &s) && (equalsnocase(s, "true") || equalsnocase(s, "false"))) {
        out->boolVal = equalsnocase(s, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        out->vt = VT_BOOL;
        return S_OK;
      }
    }
    double x = 0;
    const HRESULT r = parsenumber(in.bstrVal, &x);
    return FAILED(r) ? r : storenumber(x, vt, out);
  }
  if (numerictype(in.vt)) return storenumber(numericvalue(in), vt, out);
  return DISP_E_TYPEMISMATCH;
}

}  // namespace

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->reserved1 = v->reserved2 = v->reserved3 = 0;
  v->raw = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  if (v->vt == VT_DISPATCH && v->pdispVal != nullptr) v->pdispVal->Release();
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (dest == source) return S_OK;
  if (!knowntype(source->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    // Allocating by counted length keeps any 0 units inside the text, where SysAllocString would
    // stop at the first.
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copy.bstrVal == nullptr) {
      VariantClear(dest);
      return E_OUTOFMEMORY;
    }
  }
  // The new reference is taken before dest is cleared, because dropping dest's old object may
  // release the last other hold on the source's object.
  if (source->vt == VT_DISPATCH && source->pdispVal != nullptr) source->pdispVal->AddRef();
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, std::uint16_t /*flags*/, VARTYPE vt) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  VARIANT result;
  // A failed conversion returns before dest is touched, so dest then keeps its old value.
  const HRESULT r = convert(*source, vt, &result);
  if (FAILED(r)) {
    VariantClear(&result);
    return r;
  }
  VariantClear(dest);  // after the conversion: source may be dest
  *dest = result;
  return S_OK;
}

// ---- Initialisation ------------------------------------------------------------------------------------------------

HRESULT CoInitialize(void*) {
  ++comsubstitute.initializecalls;
  return comsubstitute.initializeresult;
}

void CoUninitialize() { ++comsubstitute.uninitializecalls; }

// ---- Classes ---------------------------------------------------------------------------------------------------------

namespace {
std::vector<Tclassentry>& classtable() {
  static std::vector<Tclassentry> table;
  return table;
}
}  // namespace

bool sameidentifier(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97); accented letters must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

void registerclass(Tclassentry entry) {
  for (Tclassentry& e : classtable())
    if (sameidentifier(e.progid, entry.progid)) {
      // Replacing in place keeps the entry's position, and so the order registeredclasses reports.
      e = std::move(entry);
      return;
    }
  classtable().push_back(std::move(entry));
}

void unregisterclass(const std::u16string& progid) {
  auto& table = classtable();
  for (auto it = table.begin(); it != table.end(); ++it)
    if (sameidentifier(it->progid, progid)) {
      table.erase(it);
      return;
    }
}

std::vector<Tclassentry> registeredclasses(const std::string& category) {
  std::vector<Tclassentry> out;
  for (const Tclassentry& e : classtable())
    if (category.empty() || e.category == category) out.push_back(e);
  return out;
}

HRESULT CLSIDFromProgID(const char16_t* progid, CLSID* clsid) {
  if (progid == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::u16string name(progid);
  for (const Tclassentry& e : classtable())
    if (sameidentifier(e.progid, name)) {
      *clsid = e.clsid;
      return S_OK;
    }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(const CLSID& clsid, void* outer, std::uint32_t context, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // Unlike ProgIDs, CLSIDs are compared exactly, letter case included; the first match decides.
  for (const Tclassentry& e : classtable())
    if (e.clsid == clsid) {
      if (!e.factory) return REGDB_E_CLASSNOTREG;
      // The call runs on a copy, since registering can reallocate the table or replace this entry
      // and so destroy the function while it runs; e must not be used after the call.
      Tclassfactory factory = e.factory;  // the factory may register classes itself
      IDispatch* made = factory();
      if (made == nullptr) return E_OUTOFMEMORY;
      *object = made;
      return S_OK;
    }
  return REGDB_E_CLASSNOTREG;
}

// ---- Tdispatchobject ------------------------------------------------------------------------------------------------

Tdispatchobject::Tdispatchobject(std::vector<std::u16string> members) : members_(std::move(members)) {}

std::uint32_t Tdispatchobject::AddRef() { return ++references_; }

// The object starts with one reference, owned by its creator, so no AddRef follows creation. The
// count goes through a local because the members are gone after delete this.
std::uint32_t Tdispatchobject::Release() {
  const std::uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT Tdispatchobject::GetIDsOfNames(const char16_t* const* names, std::uint32_t count, LCID, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0 || names[0] == nullptr) return E_INVALIDARG;
  for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const std::u16string name(names[0]);
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (sameidentifier(members_[i], name)) {
      // Ids are the list position plus 1, so reordering the constructor's list renumbers the
      // members. With count 2 the member's id is still stored, although the answer is
      // DISP_E_UNKNOWNNAME.
      ids[0] = static_cast<DISPID>(i + 1);
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // no member has named arguments
    }
  return DISP_E_UNKNOWNNAME;
}

HRESULT Tdispatchobject::Invoke(DISPID member, LCID, std::uint16_t flags, DISPPARAMS* params, VARIANT* result,
                                EXCEPINFO* excepinfo, std::uint32_t*) {
  if (params == nullptr) return E_INVALIDARG;
  if (member < 1 || static_cast<std::size_t>(member) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  std::vector<const VARIANT*> args;
  // A put must carry exactly one argument, tagged with DISPID_PROPERTYPUT; anything else is turned
  // away before the derived class's member() sees it.
  if (flags & DISPATCH_PROPERTYPUT) {
    if (params->cArgs != 1 || params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
    args.push_back(&params->rgvarg[0]);
  } else {
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // The array holds the last argument first, so it is read backwards: with cArgs 3, args[0] is
    // rgvarg[2] and args[2] is rgvarg[0]. The pointers refer to the caller's variants and are good
    // only during the call.
    for (std::uint32_t i = 0; i < params->cArgs; ++i) args.push_back(&params->rgvarg[params->cArgs - 1 - i]);
  }
  // Any old content is overwritten, not released, so the caller must pass a result that owns
  // nothing; a member that sets nothing returns EMPTY.
  if (result != nullptr) VariantInit(result);
  return this->member(static_cast<int>(member - 1), flags, args, result, excepinfo);
}

HRESULT Tdispatchobject::servererror(EXCEPINFO* excepinfo, HRESULT scode, std::uint16_t wcode,
                                     const std::u16string& source, const std::u16string& description) {
  if (excepinfo != nullptr) {
    *excepinfo = EXCEPINFO{};
    excepinfo->wCode = wcode;
    // Only one of the two codes is filled: wcode 0 with E_FAIL gives scode E_FAIL, while a
    // non-zero wcode leaves scode 0.
    excepinfo->scode = wcode != 0 ? 0 : scode;
    if (!source.empty()) excepinfo->bstrSource = SysAllocString(source.c_str());
    if (!description.empty()) excepinfo->bstrDescription = SysAllocString(description.c_str());
  }
  return DISP_E_EXCEPTION;
}

}  // namespace com
