// The catalogue classes (see sky/catalogs.h).
#include "sky/catalogs.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "sky/corrections.h"
#include "sky/indexfiles.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"


namespace {
// The texts asking for a star's and an object's designation (UI 42590, 42591).
const char* const starprompt = uistring(ui::find_starhint);
const char* const deepskyprompt = uistring(ui::find_deepskyhint);
}  // namespace
int catalogindexmissing = 0;
Tcatalogtables catalogtables;

namespace {

bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }


// Digits at the start of `text` from position i as a non-negative number (clamped), advancing i.
std::int64_t readdigits(std::string_view text, std::size_t& i) {
  std::int64_t n = 0;
  for (; i < text.size() && isdigit(text[i]); ++i)
    if (n < std::numeric_limits<std::int64_t>::max() / 10 - 9) n = n * 10 + (text[i] - '0');
  return n;
}

// An index file of the data folder, closed with the object.
struct Tindex {
  std::FILE* file = nullptr;
  explicit Tindex(const char* name) : file(name ? opendatafile(name, "rb") : nullptr) {
    if (!file) catalogindexmissing = 1;
  }
  ~Tindex() {
    if (file) std::fclose(file);
  }
  Tindex(const Tindex&) = delete;
  Tindex& operator=(const Tindex&) = delete;
  long long size() const {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
  }
};

// The int32 of a present field, or false.
bool int32field(const std::uint8_t* r, const std::uint8_t* e, bool deepsky, int bit, std::int32_t& value) {
  const std::uint8_t* f = deepsky ? deepskyfield(r, bit, e) : starfield(r, bit, e);
  if (!f) return false;
  value = loadi32le(f);
  return true;
}

bool hasfield(const std::uint8_t* r, const std::uint8_t* e, bool deepsky, int bit) {
  const std::uint8_t* end = deepsky ? deepskyfieldptr(r, deepskyfieldcount, e) : starfieldptr(r, starfieldcount, e);
  return end != nullptr && ((recordmask(r) >> bit) & 1u);
}

// The text field (NUL-terminated inside the record) of a present text field, or an empty view.
std::string_view textfield(const std::uint8_t* r, const std::uint8_t* e, bool deepsky, int bit) {
  const std::uint8_t* f = deepsky ? deepskyfield(r, bit, e) : starfield(r, bit, e);
  if (!f) return {};
  return {reinterpret_cast<const char*>(f)};
}

// Calls `visit` on every word of an at-sign separated text (empty words skipped) until it returns true.
template <class F>
bool anyword(std::string_view text, F visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t at = text.find('@', start);
    if (at == std::string_view::npos) at = text.size();
    if (at > start && visit(text.substr(start, at - start))) return true;
    start = at + 1;
  }
  return false;
}

std::string withoutblanks(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s.push_back(c);
  return s;
}

}  // namespace

bool foundinstore(bool deepsky, int sector, int offset, Tfound& out) {
  out = {};
  if (!copysectorrecord(deepsky ? Objectkind::deepsky : Objectkind::star, sector, offset, out.record).ok()) {
    out.record.clear();
    return false;
  }
  out.object = deepsky ? Object::deepsky(sector, offset) : Object::star(sector, offset);
  return true;
}

bool foundincorrections(bool deepsky, std::int64_t offset, Tfound& out) {
  out = {};
  if (offset < 0) return false;
  const std::span<const std::uint8_t> records = (deepsky ? deepskycorrections : starcorrections).records;
  if (static_cast<std::uint64_t>(offset) >= records.size()) return false;
  const std::uint8_t* r = records.data() + offset;
  const std::uint8_t* e = records.data() + records.size();
  const std::uint8_t* end = deepsky ? deepskyfieldptr(r, deepskyfieldcount, e) : starfieldptr(r, starfieldcount, e);
  if (!end) return false;
  out.record.assign(r, end);
  out.record.resize(out.record.size() + recordpairsize);
  storei32le(out.record.data() + out.record.size() - 8, -2);
  storei32le(out.record.data() + out.record.size() - 4, static_cast<std::int32_t>(offset));
  out.object = deepsky ? Object::deepsky(-2, static_cast<std::int32_t>(offset))
                       : Object::star(-2, static_cast<std::int32_t>(offset));
  return true;
}

namespace {

// Walks every star record of sector s (all levels loaded) until `test` accepts one; its offset goes to
// `offset`.
template <class F>
bool scansectorstars(int s, F test, int& offset) {
  if (s < 0 || s >= sectorcount) return false;
  if (ensuresector(s, sectorlevelcount - 1, 0) != 0) return false;
  const std::span<const std::uint8_t> data = sectorstars(s);
  const std::uint8_t* begin = data.data();
  const std::uint8_t* end = begin + data.size();
  for (const std::uint8_t* r = begin; r < end;) {
    const std::uint8_t* next = starfieldptr(r, starfieldcount, end);
    if (!next) break;
    if (test(r, end)) {
      offset = static_cast<int>(r - begin);
      return true;
    }
    r = next;
  }
  return false;
}

// The first star record that `test` accepts in the sectors of the bucket of `size` bytes at `position` of
// the index: its sector and offset. False (both -1) when the bucket cannot be read or no record matches.
template <class F>
bool locateinbucket(Tindex& index, long long position, int size, F test, int& sector, int& offset) {
  sector = offset = -1;
  std::vector<int> sectors;
  if (!readsectorbucket(index.file, position, size, sectors)) return false;
  for (int s : sectors) {
    int found = -1;
    if (scansectorstars(s, test, found)) {
      sector = s;
      offset = found;
      return true;
    }
  }
  return false;
}

// Sorted numbers and text lists, shared by their star and deep-sky catalogues.
bool locatesorted(const char* file, std::string_view text, int& sector, int& offset) {
  sector = offset = -1;
  Tindex index(file);
  if (!index.file) return false;
  const std::int64_t n = leadingdesignationnumber(text);
  if (n < 0 || n >= static_cast<std::int64_t>(sortednumberlimit)) return false;
  Tindexentry e;
  if (!readsortedentry(index.file, static_cast<std::uint32_t>(n), e)) return false;
  sector = e.sector;
  offset = e.offset;
  return true;
}

bool locatetext(const char* file, std::string_view text, int& sector, int& offset) {
  sector = offset = -1;
  Tindex index(file);
  if (!index.file) return false;
  Tindexentry e;
  if (!readtextlistentry(index.file, normalizedesignation(text), e)) return false;
  sector = e.sector;
  offset = e.offset;
  return true;
}

// "%s%02ld_%04ld%c" of a zone field: the sign, |zone| (the stored -1 is -00), the number and the suffix.
std::string zonetext(const char* prefix, const std::uint8_t* f) {
  const int zone = static_cast<std::int8_t>(f[0]);
  const int shown = zone < 0 ? -(zone + 1) : zone;
  char text[48];
  std::snprintf(text, sizeof text, "%s%s%02d_%04u", prefix, zone < 0 ? "-" : "+", shown,
                static_cast<unsigned>(loadu16le(f + 1)));
  std::string s(text);
  if (f[3] != 0) s.push_back(static_cast<char>(f[3]));
  return s;
}

// "%d%c" plus "-%c" of an NGC or IC field.
std::string ngctext(const char* prefix, const std::uint8_t* f) {
  std::string s = prefix + std::to_string(loadu16le(f));
  if (f[2] != 0) s.push_back(static_cast<char>(f[2]));
  if (f[3] != 0) {
    s.push_back('-');
    s.push_back(static_cast<char>(f[3]));
  }
  return s;
}

bool anynormalisedword(std::string_view text, const std::string& key) {
  return anyword(text, [&](std::string_view w) { return normalizedesignation(w) == key; });
}

}  // namespace

bool readsectorbucket(std::FILE* index, long long position, int size, std::vector<int>& sectors) {
  sectors.clear();
  if (!index || position < 0 || size < 2 || size > 4096 || position > std::numeric_limits<long>::max()) return false;
  if (std::fseek(index, 0, SEEK_END) != 0) return false;
  const long long filesize = std::ftell(index);
  if (filesize < 0 || position >= filesize) return false;
  std::uint8_t bytes[4096];
  const std::size_t want = static_cast<std::size_t>(std::min<long long>(filesize - position, size));
  if (std::fseek(index, static_cast<long>(position), SEEK_SET) != 0 || std::fread(bytes, 1, want, index) != want)
    return false;
  for (std::size_t at = 0; at + 2 <= want; at += 2) {
    const std::uint16_t s = loadu16le(bytes + at);
    if (s == 0xFFFF) return true;
    sectors.push_back(s);
  }
  sectors.clear();  // no end marker inside the bucket
  return false;
}

// ---- Texts ----------------------------------------------------------------------------------------------------------

std::int64_t leadingdesignationnumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::int64_t n = readdigits(text, i);
  return negative ? -n : n;
}

bool acceptsdesignation(const Tdesignationrule& rule, std::string_view text) {
  switch (rule.kind) {
    case Tdesignationrule::none:
      return true;
    case Tdesignationrule::range: {
      std::size_t i = 0;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (i == text.size()) return false;
      for (std::size_t k = i; k < text.size(); ++k)
        if (!isdigit(text[k])) return false;
      const std::int64_t n = leadingdesignationnumber(text);
      return n >= rule.minimum && n <= rule.maximum;
    }
    case Tdesignationrule::zonepicture: {
      std::size_t i = 0;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      std::size_t digits = 0;
      while (i < text.size() && isdigit(text[i])) ++i, ++digits;
      if (digits < 1 || digits > 2 || i >= text.size() || text[i] != ' ') return false;
      ++i;
      digits = 0;
      while (i < text.size() && isdigit(text[i])) ++i, ++digits;
      return digits >= 1 && i == text.size();
    }
  }
  return false;
}

void parsezonedesignation(std::string_view text, int& zone, int& number, int& suffix) {
  zone = number = suffix = -1;
  const std::string d = normalizedesignation(text);
  const std::size_t underscore = d.find('_');
  if (underscore == std::string::npos) return;
  std::int64_t z = leadingdesignationnumber(d);
  if (!d.empty() && d[0] == '-') --z;
  std::size_t i = underscore + 1;
  const std::size_t digitsat = i;
  const std::int64_t n = readdigits(d, i);
  if (i == digitsat) return;  // no number after the blank
  constexpr std::int64_t limit = std::numeric_limits<int>::max();
  zone = static_cast<int>(z < -limit ? -limit : (z > limit ? limit : z));
  number = static_cast<int>(n > limit ? limit : n);
  suffix = i < d.size() ? static_cast<unsigned char>(d[i]) : 0;
}

bool designationhasword(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) {
  const std::string_view field = textfield(r, e, false, star_designation);
  if (field.data() == nullptr || !hasfield(r, e, false, star_designation)) return false;
  return anyword(field, [&](std::string_view w) {
    if (w.size() < text.size() || !equalsnocase(w.substr(0, text.size()), text)) return false;
    return w.size() == text.size() || !isletter(w[text.size()]);
  });
}

bool designationhasprefix(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) {
  const std::string key = withoutblanks(text);
  if (!hasfield(r, e, false, star_designation)) return false;
  const std::string_view field = textfield(r, e, false, star_designation);
  return anyword(field, [&](std::string_view w) {
    const std::string word = withoutblanks(w);
    return word.size() >= key.size() && equalsnocase(std::string_view(word).substr(0, key.size()), key);
  });
}

// ---- The base -------------------------------------------------------------------------------------------------------

bool TCatalog::Find(std::string_view text, Tfound& out) const {
  out = {};
  int s = -1, o = -1;
  if (Locate(text, s, o)) {
    std::int32_t replacement = -1;
    const int c = Corrected(s, o, replacement);
    if (c == 0) return foundinstore(deepsky_, s, o, out);
    if (c == 1 && foundincorrections(deepsky_, replacement, out)) return true;
  }
  const std::int64_t r = ScanCorrections(text);
  return r >= 0 && foundincorrections(deepsky_, r, out);
}

bool TCatalog::HasNumber(const std::uint8_t*, const std::uint8_t*) const { return false; }

bool TCatalog::Matches(const std::uint8_t*, const std::uint8_t*, std::string_view) const { return false; }

bool TCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  sector = offset = -1;
  Tindex index(indexfile);
  if (!index.file) return false;
  Tindexentry e;
  if (!readnumberedentry(index.file, leadingdesignationnumber(text), e)) return false;
  sector = e.sector;
  offset = e.offset;
  return true;
}

int TCatalog::Corrected(int sector, int offset, std::int32_t& replacement) const {
  replacement = -1;
  if (sector < 0 || sector >= sectorcount) return 0;
  const std::int32_t* pairs = (deepsky_ ? deepskycorrections : starcorrections).sectorpairs(sector);
  if (!pairs) return 0;
  for (; pairs[0] != -1; pairs += 2) {
    if (pairs[0] != offset) continue;
    if (pairs[1] == -1) return -1;
    replacement = pairs[1];
    return 1;
  }
  return 0;
}

std::int64_t TCatalog::ScanCorrections(std::string_view text) const {
  const std::span<const std::uint8_t> records = (deepsky_ ? deepskycorrections : starcorrections).records;
  const std::uint8_t* begin = records.data();
  const std::uint8_t* end = begin + records.size();
  for (const std::uint8_t* r = begin; r < end;) {
    const std::uint8_t* next = deepsky_ ? deepskyfieldptr(r, deepskyfieldcount, end) : starfieldptr(r, starfieldcount, end);
    if (!next) break;
    if (Matches(r, next, text)) return r - begin;
    r = next;
  }
  return -1;
}

// ---- Star catalogues ---------------------------------------------------------------------------------------------------

THIPCatalog::THIPCatalog() : TCatalog("HIP", "dati\\HIP.SCH", starprompt) {}

bool THIPCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, false, star_hipparcos);
}

bool THIPCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  const std::uint8_t* f = starfield(r, star_hipparcos, e);
  return f && static_cast<std::int64_t>(loadu32le(f) >> 8) == leadingdesignationnumber(text);
}

TGSCCatalog::TGSCCatalog() : TCatalog("GSC", "dati\\GSC.SCH", starprompt) {}
TGSCCatalog::TGSCCatalog(const char* shortname, const char* prompt) : TCatalog(shortname, "dati\\GSC.SCH", prompt) {}

bool TGSCCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, false, star_gsctycho);
}

namespace {
// Region, number and component of "1234-567-1": the leading number; then past letters, digits and
// everything up to the next digit, the number there; then the same again for the component. Each -1
// when missing.
void parseregionid(std::string_view text, std::int64_t& region, std::int64_t& number, std::int64_t& component) {
  region = leadingdesignationnumber(text);
  number = component = -1;
  std::size_t i = 0;
  while (i < text.size() && isletter(text[i])) ++i;
  while (i < text.size() && isdigit(text[i])) ++i;
  while (i < text.size() && !isdigit(text[i])) ++i;
  if (i == text.size()) return;
  number = readdigits(text, i);
  while (i < text.size() && !isdigit(text[i])) ++i;
  if (i == text.size()) return;
  component = readdigits(text, i);
}
// The packed identifier, or false when a part does not fit its bits.
bool packedid(std::int64_t region, std::int64_t number, std::int64_t component, std::uint32_t& id) {
  if (region < 0 || region >= (1 << 14) || number < 0 || number >= (1 << 14) || component < 0 || component >= 16)
    return false;
  id = static_cast<std::uint32_t>((region << 18) | (component << 14) | number);
  return true;
}
}  // namespace

bool TGSCCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  std::int64_t region, number, component;
  parseregionid(text, region, number, component);
  std::uint32_t id = 0;
  return packedid(region, number, 0, id) && MatchesId(r, e, id);
}

bool TGSCCatalog::MatchesId(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t id) const {
  const std::uint8_t* f = starfield(r, star_gsctycho, e);
  return f && ((loadu32le(f) ^ id) & 0xFFFC3FFFu) == 0;
}

bool TGSCCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  sector = offset = -1;
  Tindex index(indexfile);
  if (!index.file) return false;
  const std::int64_t region = leadingdesignationnumber(text);
  if (region < 0 || region >= (1 << 14)) return false;
  return locateinbucket(
      index, 44 * region, 44, [&](const std::uint8_t* r, const std::uint8_t* e) { return Matches(r, e, text); },
      sector, offset);
}

TTYCHOCatalog::TTYCHOCatalog() : TGSCCatalog("TYC", starprompt) {}

bool TTYCHOCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, false, star_gsctycho) && hasfield(r, e, false, star_tychoflag);
}

bool TTYCHOCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  std::int64_t region, number, component;
  parseregionid(text, region, number, component);
  std::uint32_t id = 0;
  return packedid(region, number, component, id) && MatchesId(r, e, id);
}

bool TTYCHOCatalog::MatchesId(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t id) const {
  const std::uint8_t* f = starfield(r, star_gsctycho, e);
  return f && HasNumber(r, e) && loadu32le(f) == id;
}

bool TInt32StarCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, false, field_);
}

bool TInt32StarCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  std::int32_t v = 0;
  return int32field(r, e, false, field_, v) && v == leadingdesignationnumber(text);
}

TPPMCatalog::TPPMCatalog() : TInt32StarCatalog("PPM", "dati\\PPM.SCH", starprompt, star_ppm) {}

bool TPPMCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  sector = offset = -1;
  std::int64_t n = leadingdesignationnumber(text);
  const char* file = indexfile;
  if (n > 699999) {
    file = "dati\\PPM3.sch";
    n -= 700000;
  }
  Tindex index(file);
  if (!index.file) return false;
  Tindexentry e;
  if (!readnumberedentry(index.file, n, e)) return false;
  sector = e.sector;
  offset = e.offset;
  return true;
}

TSAOCatalog::TSAOCatalog() : TInt32StarCatalog("SAO", "dati\\SAO.SCH", starprompt, star_sao) {}

TAC2000Catalog::TAC2000Catalog() : TInt32StarCatalog("AC 2000", "dati\\AC2000O.SCH", starprompt, star_ac2000) {}

bool TAC2000Catalog::Locate(std::string_view text, int& sector, int& offset) const {
  return locatesorted(indexfile, text, sector, offset);
}

bool TWordStarCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return (field_ >= 0 && hasfield(r, e, false, field_)) || designationhasword(r, e, word_);
}

bool TWordStarCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  const std::int64_t n = leadingdesignationnumber(text);
  std::int32_t v = 0;
  if (field_ >= 0 && int32field(r, e, false, field_, v)) return v == n;
  return designationhasprefix(r, e, std::string(word_) + std::to_string(n));
}

THDCatalog::THDCatalog() : TWordStarCatalog("HD", "dati\\HD.SCH", starprompt, star_hd, "HD", 359083) {}
THRCatalog::THRCatalog() : TWordStarCatalog("HR", "dati\\HR.SCH", starprompt, star_hr, "HR", 9940) {}
TGCCatalog::TGCCatalog() : TWordStarCatalog("GC", "dati\\GC.SCH", starprompt, -1, "GC", 33342) {}

bool TZoneCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, false, field_);
}

bool TZoneCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  const std::uint8_t* f = starfield(r, field_, e);
  if (!f) return false;
  int zone, number, suffix;
  parsezonedesignation(text, zone, number, suffix);
  return number >= 0 && static_cast<std::int8_t>(f[0]) == zone && loadu16le(f + 1) == number;
}

bool TZoneCatalog::MatchesPacked(const std::uint8_t* r, const std::uint8_t* e, std::uint32_t key) const {
  const std::uint8_t* f = starfield(r, field_, e);
  return f && (loadu32le(f) & 0xFFFFFFu) == key;
}

int TZoneCatalog::bucket(int zone, int number) const {
  if (zone < -90 || zone > 90 || number < 0) return -1;
  const int slot = number / divisor_ < 99 ? number / divisor_ : 99;
  return (zone + 90) * 100 + slot;
}

bool TZoneCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  sector = offset = -1;
  int zone, number, suffix;
  parsezonedesignation(text, zone, number, suffix);
  Tindex index(indexfile);
  if (!index.file) return false;
  const int b = bucket(zone, number);
  if (b < 0 || number > 0xFFFF) return false;
  const std::uint32_t key = (static_cast<std::uint32_t>(zone) & 0xFFu) | (static_cast<std::uint32_t>(number) << 8);
  return locateinbucket(
      index, static_cast<long long>(b) * bucketsize_, bucketsize_,
      [&](const std::uint8_t* r, const std::uint8_t* e) { return MatchesPacked(r, e, key); }, sector, offset);
}

TBDCatalog::TBDCatalog() : TZoneCatalog("BD", "dati\\BD.SCH", starprompt, star_bd, 70, 32) {}
TCDCatalog::TCDCatalog() : TZoneCatalog("CD", "dati\\CD.SCH", starprompt, star_cd, 200, 66) {}
TCPCatalog::TCPCatalog() : TZoneCatalog("CP", "dati\\CP.SCH", starprompt, star_cp, 150, 64) {}

TStringStarCatalog::TStringStarCatalog() : TCatalog("Generic", "dati\\STAR.SCH", starprompt) {}

bool TStringStarCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  return locatetext(indexfile, text, sector, offset);
}

bool TStringStarCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  if (!starfieldptr(r, starfieldcount, e)) return false;
  const std::string key = normalizedesignation(text);
  std::int32_t v = 0;
  const struct {
    int bit;
    const char* prefix;
  } numbers[] = {{star_sao, "SAO"}, {star_ppm, "PPM"}, {star_hd, "HD"}, {star_hr, "HR"}};
  for (const auto& n : numbers)
    if (int32field(r, e, false, n.bit, v) && key == n.prefix + std::to_string(v)) return true;
  const struct {
    int bit;
    const char* prefix;
  } zones[] = {{star_bd, "BD"}, {star_cd, "CD"}, {star_cp, "CP"}};
  for (const auto& z : zones)
    if (const std::uint8_t* f = starfield(r, z.bit, e); f && key == zonetext(z.prefix, f)) return true;
  return hasfield(r, e, false, star_designation) && anynormalisedword(textfield(r, e, false, star_designation), key);
}

// ---- Deep-sky catalogues -------------------------------------------------------------------------------------------------

bool TNumberDeepskyCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  return hasfield(r, e, true, field_);
}

TMessierCatalog::TMessierCatalog()
    : TNumberDeepskyCatalog("Messier", "dati\\M.SCH", deepskyprompt, deepsky_messier, 1, 110) {}
TNGCCatalog::TNGCCatalog() : TNumberDeepskyCatalog("NGC", "dati\\NGC.SCH", deepskyprompt, deepsky_ngc, 1, 7840) {}
TICCatalog::TICCatalog() : TNumberDeepskyCatalog("IC", "dati\\IC.SCH", deepskyprompt, deepsky_ic, 1, 5386) {}
TUGCCatalog::TUGCCatalog() : TNumberDeepskyCatalog("UGC", "dati\\UGC.SCH", deepskyprompt, deepsky_ugc, 0, 0) {}
TPGCCatalog::TPGCCatalog() : TNumberDeepskyCatalog("PGC", "dati\\PGCO.SCH", deepskyprompt, deepsky_pgc, 0, 0) {}

bool TPGCCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  return locatesorted(indexfile, text, sector, offset);
}

bool TFlagDeepskyCatalog::HasNumber(const std::uint8_t* r, const std::uint8_t* e) const {
  if (!hasfield(r, e, true, flag_)) return false;
  const bool planetarynebula = deepskyrecordtype(r) == 16;
  return test_ == anytype || (test_ == planetary) == planetarynebula;
}

bool TFlagDeepskyCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  if (indexfile) return TDeepskyCatalog::Locate(text, sector, offset);
  sector = offset = -1;  // a catalogue used through HasNumber only
  return false;
}

TUGCACatalog::TUGCACatalog() : TFlagDeepskyCatalog("UGCA", nullptr, deepsky_ugcaflag) {}
TMCGCatalog::TMCGCatalog() : TFlagDeepskyCatalog("MCG", nullptr, deepsky_mcgflag) {}
TAbellGClCatalog::TAbellGClCatalog()
    : TFlagDeepskyCatalog("Abell Galaxy Cl.", "dati\\ABELL.SCH", deepsky_abellflag, notplanetary) {}
TAbellPlnCatalog::TAbellPlnCatalog() : TFlagDeepskyCatalog("Abell Pln.", nullptr, deepsky_abellflag, planetary) {}
TSharplessCatalog::TSharplessCatalog() : TFlagDeepskyCatalog("Sharpless", nullptr, deepsky_sharplessflag) {}
TBarnardCatalog::TBarnardCatalog() : TFlagDeepskyCatalog("Barnard", nullptr, deepsky_barnardflag) {}
TvandenBerghCatalog::TvandenBerghCatalog() : TFlagDeepskyCatalog("van den Bergh", nullptr, deepsky_vandenberghflag) {}
TPKCatalog::TPKCatalog() : TFlagDeepskyCatalog("Perek-Kohoutek", nullptr, deepsky_pkflag) {}
TMelotteCatalog::TMelotteCatalog() : TFlagDeepskyCatalog("Melotte", nullptr, deepsky_melflag) {}
TCollinderCatalog::TCollinderCatalog() : TFlagDeepskyCatalog("Collinder", nullptr, deepsky_collinderflag) {}
TIRASCatalog::TIRASCatalog() : TFlagDeepskyCatalog("IRAS", nullptr, deepsky_irasflag) {}

TStringDeepskyCatalog::TStringDeepskyCatalog() : TDeepskyCatalog("Generic", "dati\\DEEPSKY.SCH", deepskyprompt) {}

bool TStringDeepskyCatalog::Locate(std::string_view text, int& sector, int& offset) const {
  return locatetext(indexfile, text, sector, offset);
}

bool TStringDeepskyCatalog::Matches(const std::uint8_t* r, const std::uint8_t* e, std::string_view text) const {
  if (!deepskyfieldptr(r, deepskyfieldcount, e)) return false;
  const std::string key = normalizedesignation(text);
  if (const std::uint8_t* f = deepskyfield(r, deepsky_ngc, e); f && key == ngctext("NGC", f)) return true;
  if (const std::uint8_t* f = deepskyfield(r, deepsky_ic, e); f && key == ngctext("IC", f)) return true;
  std::int32_t v = 0;
  const struct {
    int bit;
    const char* prefix;
  } numbers[] = {{deepsky_messier, "M"}, {deepsky_ugc, "UGC"}, {deepsky_pgc, "PGC"}};
  for (const auto& n : numbers)
    if (int32field(r, e, true, n.bit, v) && key == n.prefix + std::to_string(v)) return true;
  return hasfield(r, e, true, deepsky_designation) && anynormalisedword(textfield(r, e, true, deepsky_designation), key);
}

// ---- Tables --------------------------------------------------------------------------------------------------------------

void createcatalogs() {
  Tcatalogtables& t = catalogtables;
  t.starcatalogs[0] = std::make_unique<THIPCatalog>();
  t.starcatalogs[1] = std::make_unique<TTYCHOCatalog>();
  t.starcatalogs[2] = std::make_unique<TGSCCatalog>();
  t.starcatalogs[3] = std::make_unique<TPPMCatalog>();
  t.starcatalogs[4] = std::make_unique<TSAOCatalog>();
  t.starcatalogs[5] = std::make_unique<THDCatalog>();
  t.starcatalogs[6] = std::make_unique<TGCCatalog>();
  t.starcatalogs[7] = std::make_unique<TBDCatalog>();
  t.starcatalogs[8] = std::make_unique<TCDCatalog>();
  t.starcatalogs[9] = std::make_unique<TCPCatalog>();
  t.starcatalogs[10] = std::make_unique<TAC2000Catalog>();
  t.starcatalogs[11] = std::make_unique<TStringStarCatalog>();
  t.deepskycatalogs[0] = std::make_unique<TMessierCatalog>();
  t.deepskycatalogs[1] = std::make_unique<TNGCCatalog>();
  t.deepskycatalogs[2] = std::make_unique<TICCatalog>();
  t.deepskycatalogs[3] = std::make_unique<TUGCCatalog>();
  t.deepskycatalogs[4] = std::make_unique<TUGCACatalog>();
  t.deepskycatalogs[5] = std::make_unique<TMCGCatalog>();
  t.deepskycatalogs[6] = std::make_unique<TPGCCatalog>();
  t.deepskycatalogs[7] = std::make_unique<TAbellGClCatalog>();
  t.deepskycatalogs[8] = std::make_unique<TAbellPlnCatalog>();
  t.deepskycatalogs[9] = std::make_unique<TSharplessCatalog>();
  t.deepskycatalogs[10] = std::make_unique<TBarnardCatalog>();
  t.deepskycatalogs[11] = std::make_unique<TvandenBerghCatalog>();
  t.deepskycatalogs[12] = std::make_unique<TPKCatalog>();
  t.deepskycatalogs[13] = std::make_unique<TMelotteCatalog>();
  t.deepskycatalogs[14] = std::make_unique<TCollinderCatalog>();
  t.deepskycatalogs[15] = std::make_unique<TIRASCatalog>();
  t.deepskycatalogs[16] = std::make_unique<TStringDeepskyCatalog>();
}

void freestarcatalogs() {
  for (auto& c : catalogtables.starcatalogs) c.reset();
}
void freedeepskycatalogs() {
  for (auto& c : catalogtables.deepskycatalogs) c.reset();
}

const TCatalog* starcatalog(int i) {
  if (i < 0 || i >= starcatalogcount) return nullptr;
  if (!catalogtables.starcatalogs[i]) createcatalogs();
  return catalogtables.starcatalogs[i].get();
}

const TCatalog* deepskycatalog(int i) {
  if (i < 0 || i >= deepskycatalogcount) return nullptr;
  if (!catalogtables.deepskycatalogs[i]) createcatalogs();
  return catalogtables.deepskycatalogs[i].get();
}

bool deepskyinselectedcatalogs(const std::uint8_t* record, const std::uint8_t* end, std::uint32_t selected) {
  for (int i = 0; i < selectabledeepskycatalogs; ++i)
    if (((selected >> i) & 1u) && deepskycatalog(i)->HasNumber(record, end)) return true;
  return false;
}

std::vector<std::string> missingcatalogindexes() {
  std::vector<std::string> missing;
  const auto check = [&](const TCatalog* c, const char* file) {
    if (!file) return;
    if (std::FILE* f = opendatafile(file, "rb")) {
      std::fclose(f);
      return;
    }
    missing.emplace_back(c->shortname);
  };
  for (int i = 0; i < starcatalogcount; ++i) check(starcatalog(i), starcatalog(i)->indexfile);
  const THRCatalog hr;
  check(&hr, hr.indexfile);
  for (int i = 0; i < deepskycatalogcount; ++i) check(deepskycatalog(i), deepskycatalog(i)->indexfile);
  return missing;
}

void resetcatalogstate() {
  catalogindexmissing = 0;
}
