/*
 * Builds the display text of stars, deep-sky objects, minor bodies and constellations. Star and
 * deep-sky records take the same path: find the end of the record, settle its sector and offset,
 * try the names, then go through the catalogue fields in turn, appending to one string. The step
 * helpers return true once the mode wants no more, and the caller then returns at once, so the
 * order of the steps decides which designation a single-result mode shows. In the list modes the
 * helpers return false and the walk goes on to the next field.
 */
#include "sky/designations.h"

#include <algorithm>
#include <cstdio>

#include "core/base/bytes.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/minorbodies.h"
#include "sky/names.h"
#include "sky/records.h"

namespace {

constexpr int constellationcount = 88;
constexpr int greeklettercount = 24;

// Modes that stop at the first catalogue designation and put no separator behind it. appendnames
// makes its own choice, because there designation_first does get a separator.
bool endsatfirst(int mode) {
  return mode == designation_first || mode == designation_catalogue || mode == designation_label;
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  // snprintf returns the length the full text would have had, not what fitted. The length is
  // therefore capped at 63, so a longer text is cut instead of being read past the buffer; a
  // negative result gives the empty text.
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1))) : std::string();
}

// The index comes from a record byte and can reach 255; values from 88 up give an empty text
// instead of reading another entry of the string table.
const char* genitive(int constellation) {
  return constellation < constellationcount ? uistring(ui::constellationgenitives + constellation) : "";
}

// With sector and offset both -1: the (sector, offset) pair a record copy carries behind the record, when
// there is one.
void resolvepair(const std::uint8_t* recordend, const std::uint8_t* end, int& sector, int& offset) {
  if (sector != -1 || offset != -1) return;
  // The pair takes 8 bytes. With fewer left, both values stay -1, and the callers' test for sector
  // >= 0 then skips the name table.
  if (recordend == nullptr || end - recordend < 8) return;
  sector = loadi32le(recordend);
  offset = loadi32le(recordend + 4);
}

// The name step shared by both kinds. True when the designation is complete.
bool appendnames(std::string& out, std::string_view names, int mode, std::string_view separator) {
  // False sends the caller on to the next source, so a record without an entry here can still get
  // its text from a later step.
  if (names.empty()) return false;
  if (mode == designation_first || mode == designation_label) {
    out += firstname(names);
    if (mode == designation_first) out += separator;
    return true;
  }
  for (std::string_view name : splitnames(names)) {
    out += name;
    out += separator;
  }
  return false;
}

// Appends one catalogue designation. True when the designation is complete.
bool appenddesignation(std::string& out, const std::string& text, int mode, std::string_view separator) {
  out += text;
  if (endsatfirst(mode)) return true;
  out += separator;
  return false;
}

std::string durchmusterung(const char* catalogue, const std::uint8_t* f) {
  const auto zone = static_cast<std::int8_t>(f[0]);
  const int number = loadu16le(f + 1);
  const char suffix = static_cast<char>(f[3]);
  // Negative zones are stored shifted by one, which keeps -0 apart from +0: a stored -1 prints as
  // "-00" and -23 as "-22", while 0 prints as "+00". The sign must come from the stored zone,
  // since z is never negative.
  const int z = zone >= 0 ? zone : -zone - 1;
  std::string s = format("%s %s%02d %04d", catalogue, zone < 0 ? "-" : "+", z, number);
  if (suffix != 0) s += suffix;
  return s;
}

// Bytes 0 and 1 hold the number, byte 2 an optional letter set directly behind it, and byte 3 an
// optional character behind a hyphen. With 4567, 'A' and '2' the prefix "NGC " gives "NGC
// 4567A-2".
std::string ngcform(const char* prefix, const std::uint8_t* f) {
  std::string s = format("%s%d", prefix, loadu16le(f));
  if (f[2] != 0) s += static_cast<char>(f[2]);
  if (f[3] != 0) {
    s += '-';
    s += static_cast<char>(f[3]);
  }
  return s;
}

// The view ends at the first zero byte, so the field must be zero-terminated. It points into the
// record and must not outlive it.
std::string_view fieldtext(const std::uint8_t* f) { return reinterpret_cast<const char*>(f); }

}  // namespace

std::string stardesignation(const std::uint8_t* record, const std::uint8_t* end, int mode,
                            std::string_view separator, int sector, int offset) {
  std::string out;
  // The pointer for index 32 serves as the end of the record, where resolvepair looks for the
  // pair. Null ends the work before any field is read.
  const std::uint8_t* recordend = starfieldptr(record, 32, end);
  if (recordend == nullptr) return out;
  resolvepair(recordend, end, sector, offset);
  if (mode != designation_catalogue && sector >= 0) {
    if (appendnames(out, skynames.stars.find(sector, static_cast<std::uint32_t>(offset)), mode, separator)) return out;
  }
  // The record's own name comes after the name table, so it is the fallback in the single-result
  // modes and an additional entry in the list modes.
  if (mode != designation_catalogue) {
    if (const std::uint8_t* f = starfield(record, star_propername, end))
      if (appendnames(out, fieldtext(f), mode, separator)) return out;
  }
  if (const std::uint8_t* f = starfield(record, star_bayer, end)) {
    const int constellation = f[0], letter = f[1], superscript = f[2], component = f[3];
    std::string s;
    // The high bit marks a plain character in the low seven bits, so 0xC1 gives "A"; without it
    // the value is an index into the Greek letters, 0 to 23.
    if (letter & 0x80)
      s += static_cast<char>(letter & 0x7F);
    else if (letter < greeklettercount)
      s += uistring(ui::greekletters + letter);
    if (superscript != 0) s += format(" %d", superscript);
    s += format(" %s", genitive(constellation));
    if (component != 0) s += format(" %c", component);
    if (appenddesignation(out, s, mode, separator)) return out;
  }
  if (const std::uint8_t* f = starfield(record, star_flamsteed, end)) {
    // The number is a single byte, so it cannot exceed 255, the same bound findstar applies to a
    // typed Flamsteed number.
    std::string s = format("%d %s", f[1], genitive(f[0]));
    if (f[3] != 0) s += format(" %c", f[3]);
    if (appenddesignation(out, s, mode, separator)) return out;
  }
  if (const std::uint8_t* f = starfield(record, star_sao, end))
    if (appenddesignation(out, format("SAO %ld", static_cast<long>(loadi32le(f))), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_hipparcos, end)) {
    const std::uint32_t v = loadu32le(f);
    // The number sits in the upper 24 bits and an optional component character in the low byte:
    // 0x0001F441 gives "HIP 500 A".
    std::string s = format("HIP %ld", static_cast<long>(v >> 8));
    if ((v & 0xFF) != 0) s += format(" %c", static_cast<int>(v & 0xFF));
    if (appenddesignation(out, s, mode, separator)) return out;
  }
  if (const std::uint8_t* f = starfield(record, star_ppm, end))
    if (appenddesignation(out, format("PPM %ld", static_cast<long>(loadi32le(f))), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_bd, end))
    if (appenddesignation(out, durchmusterung("BD", f), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_cd, end))
    if (appenddesignation(out, durchmusterung("CD", f), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_cp, end))
    if (appenddesignation(out, durchmusterung("CP", f), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_hd, end))
    if (appenddesignation(out, format("HD %ld", static_cast<long>(loadi32le(f))), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_hr, end))
    if (appenddesignation(out, format("HR %ld", static_cast<long>(loadi32le(f))), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_gsctycho, end)) {
    const std::uint32_t v = loadu32le(f);
    // One word packs the region from bit 18 up, the component in bits 14 to 17 and the number in
    // the low 14 bits. 294915 is 1 * 262144 + 2 * 16384 + 3, which reads as "TYC 1-3-2" or "GSC
    // 1-3".
    const int region = static_cast<int>(v >> 18), number = static_cast<int>(v & 0x3FFF);
    const int component = static_cast<int>((v >> 14) & 0xF);
    // The flag adds the TYC form ahead of the GSC form rather than replacing it: a single-result
    // mode stops at TYC, a list mode shows both.
    if ((recordmask(record) >> star_tychoflag) & 1u)
      if (appenddesignation(out, format("TYC %d-%d-%d", region, number, component), mode, separator)) return out;
    if (appenddesignation(out, format("GSC %d-%d", region, number), mode, separator)) return out;
  }
  if (const std::uint8_t* f = starfield(record, star_ac2000, end))
    if (appenddesignation(out, format("AC2000 %d", loadi32le(f)), mode, separator)) return out;
  if (const std::uint8_t* f = starfield(record, star_designation, end))
    if (appenddesignation(out, std::string(fieldtext(f)), mode, separator)) return out;
  // A single-result mode gets here when no step produced a text, so the placeholder never follows
  // a real designation. In designation_catalogue this includes stars that have a name but no
  // catalogue field.
  if (endsatfirst(mode)) {
    out += uistring(ui::unnamedstar);
  } else if (startdebug) {
    out += format("sec %d ofs %d", sector, offset);
    out += separator;
  }
  return out;
}

std::string deepskydesignation(const std::uint8_t* record, const std::uint8_t* end, int mode,
                               std::string_view separator, int sector, int offset, int labels) {
  std::string out;
  const std::uint8_t* recordend = deepskyfieldptr(record, 20, end);
  if (recordend == nullptr) return out;
  resolvepair(recordend, end, sector, offset);
  // designation_allnames overrides the label setting, but designation_all does not: without the
  // names bit it lists catalogue designations alone.
  const bool names = (labels & deepskylabel_names) != 0 || mode == designation_allnames;
  if (names && mode != designation_catalogue && sector >= 0) {
    if (appendnames(out, skynames.deepsky.find(sector, static_cast<std::uint32_t>(offset)), mode, separator))
      return out;
  }
  // This test must follow the name step. With the names bit alone, a named object has already
  // returned its name, and an unnamed one gets no label instead of a number.
  if (mode == designation_label && (labels & deepskylabel_numbers) == 0) return out;
  // Labels shorten the first three catalogues: "M31" for "M 31", a bare number for NGC, and "I"
  // for "IC ". PGC and UGC keep their full form.
  const bool label = mode == designation_label;
  if (const std::uint8_t* f = deepskyfield(record, deepsky_messier, end))
    if (appenddesignation(out, format(label ? "M%d" : "M %d", loadi32le(f)), mode, separator)) return out;
  if (const std::uint8_t* f = deepskyfield(record, deepsky_ngc, end))
    if (appenddesignation(out, ngcform(label ? "" : "NGC ", f), mode, separator)) return out;
  if (const std::uint8_t* f = deepskyfield(record, deepsky_ic, end))
    if (appenddesignation(out, ngcform(label ? "I" : "IC ", f), mode, separator)) return out;
  if (const std::uint8_t* f = deepskyfield(record, deepsky_pgc, end))
    if (appenddesignation(out, format("PGC %d", loadi32le(f)), mode, separator)) return out;
  if (const std::uint8_t* f = deepskyfield(record, deepsky_ugc, end))
    if (appenddesignation(out, format("UGC %d", loadi32le(f)), mode, separator)) return out;
  // Unlike the star field of this kind, the text may hold several designations, so it is split and
  // each gets its own separator; single-result modes take the first.
  if (const std::uint8_t* f = deepskyfield(record, deepsky_designation, end)) {
    const std::string_view text = fieldtext(f);
    if (endsatfirst(mode)) {
      out += firstname(text);
      return out;
    }
    for (std::string_view d : splitnames(text)) {
      out += d;
      out += separator;
    }
  }
  // There is no placeholder for an unnamed object here: unless startdebug is set, a single-result
  // mode that found nothing returns the empty text.
  if (startdebug) {
    out += format("sec %d ofs %d", sector, offset);
    if (!endsatfirst(mode)) out += separator;
  }
  return out;
}

std::string minorbodyname(std::string_view number, std::string_view name) {
  if (!number.empty() && !name.empty()) return std::string(number) + " " + std::string(name);
  if (!number.empty()) return std::string(number);
  if (!name.empty()) return std::string(name);
  return uistring(ui::unnamedminorbody);
}

std::string constellationname(int constellation, int mode, std::string_view separator, int namesetting) {
  // The number is added to the base of each string table, so it must be checked before the lookups
  // below.
  if (constellation < 0 || constellation >= constellationcount) return {};
  const std::string italian = uistring(ui::constellationitaliannames + constellation);
  const std::string latin = uistring(ui::constellationlatinnames + constellation);
  const std::string abbreviation = uistring(ui::constellationabbreviations + constellation);
  if (mode == designation_label) {
    if (namesetting == 2) return abbreviation;
    if (namesetting == 3) return italian;
    return latin;
  }
  if (mode == designation_first || mode == designation_catalogue) return latin;
  // Separators stand between the three forms and none follows the last, unlike the star and
  // deep-sky lists, where every entry ends with one.
  std::string s = italian;
  s += separator;
  s += latin;
  s += separator;
  s += abbreviation;
  return s;
}
