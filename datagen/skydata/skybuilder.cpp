// The sky data builder.
//
// Sections: constants and vectors; spectral types; designations; variables; galaxies; stars; deep sky.
#include "datagen/skydata/skybuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/base/uistrings.h"
#include "datagen/skydata/deepskysources.h"
#include "datagen/skydata/starcatalogue.h"
#include "datagen/skydata/textfiles.h"
#include "datagen/skydata/translations.h"
#include "datagen/transliterate.h"
#include "platform/platform.h"
#include "sky/variablestars.h"

namespace {

// ---- Constants and vectors ------------------------------------------------------------------------------

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kArcsecond = kDegree / 3600;
constexpr double kMilliarcsecond = kArcsecond / 1000;
constexpr double kParsec = 3.0856775814913673e16;      // metres
constexpr double kKiloparsec = 1000 * kParsec;          // metres
constexpr double kJulianYear = 365.25;                  // days
constexpr double kHipparcosEpochOffset = 8.75;          // years from J1991.25 to J2000.0
constexpr double kFastMotion = 1.0 / 206264.80624709636;  // radians per year (1"/yr)
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Least shares of the stars the companion lists must cover (see buildstars).
constexpr double kPropermotioncover = 0.95;  // 0.998 with the whole list
constexpr double kReferencecover = 0.6;  // 0.77 with the whole list, 0.51 with its first half

// The scene frame of the records: y towards the north pole, x towards RA 0h, z towards RA 6h.
T3dvector scenedirection(double ra, double dec) { return polar_d(1, ra, dec); }
T3dvector sceneeast(double ra) { return {-std::sin(ra), 0, std::cos(ra)}; }
T3dvector scenenorth(double ra, double dec) {
  return {-std::sin(dec) * std::cos(ra), std::cos(dec), -std::sin(dec) * std::sin(ra)};
}

// Angle between two unit vectors (radians), accurate at small angles.
double separation(const T3dvector& a, const T3dvector& b) {
  return 2 * std::asin(std::min(1.0, std::sqrt(norm2(a - b)) / 2));
}

// The direction moved by (east, north) radians in the tangent plane.
void offsetdirection(double& ra, double& dec, double east, double north) {
  T3dvector p = equatorialvector(ra, dec);
  const T3dvector e{-std::sin(ra), std::cos(ra), 0};
  const T3dvector n{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
  p = p + e * east + n * north;
  p.Normalize();
  ra = std::atan2(p.y, p.x);
  if (ra < 0) ra += 2 * kPi;
  dec = std::asin(std::clamp(p.z, -1.0, 1.0));
}

// The offset (radians) of the reference star from the source star's position along the source star's motion.
double alongmotion(const Tcataloguestar& star, const Treferencestar& reference) {
  const double ra = star.rightascension, dec = star.declination;
  const T3dvector p = equatorialvector(reference.rightascension, reference.declination);
  const T3dvector e{-std::sin(ra), std::cos(ra), 0};
  const T3dvector n{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
  const double motion = std::hypot(star.pmra, star.pmdec);
  return motion > 0 ? ((p * e) * star.pmra + (p * n) * star.pmdec) / motion : 0.0;
}

std::int16_t hundredths(double magnitude) {
  return static_cast<std::int16_t>(std::clamp(std::lround(magnitude * 100), -32768L, 32767L));
}

std::string cp1252(const std::string& utf8) { return platform::utf8tocp1252(utf8); }
// A name of the sources in Windows-1252, the letters it lacks as their nearest Latin letters; no control
// character reaches a name (plainname): a tab or line end would break the labels and the window titles.
std::string transliteratedname(const std::string& utf8) { return datagen::tocp1252latin(plainname(utf8)); }
bool isascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void say(const Tbuildoptions& o, const std::string& line) {
  if (o.log) o.log(line);
}

// ---- Spectral types ---------------------------------------------------------------------------------------

constexpr char kSpectralLetters[] = "OBAFGKMRNSW";

int letterindex(char c) {
  const char* p = std::strchr(kSpectralLetters, c);
  return (p && c != 0) ? static_cast<int>(p - kSpectralLetters) : -1;
}

// ---- Designations ---------------------------------------------------------------------------------------

// Greek letters alpha..omega (final sigma left out) in UTF-8, index 0..23.
constexpr const char* kGreek[24] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                                    "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};

// The discoverer signs of the double-star designations and their WDS codes, longest sign first.
struct Tdiscoverer {
  const char* sign;
  const char* code;
};
constexpr Tdiscoverer kDiscoverers[] = {
    {"ΟΣΣ ", "STTA "}, {"ΟΣ ", "STT "}, {"Σ II ", "STFB "}, {"Σ I ", "STFA "}, {"Σ ", "STF "},
    {"β pm ", "BUP "},  {"β ", "BU "},   {"Δ ", "DUN "},     {"λ ", "SEE "},    {"φ ", "FIN "},
};

}  // namespace

int spectralcode(const std::string& text) {
  std::size_t i = 0;
  // Luminosity prefixes ("g", "d", "sd", "k" of Am stars ...) in lower case come first.
  while (i < text.size() && text[i] >= 'a' && text[i] <= 'z') ++i;
  if (i >= text.size()) return -1;
  int letter = -1;
  const char c = text[i];
  if (c == 'D' && i + 1 < text.size() && letterindex(text[i + 1]) >= 0 && letterindex(text[i + 1]) <= 2) {
    letter = letterindex(text[i + 1]);  // white dwarfs DO, DB, DA by their dominant lines
    i += 2;
  } else if (c == 'C') {
    letter = letterindex('N');  // carbon stars: the R and N classes
    ++i;
    if (i + 1 < text.size() && text[i] == '-' && (text[i + 1] == 'R' || text[i + 1] == 'N')) {
      letter = letterindex(text[i + 1]);
      i += 2;
    }
  } else if (c == 'W') {
    letter = letterindex('W');  // Wolf-Rayet: W, WC, WN, WR
    ++i;
    if (i < text.size() && (text[i] == 'C' || text[i] == 'N' || text[i] == 'R')) ++i;
  } else if (letterindex(c) >= 0) {
    letter = letterindex(c);
    ++i;
  }
  if (letter < 0) return -1;
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') return letter * 10 + (text[i] - '0');
  return 110 + letter;
}

int constellationindex(std::string_view abbreviation) {
  if (abbreviation.size() != 3) return -1;
  for (int i = 0; i < 88; ++i) {
    const char* a = uistring(ui::constellationabbreviations + i);
    bool same = std::strlen(a) == 3;
    for (int k = 0; same && k < 3; ++k)
      same = std::tolower(static_cast<unsigned char>(a[k])) == std::tolower(static_cast<unsigned char>(abbreviation[k]));
    if (same) return i;
  }
  return -1;
}

bool parsestardesignation(const std::string& utf8, Tstardesignation& out) {
  out = {};
  const auto parts = splitfields(utf8, ' ');
  if (parts.size() < 2 || parts.size() > 3) return false;
  std::string_view first = parts[0];
  const int constellation = constellationindex(parts[1]);
  if (constellation < 0 || first.empty()) return false;
  std::uint8_t component = 0;
  if (parts.size() == 3) {
    if (parts[2].size() != 1 || parts[2][0] < 'A' || parts[2][0] > 'Z') return false;
    component = static_cast<std::uint8_t>(parts[2][0]);
  }
  long long number = 0;
  if (parseint(first, number)) {  // Flamsteed
    if (number < 1 || number > 255) return false;
    out.isflamsteed = true;
    out.flamsteed = {static_cast<std::uint8_t>(constellation), static_cast<std::uint8_t>(number), 0, component};
    return true;
  }
  int letter = -1;
  for (int g = 0; g < 24 && letter < 0; ++g) {
    const std::string_view sign = kGreek[g];
    if (first.substr(0, sign.size()) == sign) {
      letter = g;
      first.remove_prefix(sign.size());
    }
  }
  if (letter < 0) {
    const char c = first[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    letter = 0x80 | c;  // a Latin letter
    first.remove_prefix(1);
  }
  long long superscript = 0;
  if (!first.empty() && (!parseint(first, superscript) || superscript < 1 || superscript > 255)) return false;
  out.bayer = {static_cast<std::uint8_t>(constellation), static_cast<std::uint8_t>(letter),
               static_cast<std::uint8_t>(superscript), component};
  return true;
}

std::string discovererdesignation(const std::string& utf8) {
  if (isascii(utf8)) return utf8;
  for (const Tdiscoverer& d : kDiscoverers) {
    const std::string_view sign = d.sign;
    if (utf8.compare(0, sign.size(), sign) == 0) {
      std::string out = d.code + utf8.substr(sign.size());
      return isascii(out) ? out : std::string();
    }
  }
  return {};
}

// ---- Galaxies -----------------------------------------------------------------------------------------------

namespace {

// Hubble stage texts of the numeric de Vaucouleurs types T = -6 .. 11.
constexpr const char* kStages[18] = {"cE", "E", "E", "S0", "S0", "S0", "S0a", "Sa", "Sab", "Sb",
                                     "Sbc", "Sc", "Scd", "Sd", "Sdm", "Sm", "Im", "I"};

constexpr const char* kLuminosityClasses[11] = {"I", "I-II", "II", "II-III", "III", "III-IV",
                                                "IV", "IV-V", "V", "V-VI", "VI"};

}  // namespace

bool galaxyinfofor(const std::string& morphology, double bmagnitude, double majorarcmin, double minorarcmin,
                   Tgalaxyinfo& out) {
  out = {};
  std::string m(trimmed(morphology));
  std::string cls;
  // Peculiarities and the luminosity class from the words after the type.
  const auto words = splitfields(m, ' ');
  for (std::size_t w = 1; w < words.size(); ++w) {
    std::string_view word = trimmed(words[w]);
    while (!word.empty() && (word.back() == ',' || word.back() == ';')) word.remove_suffix(1);
    for (int k = 0; k < 11; ++k)
      if (word == kLuminosityClasses[k]) out.luminosityclass = static_cast<std::uint8_t>(k + 1);
  }
  const std::string_view type = words.empty() ? std::string_view() : trimmed(words[0]);
  double t = 0;
  if (parsedouble(type, t)) {
    const long stage = std::lround(t);
    if (stage >= -6 && stage <= 11) cls = kStages[stage + 6];
  } else if (!type.empty()) {
    std::string_view s = type;
    bool compact = false;
    if (s.front() == 'c' && s.size() > 1 && (s[1] == 'E' || s[1] == 'G' || s[1] == 'I')) compact = true;
    if (compact) s.remove_prefix(1), out.peculiarity |= galaxy_compact;
    if (s.substr(0, 1) == "(" && s.find(')') != std::string_view::npos && s.substr(1, 1) == "R")
      out.peculiarity |= galaxy_ring, s.remove_prefix(s.find(')') + 1);  // outer ring "(R)SB..."
    if (s.substr(0, 1) == "R" && s.size() > 1 && s[1] == 'S') out.peculiarity |= galaxy_ring, s.remove_prefix(1);
    if (s.find("(r") != std::string_view::npos || s.find("(rs") != std::string_view::npos)
      out.peculiarity |= galaxy_ring;
    // Family and stage: E, S0, SA/SB/SAB + stage, I/Irr/Im, dE, dG ...
    std::string family, stage;
    if (s.substr(0, 3) == "SAB") family = "SX", s.remove_prefix(3), out.peculiarity |= galaxy_barred;
    else if (s.substr(0, 2) == "SB") family = "SB", s.remove_prefix(2), out.peculiarity |= galaxy_barred;
    else if (s.substr(0, 2) == "SA") family = "S", s.remove_prefix(2);
    else if (s.substr(0, 1) == "S") family = "S", s.remove_prefix(1);
    else if (s.substr(0, 1) == "E") family = "E", s.remove_prefix(1);
    else if (s.substr(0, 2) == "IB") family = "I", s.remove_prefix(2), out.peculiarity |= galaxy_barred;
    else if (s.substr(0, 1) == "I") family = "I", s.remove_prefix(1);
    else if (s.substr(0, 2) == "dE") family = "dE", s.remove_prefix(2);
    // Skip an inner-ring mark "(s)", "(rs)" and uncertainty marks, then take the stage letters.
    if (s.substr(0, 1) == "(" && s.find(')') != std::string_view::npos) s.remove_prefix(s.find(')') + 1);
    while (!s.empty() && (s.front() == ':' || s.front() == '?')) s.remove_prefix(1);
    if (family == "E") {
      if (!s.empty() && s.front() >= '0' && s.front() <= '7') stage = s.substr(0, 1);
    } else if (family == "S" || family == "SB" || family == "SX") {
      if (s.substr(0, 1) == "0") {  // lenticular: S0, S0/a written "S0-a" or "S0a"
        family += "0";
        if (s.substr(0, 3) == "0-a" || s.substr(0, 3) == "0/a" || s.substr(0, 2) == "0a") stage = "a";
      } else {
        while (!s.empty() && stage.size() < 2 && (s.front() == 'a' || s.front() == 'b' || s.front() == 'c' ||
                                                  s.front() == 'd' || s.front() == 'm'))
          stage.push_back(s.front()), s.remove_prefix(1);
      }
    } else if (family == "I") {
      if (!s.empty() && s.front() == 'm') stage = "m";
    }
    cls = family.empty() ? std::string() : family + stage;
    if (family == "S" && stage.empty()) cls = "S";
  }
  if (cls.size() > 4) cls.resize(4);
  std::copy(cls.begin(), cls.end(), out.classification.begin());
  // Mean surface brightness inside the outline: B + 2.5 log10(area in square arc seconds).
  if (bmagnitude < 90 && majorarcmin > 0 && minorarcmin > 0) {
    const double area = kPi / 4 * (majorarcmin * 60) * (minorarcmin * 60);
    const double sb = bmagnitude + 2.5 * std::log10(area);
    if (sb > 0 && sb < 655) out.surfacebrightness = static_cast<std::uint16_t>(std::lround(sb * 100));
  }
  return !cls.empty() || out.surfacebrightness != 0 || out.peculiarity != 0 || out.luminosityclass != 0;
}

namespace {

// ---- Variables ------------------------------------------------------------------------------------------------

// Type codes of a GCVS type text ("EA/RS", "BE+GCAS", "SRB:"), at most four.
std::array<std::uint8_t, 4> gcvscodes(const std::string& type, bool& eclipsing, bool& pulsating) {
  std::array<std::uint8_t, 4> codes{};
  eclipsing = pulsating = false;
  std::size_t n = 0, start = 0;
  for (std::size_t i = 0; i <= type.size(); ++i) {
    if (i < type.size() && type[i] != '/' && type[i] != '+' && type[i] != '|') continue;
    std::string word = type.substr(start, i - start);
    start = i + 1;
    std::erase(word, ':');
    if (word.empty()) continue;
    const int code = gcvstypecode(word);
    if (code == 0 || n >= codes.size()) continue;
    codes[n++] = static_cast<std::uint8_t>(code);
    if (n == 1) {
      eclipsing = word == "E" || word == "EA" || word == "EB" || word == "EW";
      static const std::unordered_set<std::string> periodic = {
          "ACYG", "BCEP", "BCEPS", "CEP", "CEP(B)", "CW", "CWA", "CWB", "DCEP", "DCEPS", "DSCT", "DSCTC",
          "GDOR", "M", "PVTEL", "RPHS", "RR", "RR(B)", "RRAB", "RRC", "RV", "RVA", "RVB", "SR", "SRA",
          "SRB", "SRC", "SRD", "SRS", "SXPHE", "ZZ", "ZZA", "ZZB", "ZZO", "BLBOO", "LPB"};
      pulsating = periodic.count(word) != 0;
    }
  }
  return codes;
}

// Fills the variable-star field from a GCVS row; false when the range is not known.
bool variablefield(const Tgcvsvariable& g, double cataloguemagnitude, Tvariablefield& v, bool& curve) {
  curve = false;
  double bright = g.maxmagnitude, faint = g.min1;
  if (std::isnan(bright) || std::isnan(faint)) return false;
  if (g.flag == 1) faint = bright + faint;  // an amplitude
  if (!(faint >= bright) || faint - bright > 30) return false;
  v = Tvariablefield{};
  bool eclipsing = false, pulsating = false;
  v.typecodes = gcvscodes(g.type, eclipsing, pulsating);
  const std::string spectrum = cp1252(g.spectrum);
  std::copy_n(spectrum.begin(), std::min(spectrum.size(), v.spectrum.size()), v.spectrum.begin());
  v.epoch = g.epoch;
  v.period = (g.period > 0) ? g.period : kNaN;
  v.duration = (g.risefraction > 0 && g.risefraction < 1 && !std::isnan(v.period))
                   ? static_cast<float>(g.risefraction * v.period)
                   : std::numeric_limits<float>::quiet_NaN();
  v.basemagnitude = hundredths(faint);
  v.amplitude = hundredths(bright - faint);  // negative: base + amplitude is the bright end
  v.altmagnitude = hundredths(cataloguemagnitude);
  // A light curve only with both epoch and period and magnitudes in (nearly) the visual band.
  const bool visual = g.band == "V" || g.band == "Hp" || g.band == "v";
  const bool phased = !std::isnan(v.epoch) && !std::isnan(v.period);
  v.model = lightcurve_fixed;
  if (phased && visual && eclipsing) {
    v.model = lightcurve_eclipsing;
    curve = true;
  } else if (phased && visual && pulsating) {
    v.model = lightcurve_pulsating;
    curve = true;
  }
  return true;
}

// ---- Reference list matching ----------------------------------------------------------------------------------

// The reference stars sorted by declination, for neighbour searches.
class Treferenceindex {
 public:
  explicit Treferenceindex(std::vector<Treferencestar> stars) : stars_(std::move(stars)) {
    std::sort(stars_.begin(), stars_.end(),
              [](const Treferencestar& a, const Treferencestar& b) { return a.declination < b.declination; });
    decs_.reserve(stars_.size());
    vectors_.reserve(stars_.size());
    for (const Treferencestar& s : stars_) {
      decs_.push_back(s.declination);
      vectors_.push_back(equatorialvector(s.rightascension, s.declination));
    }
    used_.assign(stars_.size(), 0);
  }
  // The nearest unused star within `radius` (radians) whose V is within `dv` of `v`; -1 when none.
  int nearest(double ra, double dec, double radius, double v, double dv, double& distance) const {
    const T3dvector p = equatorialvector(ra, dec);
    const auto lo = std::lower_bound(decs_.begin(), decs_.end(), dec - radius);
    const auto hi = std::upper_bound(decs_.begin(), decs_.end(), dec + radius);
    int best = -1;
    distance = radius;
    for (auto it = lo; it != hi; ++it) {
      const std::size_t i = static_cast<std::size_t>(it - decs_.begin());
      if (used_[i] || std::abs(stars_[i].vmagnitude - v) > dv) continue;
      const double d = separation(p, vectors_[i]);
      if (d <= distance) distance = d, best = static_cast<int>(i);
    }
    return best;
  }
  const Treferencestar& operator[](int i) const { return stars_[static_cast<std::size_t>(i)]; }
  void use(int i) { used_[static_cast<std::size_t>(i)] = 1; }
  bool empty() const { return stars_.empty(); }

 private:
  std::vector<Treferencestar> stars_;
  std::vector<double> decs_;
  std::vector<T3dvector> vectors_;
  std::vector<std::uint8_t> used_;
};

// The two translation catalogues of the names (namecataloguefiles), in the order they are asked.
struct Tnamecatalogues {
  Ttranslations files[2];
  std::vector<const Ttranslations*> catalogues() const { return {&files[0], &files[1]}; }
};

// ---- Stars ----------------------------------------------------------------------------------------------------

struct Tstarsource {
  Tcataloguestar star;
  char component = 0;  // component letter of the record (from the component labels)
  double v = 0, bv = 0;
};

// Rank of a record among those sharing a Hipparcos number: the primary (no component or A) first, then
// by brightness.
int componentrank(char component) { return (component == 0 || component == 'A') ? 0 : 1; }

int buildstars(const Tsourcefolders& src, const Tbuildoptions& opt, const Tnamecatalogues& italian, Tbuiltsky& out,
               std::string& error) {
  Tbuildreport& rep = out.report;
  const std::string dir = src.sky + "stars/default/";
  std::vector<std::string> spectra, components;
  if (!readtextlines(dir + "stars_hip_sp_0v0_4.cat", spectra) || !readtextlines(dir + "stars_hip_cids_0v0_0.cat", components))
    return error = dir + ": spectral-type or component list missing", -1;

  // The zone catalogues (the reduced sky needs no star of the last file: all fainter than V 9, none fast).
  std::vector<Tstarsource> stars;
  const char* files[] = {"stars_0_0v0_8.cat", "stars_1_0v0_8.cat", "stars_2_0v0_8.cat", "stars_3_1v0_4.cat"};
  for (int f = 0; f < (opt.reduced ? 3 : 4); ++f) {
    Tcataloguefile file;
    if (readcataloguefile(dir + files[f], file, error) != 0) return -1;
    say(opt, std::string(files[f]) + ": " + std::to_string(file.stars.size()) + " stars");
    for (const Tcataloguestar& s : file.stars) {
      Tstarsource t;
      t.star = s;
      if (s.component > 0 && s.component < components.size() && components[s.component].size() == 1)
        t.component = components[s.component][0];
      t.v = s.vmagnitude + 0.025;  // stored values are truncated to 0.05-mag steps
      t.bv = s.colourindex;
      stars.push_back(t);
    }
  }

  // Hipparcos proper motions replace the ones recovered from the zone encoding.
  const auto pm = readpropermotions(dir + "hip_pm.dat");
  const auto plxerr = readparallaxerrors(dir + "hip_plx_err.dat");
  if (pm.empty()) return error = dir + "hip_pm.dat: missing or empty", -1;
  for (Tstarsource& s : stars) {
    if (s.star.hip == 0) continue;
    ++rep.hipstars;
    if (const auto it = pm.find(s.star.hip); it != pm.end()) {
      s.star.pmra = it->second.pmra;
      s.star.pmdec = it->second.pmdec;
      ++rep.propermotionsfromhip;
    }
  }
  // The list covers the whole Hipparcos catalogue (99.8 % of the zone records with a HIP number); a list cut
  // short at a row boundary leaves most stars with the coarse motions of the zone encoding.
  if (rep.propermotionsfromhip < kPropermotioncover * rep.hipstars)
    return error = dir + "hip_pm.dat: motions of only " + std::to_string(rep.propermotionsfromhip) + " of " +
                   std::to_string(rep.hipstars) + " Hipparcos stars: the file is cut short",
           -1;

  // Mends against the independent J2000 list, brightest stars first, each reference star used once.
  Treferenceindex reference(readreferencestars(src.reference + "stars.dat"));
  if (reference.empty()) return error = src.reference + "stars.dat: missing or empty", -1;
  std::vector<std::size_t> order(stars.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return stars[a].v < stars[b].v; });
  int referencetried = 0;  // Hipparcos stars to V 9.6 looked for in the reference list
  for (std::size_t i : order) {
    Tstarsource& s = stars[i];
    if (s.star.hip == 0 || s.v > 9.6) continue;
    ++referencetried;
    const double perYear = std::hypot(s.star.pmra, s.star.pmdec) * kMilliarcsecond;  // radians per year
    const double motion = perYear * kHipparcosEpochOffset;
    double d0 = 0, d1 = 0;
    const double radius = 1.2 * motion + 2 * kArcsecond;
    const int r0 = reference.nearest(s.star.rightascension, s.star.declination, radius, s.v, 1.0, d0);
    double ra = s.star.rightascension, dec = s.star.declination;
    offsetdirection(ra, dec, s.star.pmra * kMilliarcsecond * kHipparcosEpochOffset,
                    s.star.pmdec * kMilliarcsecond * kHipparcosEpochOffset);
    const int r1 = reference.nearest(ra, dec, radius, s.v, 1.0, d1);
    // A position of about 1991.25 lies about 8.75 years of motion behind the reference, on the line of its
    // motion. Of 1991.25 itself when the moved position lands within 1" of the reference (and at most half as
    // far as the stored one). Else it is of a Tycho epoch of observation some months later, which is tens of
    // arcseconds' worth for the fastest stars: it is moved by the years of motion that bring it nearest the
    // reference, when it lies near the line of motion through the reference (0.2" plus 5 % of the motion).
    const bool behind = r0 >= 0 && motion >= 0.1 * kArcsecond && d0 > 0.8 * motion && d0 < 1.2 * motion;
    const double along = behind ? alongmotion(s.star, reference[r0]) : 0.0;
    const double across = std::sqrt(std::max(0.0, d0 * d0 - along * along));
    const bool exact = behind && r1 == r0 && d1 < kArcsecond && d1 < 0.5 * d0;
    const bool fitted = !exact && behind && along > 0.8 * motion && across < 0.2 * kArcsecond + 0.05 * motion;
    if (exact || fitted) {
      if (fitted) {
        const double years = along / perYear;
        ra = s.star.rightascension;
        dec = s.star.declination;
        offsetdirection(ra, dec, s.star.pmra * kMilliarcsecond * years, s.star.pmdec * kMilliarcsecond * years);
        ++rep.epochfitted;
      }
      s.star.rightascension = ra;
      s.star.declination = dec;
      ++rep.epochmended;
    }
    // The fastest stars take the reference's place, Hipparcos at J2000 to its rounding (0.01 s, 0.1"): the
    // sky package has moved their Hipparcos places with other motions, up to 0.5" away.
    if (perYear >= kFastMotion) {
      double dj = 0;
      const int rj = reference.nearest(s.star.rightascension, s.star.declination, kArcsecond, s.v, 0.5, dj);
      if (rj >= 0) {
        s.star.rightascension = reference[rj].rightascension;
        s.star.declination = reference[rj].declination;
        ++rep.fastplaces;
      }
    }
    double d = 0;
    const int r = reference.nearest(s.star.rightascension, s.star.declination, kArcsecond, s.v, 0.3, d);
    if (r >= 0) {
      if (std::abs(reference[r].vmagnitude - s.v) > 0.05) ++rep.magnitudesmended;
      s.v = reference[r].vmagnitude;
      s.bv = reference[r].colourindex;
      reference.use(r);
      ++rep.magnitudesreplaced;
    }
  }

  // The reference list runs from the brightest stars to the faint end (V 12); one cut short at a row boundary
  // stops at some magnitude, and the stars fainter than that keep the zone catalogues' coarse magnitudes.
  if (rep.magnitudesreplaced < kReferencecover * referencetried)
    return error = src.reference + "stars.dat: only " + std::to_string(rep.magnitudesreplaced) + " of " +
                   std::to_string(referencetried) + " Hipparcos stars to V 9.6 found in it: the file is cut short",
           -1;

  // The reduced sky: bright stars, fast movers and the stars asked for.
  if (opt.reduced) {
    std::erase_if(stars, [&](const Tstarsource& s) {
      return s.v > opt.reducedmagnitude && std::hypot(s.star.pmra, s.star.pmdec) < opt.reducedpropermotion &&
             !std::binary_search(opt.reducedkeep.begin(), opt.reducedkeep.end(), s.star.hip);
    });
  }

  // Records.
  out.stars.assign(stars.size(), Tstarrecord{});
  out.starkeys.assign(stars.size(), Tstarkeys{});
  std::unordered_map<std::int32_t, std::vector<int>> byhip;  // HIP -> records, primary first
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Tstarsource& s = stars[i];
    Tstarrecord& r = out.stars[i];
    Tstarkeys& k = out.starkeys[i];
    const double ra = s.star.rightascension, dec = s.star.declination;
    double distance = usnodistance;
    const auto err = s.star.hip ? plxerr.find(s.star.hip) : plxerr.end();
    const bool haserror = err != plxerr.end();
    if (s.star.parallax > 0 && (!haserror || s.star.parallax > err->second))
      distance = kParsec * 1000 / s.star.parallax;
    r.position = tofloat(scenedirection(ra, dec) * distance);
    r.magnitude = hundredths(s.v);
    if (s.star.pmra != 0 || s.star.pmdec != 0) {
      r.mask |= 1u << star_propermotion;
      const double perday = kMilliarcsecond / kJulianYear * distance;  // metres per day per mas/yr
      r.propermotion = tofloat((sceneeast(ra) * s.star.pmra + scenenorth(ra, dec) * s.star.pmdec) * perday);
    }
    if (s.star.spectrum > 0 && s.star.spectrum < spectra.size()) {
      const int code = spectralcode(spectra[s.star.spectrum]);
      if (code >= 0) {
        r.mask |= 1u << star_spectrum;
        r.spectrum = static_cast<std::uint16_t>(code);
      }
    }
    r.mask |= 1u << star_colourindex;
    r.colourindex = hundredths(s.bv);
    if (s.star.hip > 0) {
      r.mask |= 1u << star_hipparcos;
      r.hipparcos = (static_cast<std::uint32_t>(s.star.hip) << 8) | static_cast<std::uint8_t>(s.component);
      k.hip = s.star.hip;
      byhip[s.star.hip].push_back(static_cast<int>(i));
      if (haserror && distance != usnodistance) {
        r.mask |= 1u << star_parallaxerror;
        r.parallaxerror = static_cast<std::int16_t>(std::min(32767L, std::lround(err->second * 100)));
      }
    }
    k.rank = componentrank(s.component) * 10000 + r.magnitude;
  }
  for (auto& [hip, list] : byhip)
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
      return out.starkeys[static_cast<std::size_t>(a)].rank < out.starkeys[static_cast<std::size_t>(b)].rank;
    });
  // The record of a HIP number (and component letter, when given and present).
  const auto recordof = [&](std::int32_t hip, char component) -> int {
    const auto it = byhip.find(hip);
    if (it == byhip.end()) return -1;
    if (component != 0)
      for (int i : it->second)
        if (static_cast<char>(out.stars[static_cast<std::size_t>(i)].hipparcos & 0xFF) == component) return i;
    return it->second.front();
  };

  // Rows of a companion file that its reader could not parse are reported, then the count starts again.
  int skipped = 0;
  const auto reportskipped = [&](const char* file) {
    if (skipped) rep.warnings.push_back(std::string(file) + ": " + std::to_string(skipped) + " rows not understood");
    skipped = 0;
  };

  // SAO, HD, HR: a component row goes to that component, a plain row to the primary.
  for (const Tcrossid& c : readcrossids(dir + "cross-id.dat", &skipped)) {
    const int i = recordof(c.hip, c.component);
    if (i < 0) continue;
    Tstarrecord& r = out.stars[static_cast<std::size_t>(i)];
    Tstarkeys& k = out.starkeys[static_cast<std::size_t>(i)];
    if (c.sao > 0 && !r.has(star_sao)) r.mask |= 1u << star_sao, r.sao = k.sao = c.sao, ++rep.sao;
    if (c.hd > 0 && !r.has(star_hd)) r.mask |= 1u << star_hd, r.hd = k.hd = c.hd, ++rep.hd;
    if (c.hr > 0 && !r.has(star_hr)) r.mask |= 1u << star_hr, r.hr = k.hr = c.hr, ++rep.hr;
  }
  reportskipped("cross-id.dat");

  // Bayer and Flamsteed designations: the first of each kind goes into the record, every one into the lists.
  int unparsed = 0;
  for (const Tstarlabel& l : readdesignations(dir + "name.fab", &skipped)) {
    Tstardesignation d;
    if (!parsestardesignation(l.text, d)) {
      ++unparsed;
      continue;
    }
    const char component = static_cast<char>(d.isflamsteed ? d.flamsteed.component : d.bayer.component);
    const int i = recordof(l.hip, component);
    if (i < 0) continue;
    Tstarrecord& r = out.stars[static_cast<std::size_t>(i)];
    Tstarkeys& k = out.starkeys[static_cast<std::size_t>(i)];
    if (d.isflamsteed) {
      if (!r.has(star_flamsteed)) r.mask |= 1u << star_flamsteed, r.flamsteed = d.flamsteed, ++rep.flamsteed;
      k.flamsteed.push_back({d.flamsteed.constellation, d.flamsteed.number, 0, 0});
    } else {
      if (!r.has(star_bayer)) r.mask |= 1u << star_bayer, r.bayer = d.bayer, ++rep.bayer;
      if ((d.bayer.letter & 0x80) == 0)
        k.bayer.push_back({d.bayer.constellation, d.bayer.letter, d.bayer.superscript, 0});
    }
  }
  if (skipped + unparsed)
    rep.warnings.push_back("name.fab: " + std::to_string(skipped + unparsed) + " designations not understood");
  skipped = 0;

  // Designation texts: GCVS name, WDS identifier, discoverer designations.
  std::vector<std::vector<std::string>> designations(stars.size());
  const auto adddesignation = [&](int i, const std::string& text) {
    if (text.empty() || text.find('@') != std::string::npos) return;
    auto& list = designations[static_cast<std::size_t>(i)];
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
  };
  for (const Tgcvsvariable& g : readvariables(dir + "gcvs_hip_part.dat", &skipped)) {
    const int i = recordof(g.hip, 0);
    if (i < 0) continue;
    Tstarrecord& r = out.stars[static_cast<std::size_t>(i)];
    r.mask |= 1u << star_variableflag;
    ++rep.variables;
    bool curve = false;
    if (variablefield(g, r.magnitude / 100.0, r.variable, curve)) {
      r.mask |= 1u << star_variable;
      rep.variablecurves += curve;
    }
    // Variable-star names other than Bayer and Flamsteed forms ("R And", "V340 And").
    if (isascii(g.name) && !g.name.empty() && !(g.name[0] >= '0' && g.name[0] <= '9')) adddesignation(i, g.name);
  }
  reportskipped("gcvs_hip_part.dat");
  for (const Twdsdouble& w : readdoubles(dir + "wds_hip_part.dat", &skipped)) {
    const int i = recordof(w.hip, 0);
    if (i < 0) continue;
    Tstarrecord& r = out.stars[static_cast<std::size_t>(i)];
    if (!r.has(star_doubleflag)) ++rep.doubles;
    r.mask |= 1u << star_doubleflag;
    adddesignation(i, "WDS " + w.id);
  }
  reportskipped("wds_hip_part.dat");
  unparsed = 0;
  for (const Tstarlabel& l : readdesignations(dir + "extra_name.fab", &skipped)) {
    const int i = recordof(l.hip, 0);
    if (i < 0) continue;
    const std::string text = discovererdesignation(l.text);
    if (text.empty()) ++unparsed;
    adddesignation(i, text);
  }
  if (unparsed) rep.warnings.push_back("extra_name.fab: " + std::to_string(unparsed) + " discoverer signs unknown");
  reportskipped("extra_name.fab");

  // Proper names: one per star (choosestarnames), written into the name table, its Italian form first where
  // the translation catalogues give one (italianstarnames).
  std::vector<std::vector<std::string>> names(stars.size());
  const Tstarnames chosen =
      italianstarnames(choosestarnames(readpropernames(src.sky + "skycultures/western/star_names.fab", &skipped)),
                       italian.catalogues());
  for (const Tstarname& n : chosen.names) {
    const int i = recordof(n.hip, 0);
    if (i < 0) continue;
    auto& list = names[static_cast<std::size_t>(i)];
    if (!n.italian.empty()) list.push_back(transliteratedname(n.italian)), ++rep.propernamesitalian;
    list.push_back(transliteratedname(n.name));
    ++(n.iau ? rep.propernamesiau : rep.propernamesdictionary);
  }
  reportskipped("star_names.fab");
  for (std::size_t i = 0; i < stars.size(); ++i) {
    Tstarrecord& r = out.stars[i];
    Tstarkeys& k = out.starkeys[i];
    if (!names[i].empty()) {
      ++rep.propernames;
      for (const std::string& n : names[i]) {
        k.name += (k.name.empty() ? "" : "@") + n;
        k.texts.push_back(normalizedesignation(n));
      }
    }
    if (!designations[i].empty()) {
      std::string text;
      for (const std::string& d : designations[i]) {
        if (text.size() + d.size() + 1 > 250) break;  // keep the field short
        text += (text.empty() ? "" : "@") + d;
        k.texts.push_back(normalizedesignation(d));
      }
      r.mask |= 1u << star_designation;
      r.designation = text;
    }
  }
  return 0;
}

// ---- Deep sky -------------------------------------------------------------------------------------------------

// The record type 0..25 of a type code of the compiled catalogue.
std::uint8_t deepskytype(std::uint32_t code) {
  static constexpr std::uint8_t table[37] = {
      5,   // 0 galaxy
      5,   // 1 active galaxy
      5,   // 2 radio galaxy
      5,   // 3 interacting galaxy
      22,  // 4 quasar
      13,  // 5 star cluster
      15,  // 6 open cluster
      6,   // 7 globular cluster
      20,  // 8 stellar association
      20,  // 9 star cloud
      1,   // 10 nebula
      16,  // 11 planetary nebula
      3,   // 12 dark nebula
      7,   // 13 reflection nebula
      11,  // 14 bipolar nebula
      18,  // 15 emission nebula
      2,   // 16 cluster with nebulosity
      18,  // 17 HII region
      21,  // 18 supernova remnant
      1,   // 19 interstellar matter
      1,   // 20 emission object
      22,  // 21 BL Lac object
      22,  // 22 blazar
      3,   // 23 molecular cloud
      24,  // 24 young stellar object
      22,  // 25 possible quasar
      16,  // 26 possible planetary nebula
      11,  // 27 protoplanetary nebula
      24,  // 28 star
      24,  // 29 symbiotic star
      24,  // 30 emission-line star
      24,  // 31 supernova candidate
      21,  // 32 supernova remnant candidate
      4,   // 33 cluster of galaxies
      25,  // 34 part of a galaxy
      25,  // 35 region of the sky
      23,  // 36 unknown
  };
  return code < 37 ? table[code] : 23;
}

std::uint8_t openngctype(int code) {
  switch (code) {
    case 0: return 24;   // star
    case 3: return 15;   // open cluster
    case 4: return 6;    // globular cluster
    case 5: return 1;    // gaseous nebula
    case 6: return 16;   // planetary nebula
    case 7: return 21;   // supernova remnant
    case 8: return 5;    // galaxy
    case 13: return 0;   // asterism
    case 14: return 4;   // galaxy cluster
    case 17: return 25;  // multiple star
    default: return 14;  // unknown or nonexistent
  }
}

bool isgalaxycode(std::uint32_t code) { return code <= 3; }

// An object as assembled before it becomes a record.
struct Tobject {
  double ra = 0, dec = 0;       // radians
  double magnitude = 99;        // 99 none
  double bmagnitude = 99;
  std::uint8_t type = 23;
  bool galaxy = false;
  std::string morphology;
  double major = 0, minor = 0;  // arc minutes, 0 unknown
  double pa = 0;                // degrees
  double distance = 0;          // metres, 0 unknown
  std::int32_t messier = 0, ngc = 0, ic = 0, ugc = 0, pgc = 0;
  Tngcfield ngcfield, icfield;
  std::vector<std::int32_t> abell;
  std::vector<std::int32_t> morengc, moreic;  // further numbers of the NGC and IC
  std::vector<std::string> designations;
  std::uint32_t flags = 0;      // deep-sky mask flags 8..18
  std::vector<std::string> names;  // UTF-8
  std::uint32_t sourceid = 0;   // number in the compiled catalogue, 0 for OpenNGC additions
};

void adddesignation(Tobject& o, const std::string& prefix, std::uint32_t number) {
  if (number != 0) o.designations.push_back(prefix + std::to_string(number));
}
void adddesignation(Tobject& o, const std::string& prefix, const std::string& text) {
  if (!text.empty()) o.designations.push_back(prefix + text);
}

Tobject fromcatalogue(const Tcatalogueobject& c) {
  Tobject o;
  o.sourceid = c.id;
  o.ra = c.rightascension;
  o.dec = c.declination;
  o.type = deepskytype(c.type);
  o.galaxy = isgalaxycode(c.type);
  o.morphology = c.morphology;
  o.bmagnitude = c.bmagnitude;
  // Dark nebulae carry an opacity class in the V column.
  if (c.type != 12 && c.vmagnitude < 90) o.magnitude = c.vmagnitude;
  else if (c.type != 12 && c.bmagnitude < 90) o.magnitude = c.bmagnitude;
  o.major = c.majoraxis * 60;
  o.minor = c.minoraxis * 60;
  o.pa = c.positionangle;
  if (c.distance > 0) o.distance = c.distance * kKiloparsec;
  o.messier = static_cast<std::int32_t>(c.messier);
  o.ngc = static_cast<std::int32_t>(c.ngc);
  o.ic = static_cast<std::int32_t>(c.ic);
  o.ugc = static_cast<std::int32_t>(c.ugc);
  o.pgc = static_cast<std::int32_t>(c.pgc);
  o.ngcfield.number = static_cast<std::uint16_t>(c.ngc);
  o.icfield.number = static_cast<std::uint16_t>(c.ic);
  adddesignation(o, "C ", c.caldwell);
  adddesignation(o, "Mel ", c.melotte);
  adddesignation(o, "Cr ", c.collinder);
  adddesignation(o, "Tr ", c.trumpler);
  adddesignation(o, "St ", c.stock);
  adddesignation(o, "Ru ", c.ruprecht);
  adddesignation(o, "B ", c.barnard);
  adddesignation(o, "Sh 2-", c.sharpless);
  adddesignation(o, "vdB ", c.vandenbergh);
  adddesignation(o, "vdB-Ha ", c.vdbha);
  adddesignation(o, "RCW ", c.rcw);
  adddesignation(o, "LDN ", c.ldn);
  adddesignation(o, "LBN ", c.lbn);
  adddesignation(o, "DWB ", c.dwb);
  adddesignation(o, "Arp ", c.arp);
  adddesignation(o, "VV ", c.vv);
  adddesignation(o, "Ced ", c.ced);
  adddesignation(o, "PK ", c.pk);
  adddesignation(o, "PN G", c.png);
  adddesignation(o, "SNR G", c.snrg);
  adddesignation(o, "HCG ", c.hcg);
  adddesignation(o, "ESO ", c.eso);
  adddesignation(o, "vdBH ", c.vdbh);
  // Abell clusters: numbers ("2462,3897" holds two) and the southern supplement ("S1").
  for (const std::string_view part : splitfields(c.aco, ',')) {
    const std::string_view p = trimmed(part);
    long long n = 0;
    if (p.empty()) continue;
    if (parseint(p, n) && n > 0 && n < 100000) o.abell.push_back(static_cast<std::int32_t>(n));
    o.designations.push_back("Abell " + std::string(p));
  }
  if (!c.aco.empty()) o.flags |= 1u << deepsky_abellflag;
  if (c.sharpless) o.flags |= 1u << deepsky_sharplessflag;
  if (c.barnard) o.flags |= 1u << deepsky_barnardflag;
  if (c.vandenbergh) o.flags |= 1u << deepsky_vandenberghflag;
  if (!c.pk.empty()) o.flags |= 1u << deepsky_pkflag;
  if (c.melotte) o.flags |= 1u << deepsky_melflag;
  if (c.collinder) o.flags |= 1u << deepsky_collinderflag;
  if (!c.eso.empty()) o.flags |= 1u << deepsky_esoflag;
  return o;
}

// "NGC0224" -> catalogue "NGC", number 224, suffix 0; "IC0186A" -> "IC", 186, 'A'. False for identifiers with
// other tails (NED components, "NW").
bool openngcidentifier(const std::string& id, std::string& catalogue, int& number, char& suffix) {
  std::size_t i = 0;
  while (i < id.size() && id[i] >= 'A' && id[i] <= 'Z') ++i;
  catalogue = id.substr(0, i);
  if (catalogue != "NGC" && catalogue != "IC") return false;
  const std::size_t digits = i;
  while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
  long long n = 0;
  if (i == digits || !parseint(std::string_view(id).substr(digits, i - digits), n) || n <= 0 || n > 65535) return false;
  number = static_cast<int>(n);
  suffix = 0;
  if (i == id.size()) return true;
  if (i + 1 == id.size() && id[i] >= 'A' && id[i] <= 'Z') return suffix = id[i], true;
  return false;
}

// Numbers of "PGC 679, UGC 84" style cross-identifications.
std::int32_t crossnumber(const std::string& longname, const std::string& prefix) {
  for (const std::string_view part : splitfields(longname, ',')) {
    const std::string_view p = trimmed(part);
    long long n = 0;
    if (p.substr(0, prefix.size()) == prefix && parseint(p.substr(prefix.size()), n) && n > 0 && n < (1 << 30))
      return static_cast<std::int32_t>(n);
  }
  return 0;
}

// The designation the chart labels an object with when it shows catalogue numbers: the first of Messier,
// NGC, IC, PGC and UGC it has, else its first designation text (sky/designations.h, chart-label mode).
std::string labeldesignation(const Tobject& o) {
  const auto ngcform = [](const char* prefix, const Tngcfield& f) {
    std::string text = prefix + std::to_string(f.number);
    if (f.suffix) text.push_back(static_cast<char>(f.suffix));
    if (f.suffix2) text.push_back(static_cast<char>(f.suffix2));
    return text;
  };
  if (o.messier) return "M " + std::to_string(o.messier);
  if (o.ngcfield.number) return ngcform("NGC ", o.ngcfield);
  if (o.icfield.number) return ngcform("IC ", o.icfield);
  if (o.pgc) return "PGC " + std::to_string(o.pgc);
  if (o.ugc) return "UGC " + std::to_string(o.ugc);
  return o.designations.empty() ? std::string() : o.designations.front();
}

// Takes the label designation off an object that shares it with another: its next designation labels it.
// A catalogue whose last number the object loses no longer counts it as a member.
void dropdesignation(Tobject& o) {
  if (o.messier) {
    o.messier = 0;
    return;
  }
  if (o.ngcfield.number) {
    o.ngcfield = {};
    o.ngc = 0;
    return;
  }
  if (o.icfield.number) {
    o.icfield = {};
    o.ic = 0;
    return;
  }
  if (o.pgc) {
    o.pgc = 0;
    return;
  }
  if (o.ugc) {
    o.ugc = 0;
    return;
  }
  if (o.designations.empty()) return;
  const std::string gone = o.designations.front();
  o.designations.erase(o.designations.begin());
  static const std::pair<const char*, int> members[] = {
      {"Sh 2-", deepsky_sharplessflag}, {"B ", deepsky_barnardflag}, {"vdB ", deepsky_vandenberghflag},
      {"PK ", deepsky_pkflag},          {"Mel ", deepsky_melflag},   {"Cr ", deepsky_collinderflag},
      {"Abell ", deepsky_abellflag},    {"ESO ", deepsky_esoflag}};
  for (const auto& [prefix, flag] : members) {
    if (!gone.starts_with(prefix)) continue;
    const bool more = std::any_of(o.designations.begin(), o.designations.end(),
                                  [p = prefix](const std::string& d) { return d.starts_with(p); });
    if (!more) o.flags &= ~(1u << flag);
    if (flag == deepsky_abellflag && !more) o.abell.clear();
  }
}

// A label designation that several objects carry (a catalogue number the compiled catalogue gives twice:
// fragments of one nebula, a galaxy and its neighbour) stays with the brightest of them, or the first when
// none is brighter; the others lose it and are labelled by their next designation (which may be shared in
// turn). Objects for which `skip` holds are left alone. The count of designations that were shared.
int keepshareddesignations(std::vector<Tobject>& objects, const std::function<bool(const Tobject&)>& skip) {
  int shared = 0;
  for (int round = 0; round < 8; ++round) {
    std::unordered_map<std::string, std::vector<std::size_t>> holders;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (skip(objects[i])) continue;
      const std::string key = labeldesignation(objects[i]);
      if (!key.empty()) holders[key].push_back(i);
    }
    int changed = 0;
    for (const auto& [key, list] : holders) {
      if (list.size() < 2) continue;
      ++changed;
      std::size_t keeper = list.front();
      for (const std::size_t i : list)
        if (objects[i].magnitude < objects[keeper].magnitude) keeper = i;
      for (const std::size_t i : list)
        if (i != keeper) dropdesignation(objects[i]);
    }
    if (changed == 0) break;
    shared += changed;
  }
  return shared;
}

int builddeepsky(const Tsourcefolders& src, const Tbuildoptions& opt, const Tnamecatalogues& italian, Tbuiltsky& out,
                 std::string& error) {
  Tbuildreport& rep = out.report;
  const std::string dir = src.sky + "nebulae/default/";
  std::vector<Tcatalogueobject> catalogue;
  if (readdeepskycatalogue(dir + "catalog.dat", catalogue, error) != 0) return -1;
  say(opt, "catalog.dat: " + std::to_string(catalogue.size()) + " objects");
  std::vector<Tobject> objects;
  objects.reserve(catalogue.size());
  for (const Tcatalogueobject& c : catalogue) objects.push_back(fromcatalogue(c));
  rep.sourcedeepsky = static_cast<int>(objects.size());

  // Lookups by number.
  std::unordered_map<std::int64_t, std::vector<int>> bykey;  // catalogue tag * 2^32 + number
  enum : std::int64_t { tag_ngc = 1, tag_ic, tag_pgc, tag_ugc, tag_m, tag_id };
  const auto key = [](std::int64_t tag, std::int64_t n) { return tag << 32 | n; };
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Tobject& o = objects[i];
    if (o.ngc) bykey[key(tag_ngc, o.ngc)].push_back(static_cast<int>(i));
    if (o.ic) bykey[key(tag_ic, o.ic)].push_back(static_cast<int>(i));
    if (o.pgc) bykey[key(tag_pgc, o.pgc)].push_back(static_cast<int>(i));
    if (o.ugc) bykey[key(tag_ugc, o.ugc)].push_back(static_cast<int>(i));
    if (o.messier) bykey[key(tag_m, o.messier)].push_back(static_cast<int>(i));
    bykey[key(tag_id, o.sourceid)].push_back(static_cast<int>(i));
  }
  const auto nearestof = [&](std::int64_t k, double ra, double dec, double limit) -> int {
    const auto it = bykey.find(k);
    if (it == bykey.end()) return -1;
    const T3dvector p = equatorialvector(ra, dec);
    int best = -1;
    double bestd = limit;
    for (int i : it->second) {
      const double d = separation(p, equatorialvector(objects[static_cast<std::size_t>(i)].ra, objects[static_cast<std::size_t>(i)].dec));
      if (d <= bestd) bestd = d, best = i;
    }
    return best;
  };

  // The catalogue's objects by declination, for matches by position.
  std::vector<std::pair<double, int>> bydec;
  for (std::size_t i = 0; i < objects.size(); ++i) bydec.emplace_back(objects[i].dec, static_cast<int>(i));
  std::sort(bydec.begin(), bydec.end());
  const auto nearestobject = [&](double ra, double dec, double limit) -> int {
    const T3dvector p = equatorialvector(ra, dec);
    auto it = std::lower_bound(bydec.begin(), bydec.end(), std::make_pair(dec - limit, -1));
    int best = -1;
    double bestd = limit;
    for (; it != bydec.end() && it->first <= dec + limit; ++it) {
      const Tobject& o = objects[static_cast<std::size_t>(it->second)];
      const double d = separation(p, equatorialvector(o.ra, o.dec));
      if (d <= bestd) bestd = d, best = it->second;
    }
    return best;
  };

  // OpenNGC: sizes and position angles of the NGC and IC objects, and the objects the catalogue lacks.
  std::vector<Topenngcobject> openngc;
  if (readopenngc(src.reference + "OpenNGC.kscat", openngc, error) != 0) return -1;
  say(opt, "OpenNGC: " + std::to_string(openngc.size()) + " rows");
  for (const Topenngcobject& n : openngc) {
    std::string catalogue;
    int number = 0;
    char suffix = 0;
    if (!openngcidentifier(n.identifier, catalogue, number, suffix)) continue;
    const std::int64_t tag = catalogue == "NGC" ? tag_ngc : tag_ic;
    int match = -1;
    if (suffix == 0) match = nearestof(key(tag, number), n.rightascension, n.declination, 2 * kDegree);
    // The same galaxy under its PGC or UGC number, without the NGC/IC cross-identification.
    if (match < 0)
      if (const std::int32_t pgc = crossnumber(n.longname, "PGC "))
        match = nearestof(key(tag_pgc, pgc), n.rightascension, n.declination, 5.0 / 60 * kDegree);
    if (match < 0)
      if (const std::int32_t ugc = crossnumber(n.longname, "UGC "))
        match = nearestof(key(tag_ugc, ugc), n.rightascension, n.declination, 5.0 / 60 * kDegree);
    // Otherwise an object of the catalogue at the same place (30 arcsec) is taken to be this one: a galaxy
    // listed there without this number, or the object that a duplicate NGC/IC entry describes again.
    bool byposition = false;
    if (match < 0) {
      match = nearestobject(n.rightascension, n.declination, 30 * kArcsecond);
      byposition = match >= 0;
    }
    Tobject* o = nullptr;
    if (match >= 0) {
      o = &objects[static_cast<std::size_t>(match)];
      ++rep.openngcmerged;
    } else {
      objects.push_back(Tobject{});
      o = &objects.back();
      o->ra = n.rightascension;
      o->dec = n.declination;
      o->type = openngctype(n.type);
      o->galaxy = n.type == 8;
      o->pgc = crossnumber(n.longname, "PGC ");
      o->ugc = crossnumber(n.longname, "UGC ");
      ++rep.openngcadded;
    }
    Tngcfield& field = catalogue == "NGC" ? o->ngcfield : o->icfield;
    if (field.number == 0) {
      field = {static_cast<std::uint16_t>(number), static_cast<std::uint8_t>(suffix), 0};
      (catalogue == "NGC" ? o->ngc : o->ic) = number;
    } else if (field.number != number || field.suffix != static_cast<std::uint8_t>(suffix)) {
      // A second number of the same catalogue goes into the designation text.
      std::string text = catalogue + " " + std::to_string(number);
      if (suffix) text.push_back(suffix);
      if (std::find(o->designations.begin(), o->designations.end(), text) == o->designations.end()) {
        o->designations.push_back(text);
        if (!suffix) (catalogue == "NGC" ? o->morengc : o->moreic).push_back(number);
      }
    }
    if (byposition && o->major > 0) continue;  // keep the size of an object found only by its place
    if (n.majoraxis > 0) {
      o->major = n.majoraxis;
      o->minor = n.minoraxis > 0 ? n.minoraxis : n.majoraxis;
      if (n.positionangle >= 0) o->pa = n.positionangle;
    } else if (n.positionangle >= 0 && o->major > 0) {
      o->pa = n.positionangle;
    }
    if (o->magnitude >= 90 && n.magnitude < 90) o->magnitude = n.magnitude;
  }

  // Names.
  int skipped = 0;
  std::vector<int> namedorder;  // the objects the name list names, in the order it first names them
  std::unordered_map<std::string, int> bydesignation;  // designation text -> object, built on first use
  const std::map<std::string, std::int64_t> prefixtags = {{"NGC", tag_ngc}, {"IC", tag_ic}, {"PGC", tag_pgc},
                                                          {"UGC", tag_ugc}, {"M", tag_m},   {"", tag_id}};
  for (const Tdeepskyname& n : readdeepskynames(dir + "names.dat", &skipped)) {
    int target = -1;
    long long number = 0;
    if (const auto t = prefixtags.find(n.prefix); t != prefixtags.end()) {
      if (parseint(n.id, number))
        if (const auto it = bykey.find(key(t->second, number)); it != bykey.end()) target = it->second.front();
    } else {
      // Other catalogues: match the designation text the object carries.
      std::string prefix = n.prefix;
      static const std::map<std::string, std::string> forms = {
          {"ACO", "Abell "}, {"ARP", "Arp "},   {"B", "B "},     {"C", "C "},       {"CED", "Ced "},
          {"CR", "Cr "},     {"DWB", "DWB "},   {"ESO", "ESO "}, {"LBN", "LBN "},   {"LDN", "LDN "},
          {"MEL", "Mel "},   {"PK", "PK "},     {"PNG", "PN G"}, {"RCW", "RCW "},   {"SH2", "Sh 2-"},
          {"SNRG", "SNR G"}, {"ST", "St "},     {"VDB", "vdB "}, {"VV", "VV "},     {"TR", "Tr "}};
      const auto f = forms.find(prefix);
      if (f == forms.end()) continue;
      if (bydesignation.empty())
        for (std::size_t i = 0; i < objects.size(); ++i)
          for (const std::string& d : objects[i].designations) bydesignation.emplace(d, static_cast<int>(i));
      if (const auto it = bydesignation.find(f->second + n.id); it != bydesignation.end()) target = it->second;
    }
    if (target < 0) {
      ++skipped;
      continue;
    }
    auto& names = objects[static_cast<std::size_t>(target)].names;
    if (std::find(names.begin(), names.end(), n.name) == names.end()) names.push_back(n.name);
    if (std::find(namedorder.begin(), namedorder.end(), target) == namedorder.end()) namedorder.push_back(target);
  }
  if (skipped) rep.warnings.push_back("names.dat: " + std::to_string(skipped) + " names without an object");
  // The Italian forms of the names first (italiannames), before a name given to several objects is settled.
  std::unordered_set<std::string> italianforms, allnames;
  for (const int i : namedorder)
    for (const std::string& n : objects[static_cast<std::size_t>(i)].names) allnames.insert(n);
  for (const int i : namedorder) {
    auto& names = objects[static_cast<std::size_t>(i)].names;
    std::vector<std::string> translated = italiannames(names, italian.catalogues(), allnames);
    for (const std::string& n : translated) {
      if (n == names.front()) break;  // the Italian forms lie in front of the first of the names
      italianforms.insert(n);
    }
    names = std::move(translated);
  }

  // The reduced sky keeps the Messier and NGC objects.
  const auto dropped = [&](const Tobject& o) { return opt.reduced && o.messier == 0 && o.ngcfield.number == 0; };

  // A name the list gives to several objects names one of them (keepsharednames); objects the reduced sky
  // leaves out do not count.
  {
    std::vector<Tnamedobject> named;
    std::vector<int> indexes;
    for (const int i : namedorder) {
      const Tobject& o = objects[static_cast<std::size_t>(i)];
      if (dropped(o)) continue;
      named.push_back({o.magnitude, o.names});
      indexes.push_back(i);
    }
    rep.sharednames = keepsharednames(named);
    for (std::size_t k = 0; k < named.size(); ++k) objects[static_cast<std::size_t>(indexes[k])].names = named[k].names;
  }
  rep.shareddesignations = keepshareddesignations(objects, dropped);
  if (opt.reduced) std::erase_if(objects, dropped);

  // Records.
  out.deepsky.assign(objects.size(), Tdeepskyrecord{});
  out.deepskykeys.assign(objects.size(), Tdeepskykeys{});
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Tobject& o = objects[i];
    Tdeepskyrecord& r = out.deepsky[i];
    Tdeepskykeys& k = out.deepskykeys[i];
    const double distance = o.distance > 0 ? o.distance : usnodistance;
    r.position = tofloat(scenedirection(o.ra, o.dec) * distance);
    r.type = o.type;
    r.magnitude = o.magnitude < 90 ? hundredths(o.magnitude) : static_cast<std::int16_t>(deepskynomagnitude);
    if (o.major > 0) {
      // Half-axes tangent to the sky, the major one at the position angle (from north through east).
      const double pa = o.pa * kDegree;
      const T3dvector e = sceneeast(o.ra), n = scenenorth(o.ra, o.dec);
      const T3dvector major = n * std::cos(pa) + e * std::sin(pa);
      const T3dvector minor = e * std::cos(pa) - n * std::sin(pa);
      const double arcmin = kDegree / 60;
      r.mask |= 1u << deepsky_size;
      r.halfaxis[0] = tofloat(major * (o.major / 2 * arcmin * distance));
      r.halfaxis[1] = tofloat(minor * ((o.minor > 0 ? o.minor : o.major) / 2 * arcmin * distance));
    }
    if (o.messier) r.mask |= 1u << deepsky_messier, r.messier = k.messier = o.messier;
    if (o.ngcfield.number) r.mask |= 1u << deepsky_ngc, r.ngc = o.ngcfield, k.ngc = o.ngcfield.suffix ? 0 : o.ngcfield.number;
    if (o.icfield.number) r.mask |= 1u << deepsky_ic, r.ic = o.icfield, k.ic = o.icfield.suffix ? 0 : o.icfield.number;
    if (o.ugc) r.mask |= 1u << deepsky_ugc, r.ugc = k.ugc = o.ugc;
    if (o.pgc) r.mask |= 1u << deepsky_pgc, r.pgc = k.pgc = o.pgc;
    r.mask |= o.flags;
    k.abell = o.abell;
    k.morengc = o.morengc;
    k.moreic = o.moreic;
    k.rank = r.magnitude;
    std::string text;
    for (const std::string& d : o.designations) {
      if (d.find('@') != std::string::npos || text.size() + d.size() + 1 > 250) continue;
      text += (text.empty() ? "" : "@") + d;
      k.texts.push_back(normalizedesignation(d));
    }
    if (!text.empty()) r.mask |= 1u << deepsky_designation, r.designation = text;
    // Catalogue designations the generic list answers for as well.
    const auto suffixed = [](const char* prefix, const Tngcfield& f) {
      std::string s = prefix + std::to_string(f.number);
      if (f.suffix) s.push_back(static_cast<char>(f.suffix));
      return s;
    };
    if (o.ngcfield.number) k.texts.push_back(suffixed("NGC", o.ngcfield));
    if (o.icfield.number) k.texts.push_back(suffixed("IC", o.icfield));
    if (o.messier) k.texts.push_back("M" + std::to_string(o.messier));
    bool initalian = false;
    for (const std::string& n : o.names) {
      const std::string name = transliteratedname(n);
      if (name.find('@') != std::string::npos) continue;
      k.name += (k.name.empty() ? "" : "@") + name;
      k.texts.push_back(normalizedesignation(name));
      ++rep.deepskynames;
      initalian = initalian || italianforms.count(n) > 0;
    }
    rep.deepskyitalian += initalian;
    if (o.galaxy && o.pgc > 0) {
      Tgalaxyinfo g;
      if (galaxyinfofor(o.morphology, o.bmagnitude, o.major, o.minor, g)) {
        g.pgc = static_cast<std::uint32_t>(o.pgc);
        out.galaxies.push_back(g);
      }
    }
  }
  // One galaxy record per PGC number.
  std::stable_sort(out.galaxies.begin(), out.galaxies.end(),
                   [](const Tgalaxyinfo& a, const Tgalaxyinfo& b) { return a.pgc < b.pgc; });
  out.galaxies.erase(std::unique(out.galaxies.begin(), out.galaxies.end(),
                                 [](const Tgalaxyinfo& a, const Tgalaxyinfo& b) { return a.pgc == b.pgc; }),
                     out.galaxies.end());
  return 0;
}

}  // namespace

namespace {

// Every source file the sky is built from must be there, a regular file that is not empty: a missing one
// would silently take its names, numbers or motions out of the sky.
int checksourcefiles(const Tsourcefolders& src, std::string& error) {
  const std::string stars = src.sky + "stars/default/", nebulae = src.sky + "nebulae/default/";
  const std::string files[] = {
      stars + "stars_0_0v0_8.cat",        stars + "stars_1_0v0_8.cat",       stars + "stars_2_0v0_8.cat",
      stars + "stars_3_1v0_4.cat",        stars + "stars_hip_sp_0v0_4.cat",  stars + "stars_hip_cids_0v0_0.cat",
      stars + "hip_pm.dat",               stars + "cross-id.dat",            stars + "name.fab",
      stars + "extra_name.fab",           stars + "gcvs_hip_part.dat",       stars + "wds_hip_part.dat",
      src.sky + "skycultures/western/star_names.fab", nebulae + "catalog.dat", nebulae + "names.dat",
      src.sky + namecataloguefiles[0],    src.sky + namecataloguefiles[1],
      src.reference + "stars.dat",        src.reference + "OpenNGC.kscat",
  };
  for (const std::string& file : files) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
      return error = file + ": missing, empty or not a file", -1;
  }
  // The text files end with a line end: one cut inside a row is cut short. (The zone catalogues check their
  // sizes against their headers, the gzip stream its trailer, the SQLite file its pages.)
  for (const std::string& file : files) {
    if (file.ends_with("_0v0_8.cat") || file.ends_with("stars_3_1v0_4.cat") || file.ends_with("catalog.dat") ||
        file.ends_with(".kscat") || file.ends_with(".qm"))
      continue;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    const bool whole = f != nullptr && std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) == '\n';
    if (f != nullptr) std::fclose(f);
    if (!whole) return error = file + ": cut short (its last row has no line end)", -1;
  }
  return 0;
}

}  // namespace

Tstarnames choosestarnames(const std::vector<Tstarlabel>& rows) {
  Tstarnames out;
  std::unordered_map<std::int32_t, std::string> iau, dictionary;  // by HIP, the first credited name
  std::vector<std::int32_t> order;                                 // HIP numbers in file order
  std::unordered_set<std::int32_t> seen;
  const auto credited = [](const Tstarlabel& l, std::initializer_list<int> refs) {
    return std::any_of(refs.begin(), refs.end(), [&](int r) {
      return std::find(l.references.begin(), l.references.end(), r) != l.references.end();
    });
  };
  for (const Tstarlabel& l : rows) {
    if (l.text.empty() || l.text.find('@') != std::string::npos) continue;
    if (credited(l, {starnameref_iaucatalogue, starnameref_iaunaming})) iau.emplace(l.hip, l.text);
    if (credited(l, {starnameref_kunitzschsmart})) dictionary.emplace(l.hip, l.text);
    if (seen.insert(l.hip).second) order.push_back(l.hip);
  }
  std::unordered_set<std::string> given;
  for (const auto& [hip, name] : iau) given.insert(name);
  for (const std::int32_t hip : order) {
    if (const auto it = iau.find(hip); it != iau.end())
      out.names.push_back({hip, it->second, true, {}});
    else if (const auto d = dictionary.find(hip); d != dictionary.end() && given.insert(d->second).second)
      out.names.push_back({hip, d->second, false, {}});
  }
  return out;
}

Tstarnames italianstarnames(Tstarnames names, const std::vector<const Ttranslations*>& catalogues) {
  std::unordered_set<std::string> given;
  for (const Tstarname& n : names.names) given.insert(n.name);
  for (Tstarname& n : names.names) {
    const std::string italian = translatedname(catalogues, n.name);
    if (!italian.empty() && given.insert(italian).second) n.italian = italian;
  }
  return names;
}

std::vector<std::string> italiannames(const std::vector<std::string>& names,
                                      const std::vector<const Ttranslations*>& catalogues,
                                      const std::unordered_set<std::string>& allnames) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    const std::string italian = translatedname(catalogues, n);
    const bool own = std::find(names.begin(), names.end(), italian) != names.end();
    if (italian.empty() || std::find(out.begin(), out.end(), italian) != out.end() ||
        (!own && allnames.count(italian) > 0))
      continue;
    out.push_back(italian);
  }
  for (const std::string& n : names)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

int keepsharednames(std::vector<Tnamedobject>& objects) {
  std::map<std::string, std::vector<std::size_t>> holders;  // name -> objects, in list order
  for (std::size_t i = 0; i < objects.size(); ++i)
    for (const std::string& n : objects[i].names) {
      auto& list = holders[n];
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  int shared = 0;
  for (const auto& [name, list] : holders) {
    if (list.size() < 2) continue;
    ++shared;
    std::size_t keeper = list.front();
    for (const std::size_t i : list)
      if (objects[i].magnitude < objects[keeper].magnitude) keeper = i;
    for (const std::size_t i : list)
      if (i != keeper) std::erase(objects[i].names, name);
  }
  return shared;
}

int buildsky(const Tsourcefolders& sources, const Tbuildoptions& options, Tbuiltsky& out, std::string& error) {
  out = Tbuiltsky{};
  if (checksourcefiles(sources, error) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  Tnamecatalogues italian;
  for (int c = 0; c < 2; ++c)
    if (readtranslations(sources.sky + namecataloguefiles[c], italian.files[c], error) != 0) return -1;
  if (buildstars(sources, options, italian, out, error) != 0) return -1;
  const auto middle = std::chrono::steady_clock::now();
  say(options, "stars built: " + std::to_string(out.stars.size()) + " in " +
                   std::to_string(std::chrono::duration<double>(middle - start).count()) + " s");
  if (builddeepsky(sources, options, italian, out, error) != 0) return -1;
  say(options, "deep sky built: " + std::to_string(out.deepsky.size()) + " in " +
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - middle).count()) + " s");
  return 0;
}
