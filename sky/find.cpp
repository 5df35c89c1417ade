// Finding objects by designation and name (see sky/find.h).
#include "sky/find.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "sky/indexfiles.h"
#include "sky/names.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"

const Tgreekalias greekletteraliases[greekaliascount] = {
    {"alfa", 0},     {"alpha", 0},   {"beta", 1},    {"gamma", 2},   {"delta", 3},  {"epsilon", 4},
    {"zeta", 5},     {"eta", 6},     {"teta", 7},    {"theta", 7},   {"iota", 8},   {"cappa", 9},
    {"kappa", 9},    {"lambda", 10}, {"mi", 11},     {"mu", 11},     {"ni", 12},    {"nu", 12},
    {"xi", 13},      {"csi", 13},    {"omicron", 14}, {"omikron", 14}, {"pi", 15},   {"ro", 16},
    {"rho", 16},     {"sigma", 17},  {"tau", 18},    {"ipsilon", 19}, {"ypsilon", 19}, {"upsilon", 19},
    {"fi", 20},      {"phi", 20},    {"chi", 21},    {"ki", 21},     {"psi", 22},   {"omega", 23},
};

const Tdeepskyalias deepskyaliases[deepskyaliascount] = {
    {"Berk", "Berkeley"},   {"Do", "Dolidze"},       {"Cr", "Collinder"},   {"Ru", "Ruprecht"},
    {"Tr", "Trumpler"},     {"Mrk", "Markarian"},    {"Fein", "Feinstein"}, {"Westr", "Westerlund"},
    {"Bark", "Barkhatova"}, {"Biur", "Biurakan"},    {"Mel", "Melotte"},    {"Isk", "Iskudarian"},
    {"Steph", "Stephenson"}, {"vdB-Ha", "vandenBergh-Hagen"}, {"vdB-Ha", "vdBHa"},
    {"Do-Dz", "Dolidze-Dzimselejsvili"}, {"Do-Dz", "DoDz"}, {"vdB", "vandenBergh"}, {"Lo", "Longmore"},
    {"Sh", "Sharpless"},    {"Mrk", "MK"},           {"B", "Barnard"},
};

Tfindstate findstate;

namespace {

constexpr int constellationcount = 88;

bool isdigit(char c) { return c >= '0' && c <= '9'; }
bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }


std::size_t leadingletters(std::string_view d) {
  std::size_t n = 0;
  while (n < d.size() && isletter(d[n])) ++n;
  return n;
}

// The list file read whole; empty when it cannot be opened.
std::vector<Tlistrecord> readlist(const char* name) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = opendatafile(name, "rb")) {
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return decodelistrecords(bytes.data(), bytes.size());
}

// The star of entry `position` of a numbered index.
bool starofentry(const char* indexfile, std::size_t position, Tfound& out) {
  std::FILE* f = opendatafile(indexfile, "rb");
  if (!f) {
    catalogindexmissing = 1;
    return false;
  }
  Tindexentry e;
  const bool ok = readnumberedentry(f, static_cast<long long>(position), e);
  std::fclose(f);
  if (!ok) return false;
  out = {};
  if (!foundinstore(false, e.sector, e.offset, out)) return false;
  return true;
}

}  // namespace

int constellationlookup(std::string_view text) {
  for (int i = 0; i < constellationcount; ++i)
    for (const Tuitext table : {ui::constellationitaliannames, ui::constellationlatinnames, ui::constellationgenitives,
                                ui::constellationabbreviations})
      if (equalsnocase(text, uistring(table + i))) return i;
  return -1;
}

// ---- Stars --------------------------------------------------------------------------------------------------------

bool findstar(std::string_view text, Tfound& out) {
  out = {};
  catalogindexmissing = 0;
  findstate.reset();
  const std::string d = normalizedesignation(text);

  // Flamsteed: a number, then a constellation.
  if (!d.empty() && isdigit(d[0])) {
    std::size_t i = 0;
    long long n = 0;
    while (i < d.size() && isdigit(d[i])) {
      if (n < 1000000) n = n * 10 + (d[i] - '0');
      ++i;
    }
    const int c = constellationlookup(std::string_view(d).substr(i));
    if (c >= 0 && n >= 1) {
      if (n > 255) {
        findstate.flamsteedoutofrange = 1;
      } else {
        const std::vector<Tlistrecord> list = readlist(flamsteedlistfile);
        for (std::size_t k = 0; k < list.size(); ++k)
          if (list[k].constellation == c && list[k].number == n) {
            if (starofentry(flamsteedindexfile, k, out)) return true;
            break;
          }
      }
    }
  }

  // Catalogue prefixes.
  const std::size_t s = leadingletters(d);
  const std::string_view letters = std::string_view(d).substr(0, s);
  const std::string_view rest = std::string_view(d).substr(s);
  const auto tryfind = [&](const TCatalog& c, std::string_view t) { return c.Find(t, out); };
  if (s == 2 && equalsnocase(letters, "AC") && rest.starts_with("2000_") && tryfind(*starcatalog(10), rest.substr(5)))
    return true;
  if (s == 3) {
    static const char* const three[] = {"HIP", "TYC", "GSC", "PPM", "SAO"};
    static const int threeindex[] = {0, 1, 2, 3, 4};
    for (int k = 0; k < 5; ++k)
      if (equalsnocase(letters, three[k]) && tryfind(*starcatalog(threeindex[k]), rest)) return true;
  }
  if (s == 2) {
    static const char* const two[] = {"HD", "BD", "CD", "CP", "GC"};
    static const int twoindex[] = {5, 7, 8, 9, 6};
    for (int k = 0; k < 5; ++k)
      if (equalsnocase(letters, two[k]) && tryfind(*starcatalog(twoindex[k]), rest)) return true;
    if (equalsnocase(letters, "HR") && tryfind(THRCatalog(), rest)) return true;
  }
  if (tryfind(*starcatalog(11), d)) return true;

  // Bayer: a Greek letter, an optional superscript digit, a constellation.
  const Tgreekalias* alias = nullptr;
  for (const Tgreekalias& a : greekletteraliases)
    if (startsnocase(d, a.text)) {
      alias = &a;
      break;
    }
  if (!alias) return false;
  std::string_view p = std::string_view(d).substr(std::strlen(alias->text));
  long long superscript = 0;
  if (!p.empty() && isdigit(p[0])) {
    for (std::size_t i = 0; i < p.size() && isdigit(p[i]) && superscript < 1000000; ++i)
      superscript = superscript * 10 + (p[i] - '0');
    p.remove_prefix(1);
  }
  const int c = constellationlookup(p);
  if (c < 0) return false;
  const std::vector<Tlistrecord> list = readlist(bayerlistfile);
  long long exact = -1, any = -1;
  for (std::size_t k = 0; k < list.size() && exact < 0; ++k) {
    if (list[k].constellation != c || list[k].number != alias->letter) continue;
    if (any < 0) any = static_cast<long long>(k);
    if (superscript > 0 && list[k].superscript == superscript) exact = static_cast<long long>(k);
    if (superscript == 0) break;
  }
  if (exact >= 0 && starofentry(bayerindexfile, static_cast<std::size_t>(exact), out)) return true;
  return any >= 0 && starofentry(bayerindexfile, static_cast<std::size_t>(any), out);
}

// ---- Deep sky -------------------------------------------------------------------------------------------------------

bool finddeepsky(std::string_view text, Tfound& out) {
  out = {};
  catalogindexmissing = 0;
  const std::string d = normalizedesignation(text);
  const std::size_t n = leadingletters(d);
  const std::string_view letters = std::string_view(d).substr(0, n);
  const std::string_view rest = std::string_view(d).substr(n);
  const TCatalog& generic = *deepskycatalog(16);

  if (n == 5 && equalsnocase(letters, "ABELL")) return deepskycatalog(7)->Find(rest, out);
  if (n == 1 && equalsnocase(letters, "M") && deepskycatalog(0)->Find(rest, out)) return true;
  if (n == 3 && equalsnocase(letters, "PGC") && deepskycatalog(6)->Find(rest, out)) return true;
  if (n == 3 && equalsnocase(letters, "UGC") && deepskycatalog(3)->Find(rest, out)) return true;
  if (n == 2 && equalsnocase(letters, "AP") && generic.Find("ABELL" + std::string(rest), out)) return true;

  // Aliases. A hyphenated alias ("vandenBergh-Hagen") is matched against the run of letters and inner
  // hyphens first; then every alias against the letters alone.
  std::size_t h = n;
  while (h + 1 < d.size() && d[h] == '-' && isletter(d[h + 1])) {
    ++h;
    while (h < d.size() && isletter(d[h])) ++h;
  }
  const auto aliasfind = [&](std::size_t run, bool& tried) {
    const std::string_view word = std::string_view(d).substr(0, run);
    for (const Tdeepskyalias& a : deepskyaliases)
      if (std::strlen(a.alias) == run && equalsnocase(word, a.alias)) {
        tried = true;
        return generic.Find(std::string(a.stored) + std::string(std::string_view(d).substr(run)), out);
      }
    return false;
  };
  bool tried = false;
  if (h != n) {
    const bool found = aliasfind(h, tried);
    if (tried) return found;
  }
  const bool found = aliasfind(n, tried);
  if (tried) return found;
  return generic.Find(d, out);
}

// ---- Names ------------------------------------------------------------------------------------------------------------

namespace {

// namematchscore with `typed` already in lower case and not empty.
int scorelowered(std::string_view name, std::string_view typed) {
  char buffer[256];
  std::string heap;
  char* low = buffer;
  if (name.size() >= sizeof buffer) {
    heap.resize(name.size());
    low = heap.data();
  }
  for (std::size_t i = 0; i < name.size(); ++i) low[i] = lower(name[i]);
  const std::string_view l(low, name.size());
  const std::size_t q = l.find(typed);
  if (q == std::string_view::npos) return 0;
  const std::size_t after = q + typed.size();
  int score = 1;
  if (q == 0) score = 2;
  if (after == l.size()) score = 3;
  if ((q == 0 || l[q - 1] == ' ') && (after == l.size() || l[after] == ' ')) score = 4;
  if (typed.size() == l.size()) score = 5;
  if (score < 5 && l.size() < 5) score = 0;
  return score;
}

std::string lowered(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = lower(c);
  return s;
}

// The first entry of a name table whose text or one of whose names (the texts between its at signs: the
// Italian name and the catalogue's, for instance) equals the typed text, ignoring case: its sector and key.
// False when none.
bool findinnametable(const Tnametable& table, std::string_view typed, int& sector, std::uint32_t& key) {
  if (!table.loaded()) return false;
  const std::uint8_t* blob = table.blob.data();
  const std::size_t blobsize = table.blob.size();
  for (int s = 0; s < sectorcount && static_cast<std::size_t>(s) < table.spans.size(); ++s) {
    const Tnamespan span = table.spans[static_cast<std::size_t>(s)];
    if (span.length <= 0 || span.offset < 0) continue;
    const std::size_t begin = static_cast<std::size_t>(span.offset);
    const std::size_t end = begin + static_cast<std::size_t>(span.length);
    if (end > blobsize) continue;
    for (std::size_t p = begin; p + 4 < end;) {
      const char* text = reinterpret_cast<const char*>(blob + p + 4);
      const void* nul = std::memchr(text, 0, end - p - 4);
      if (!nul) break;
      const std::string_view names(text, static_cast<std::size_t>(static_cast<const char*>(nul) - text));
      bool equal = equalsnocase(names, typed);
      if (!equal && names.find('@') != std::string_view::npos)
        for (const std::string_view name : splitnames(names)) equal = equal || equalsnocase(name, typed);
      if (equal) {
        sector = s;
        key = loadu32le(blob + p);
        return true;
      }
      p += 4 + names.size() + 1;
    }
  }
  return false;
}

// A minor body's stored name in its parts: the designation written in front of the proper name and the
// proper name itself.
//   "(2688) Halley"          "2688"       "Halley"     an asteroid with its number
//   "1P/Halley"              "1P"         "Halley"     a numbered periodic comet
//   "C/1995 O1 (Hale-Bopp)"  "C/1995 O1"  "Hale-Bopp"  a comet with its discoverers in brackets
//   "2010 AB12", "C/-43 K1"  -            -            a designation only
struct Tminorbodyname {
  std::string_view designation;
  std::string_view proper;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The length of a periodic comet's number and letter ("1P", "73P", "3D", "1I") at the start of the text,
// 0 when it does not start with one.
std::size_t periodiccometnumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isdigit(text[i])) ++i;
  if (i == 0 || i >= text.size() || (text[i] != 'P' && text[i] != 'D' && text[i] != 'I')) return 0;
  return i + 1;
}

Tminorbodyname splitminorbodyname(std::string_view name) {
  name = trimmed(name);
  if (name.size() > 2 && name.front() == '(') {
    const std::size_t close = name.find(')');
    if (close != std::string_view::npos && close > 1)
      return {name.substr(1, close - 1), trimmed(name.substr(close + 1))};
  }
  if (name.size() > 2 && name.back() == ')') {
    const std::size_t open = name.rfind('(');
    if (open != std::string_view::npos && open > 0)
      return {trimmed(name.substr(0, open)), trimmed(name.substr(open + 1, name.size() - open - 2))};
  }
  const std::size_t number = periodiccometnumber(name);
  if (number > 0 && number < name.size() && name[number] == '/')
    return {name.substr(0, number), trimmed(name.substr(number + 1))};
  return {};
}

// The score of an exact proper name of a numbered periodic comet: above every other score, so that "Halley"
// or "Encke" is the comet, not the asteroid named after the comet's discoverer (found as "(2688) Halley" or
// "2688"). A bare name shared by several comets of discovery ("Mrkos", "Herschel") names none of them, and
// keeps the order of the lists.
constexpr int periodiccometexact = 6;

// The score of one minor body: the best over its designation, its name as stored and normalised, and the
// two parts of the name; a numbered periodic comet whose proper name is the typed text scores
// periodiccometexact.
int scoreminorbody(const Tminorbody& b, bool comet, std::string_view typed) {
  const std::string_view designation(b.designation, strnlen(b.designation, sizeof b.designation));
  const std::string_view name(b.name, strnlen(b.name, sizeof b.name));
  char normalised[sizeof(Tminorbody::name) + 1];
  std::memcpy(normalised, name.data(), name.size());
  normalised[name.size()] = 0;
  normalizedesignation(normalised, normalised);
  const Tminorbodyname parts = splitminorbodyname(name);
  const int proper = scorelowered(parts.proper, typed);
  if (comet && proper == 5 &&
      (periodiccometnumber(parts.designation) > 0 || periodiccometnumber(trimmed(designation)) > 0))
    return periodiccometexact;
  int score = proper;
  for (const std::string_view text : {designation, name, std::string_view(normalised), parts.designation})
    score = std::max(score, scorelowered(text, typed));
  return score;
}

// The best minor body of a list for the typed text (lower case): its row and score (-1 and 0 when none
// scores). The earlier record keeps an equal score.
int bestminorbody(const Tminorbodylist& list, bool comets, std::string_view typed, int& bestscore) {
  int best = -1;
  bestscore = 0;
  const int top = comets ? periodiccometexact : 5;
  for (std::size_t i = 0; i < list.records.size() && bestscore < top; ++i) {
    const int score = scoreminorbody(list.records[i], comets, typed);
    if (score > bestscore) {
      bestscore = score;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace

int namematchscore(std::string_view name, std::string_view typed) {
  if (typed.empty()) return 0;
  return scorelowered(name, lowered(typed));
}

int findobjectbyname(std::string_view text, Tfound& out) {
  out = {};
  // Bodies.
  for (int i = 0; i < bodycount; ++i)
    if (bodytable[i].name && equalsnocase(bodytable[i].name, text)) {
      out.object = Object::body(i);
      return 1;
    }
  // Constellations: Italian name, Latin name or abbreviation; the object is the constellation's (first) name
  // label in the chart's label table. A constellation without a label is not found here.
  for (int i = 0; i < constellationcount; ++i)
    for (const Tuitext table :
         {ui::constellationitaliannames, ui::constellationlatinnames, ui::constellationabbreviations})
      if (equalsnocase(text, uistring(table + i))) {
        const std::int32_t row = chartobjects ? chartobjects->constellationlabel(i) : -1;
        if (row < 0) break;
        out.object = Object::constellation(row);
        return 1;
      }
  // Name tables.
  int sector = -1;
  std::uint32_t key = 0;
  if (findinnametable(skynames.stars, text, sector, key) &&
      foundinstore(false, sector, static_cast<int>(key), out))
    return 1;
  if (findinnametable(skynames.deepsky, text, sector, key) &&
      foundinstore(true, sector, static_cast<int>(key), out))
    return 1;
  // Designations.
  if (findstar(text, out)) return 1;
  const int missing = catalogindexmissing;
  const bool deep = finddeepsky(text, out);
  catalogindexmissing |= missing;
  if (deep) return 1;
  // Minor bodies and artificial satellites.
  if (text.empty()) return 0;
  const std::string typed = lowered(text);
  // The best score over all three lists; on equal scores the earlier list (asteroids, comets, satellites)
  // and within a list the earlier record. Only an exact name of a numbered periodic comet outranks an exact
  // asteroid or satellite name.
  if (!asteroidlist.loaded) loadasteroidtable();
  if (!cometlist.loaded) loadcomettable();
  int asteroidscore = 0, cometscore = 0, satellitescore = 0;
  const int asteroid = bestminorbody(asteroidlist, false, typed, asteroidscore);
  const int comet = bestminorbody(cometlist, true, typed, cometscore);
  int satellite = -1;
  ensuresatellites();
  for (int i = 0; satellitelist && i < satellitecount && satellitescore < 5 && asteroidscore < 5 && cometscore < 5; ++i) {
    const Tsatellite& s = satellitelist[i];
    const int score = scorelowered(std::string_view(s.name, strnlen(s.name, sizeof s.name)), typed);
    if (score > satellitescore) {
      satellitescore = score;
      satellite = i;
    }
  }
  if (asteroid >= 0 && asteroidscore >= cometscore && asteroidscore >= satellitescore) {
    out.object = Object::asteroid(asteroid);
    return 1;
  }
  if (comet >= 0 && cometscore >= satellitescore) {
    out.object = Object::comet(comet);
    return 1;
  }
  if (satellite >= 0) {
    out.object = Object::satellite(satellite);
    return 1;
  }
  return 0;
}
