// The constellation files of the data folder.
#include "datagen/skydata/constellations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"
#include "core/base/vecmath.h"
#include "datagen/sky/skywriter.h"
#include "datagen/skydata/textfiles.h"

namespace {

// Turns three text sources into the binary constellation tables, working through the star records
// of a built sky. The readers parse figures, boundaries and labels into lists, clearing the output
// list first and stopping with a sentence at the first bad entry. Figure stars are named by
// Hipparcos number in the source but written by SAO number, so Tresolver maps both kinds of number
// to record indices. completefiguresao changes the sky to fill missing SAO numbers and has to run
// before writeconstellationfiles, which only reads the sky. The writer builds its tables in memory
// before it writes the first file.
constexpr double kDegree = std::numbers::pi / 180.0;
// One hour of right ascension is 15 degrees.
constexpr double kHour = std::numbers::pi / 12.0;

// White-space separated tokens of a whole text file.
bool readtokens(const std::string& path, std::vector<std::string>& tokens) {
  std::vector<std::uint8_t> bytes;
  if (!readwholefile(path, bytes)) return false;
  tokens.clear();
  std::string token;
  for (std::uint8_t b : bytes) {
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') {
      // The clear is needed because a moved-from string is valid but has unspecified contents;
      // runs of white space add no empty tokens.
      if (!token.empty()) tokens.push_back(std::move(token)), token.clear();
    } else {
      token.push_back(static_cast<char>(b));
    }
  }
  // The last token has no separator after it when the file ends without a newline.
  if (!token.empty()) tokens.push_back(std::move(token));
  return true;
}

// The unit scene direction of a J2000 right ascension and declination (radians).
T3dvector unitdirection(double ra, double dec) { return polar_d(1, ra, dec); }

// Constellation (0..87) of a J2000 direction by the program's own boundary table.
int constellationofdirection(const T3dvector& d) {
  // The table lookup counts from 1, while indices here count from 0.
  return constellationof(T3fvector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z))) - 1;
}

// Records of a built sky by Hipparcos and by SAO number, as the index files resolve them: the lowest rank,
// the first record on equal ranks.
struct Tresolver {
  // Values are indices into sky.starkeys, so the maps are a snapshot: numbers given to a record
  // later are not found until a new Tresolver is built.
  std::unordered_map<std::int32_t, int> byhip, bysao;
  explicit Tresolver(const Tbuiltsky& sky) {
    const auto keep = [&](std::unordered_map<std::int32_t, int>& map, std::int32_t number, int i) {
      // Zero or negative means the record has no such number; without this test all those records
      // would compete for one entry.
      if (number <= 0) return;
      auto [it, inserted] = map.try_emplace(number, i);
      // The strict comparison keeps the earlier record on equal ranks: with ranks 2, 1, 1 at
      // indices 4, 7, 9 the entry goes from 4 to 7 and stays there.
      if (!inserted && sky.starkeys[static_cast<std::size_t>(i)].rank < sky.starkeys[static_cast<std::size_t>(it->second)].rank)
        it->second = i;
    };
    for (std::size_t i = 0; i < sky.starkeys.size(); ++i) {
      keep(byhip, sky.starkeys[i].hip, static_cast<int>(i));
      keep(bysao, sky.starkeys[i].sao, static_cast<int>(i));
    }
  }
  static int find(const std::unordered_map<std::int32_t, int>& map, std::int32_t number) {
    const auto it = map.find(number);
    return it == map.end() ? -1 : it->second;
  }
};

// SAO numbers of close doubles that the SAO catalogue lists as one star and the cross-identifications give
// to neither component.
struct Tsystemsao {
  std::int32_t hip, sao;
};
constexpr Tsystemsao systemsao[] = {{9487, 110291}, {61941, 138917}, {71683, 252838}};

}  // namespace

int labelconstellation(std::string_view abbreviation) {
  // Both parts of Serpens count as one constellation, so their two labels share an index.
  if (abbreviation == "SCp" || abbreviation == "SCd") return constellationindex("Ser");
  return constellationindex(abbreviation);
}

int readfigures(const std::string& path, std::vector<Tfiguresource>& out, std::string& error) {
  std::vector<std::string> t;
  if (!readtokens(path, t)) return error = path + ": missing or unreadable", -1;
  out.clear();
  for (std::size_t i = 0; i < t.size();) {
    Tfiguresource f;
    f.constellation = constellationindex(t[i]);
    if (f.constellation < 0) return error = path + ": unknown constellation " + t[i], -1;
    long long n = 0;
    // The order of the tests matters: once i + 1 is known to be in range, t.size() - i - 2 cannot
    // wrap below zero. Comparing n with half the tokens left also avoids doubling an unchecked n.
    // With 9 tokens and i = 0, 7 are left, so n may be at most 3.
    if (i + 1 >= t.size() || !parseint(t[i + 1], n) || n < 1 || static_cast<std::size_t>(n) > (t.size() - i - 2) / 2)
      return error = path + ": bad segment count for " + t[i], -1;
    for (long long k = 0; k < n; ++k) {
      long long a = 0, b = 0;
      const std::size_t p = i + 2 + 2 * static_cast<std::size_t>(k);
      if (!parseint(t[p], a) || !parseint(t[p + 1], b) || a < 1 || b < 1 || a > 999999 || b > 999999)
        return error = path + ": bad Hipparcos number in " + t[i], -1;
      f.segments.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)});
    }
    // Steps over the abbreviation, the count and the 2n numbers to the next figure.
    i += 2 + 2 * static_cast<std::size_t>(n);
    out.push_back(std::move(f));
  }
  if (out.empty()) return error = path + ": no figure", -1;
  return 0;
}

int readboundaries(const std::string& path, std::vector<Tboundarysource>& out, std::string& error) {
  std::vector<std::string> t;
  if (!readtokens(path, t)) return error = path + ": missing or unreadable", -1;
  out.clear();
  // The boundary source names the parts of Serpens differently from the label source, so
  // labelconstellation does not cover them.
  const auto side = [](std::string a) {
    if (a == "SER1" || a == "SER2") a = "Ser";
    return constellationindex(a);
  };
  for (std::size_t i = 0; i < t.size();) {
    long long n = 0;
    // Two points are the least that make a segment. The count is checked against the tokens left
    // before the loop below indexes them.
    if (!parseint(t[i], n) || n < 2 || static_cast<std::size_t>(n) > (t.size() - i - 1) / 2)
      return error = path + ": bad point count at token " + std::to_string(i), -1;
    Tboundarysource b;
    for (long long k = 0; k < n; ++k) {
      double ra = 0, dec = 0;
      const std::size_t p = i + 1 + 2 * static_cast<std::size_t>(k);
      // 24 hours is accepted as well as 0; both give the same direction.
      if (!parsedouble(t[p], ra) || !parsedouble(t[p + 1], dec) || ra < 0 || ra > 24 || std::abs(dec) > 90)
        return error = path + ": bad point at token " + std::to_string(p), -1;
      b.points.push_back({ra * kHour, dec * kDegree});
    }
    // The first token after the points. With i = 0 and n = 3 the points fill tokens 1 to 6, p is 7
    // (the number 2), the names are tokens 8 and 9, and the next record starts at 10.
    std::size_t p = i + 1 + 2 * static_cast<std::size_t>(n);
    long long two = 0;
    if (p + 2 >= t.size() || !parseint(t[p], two) || two != 2)
      return error = path + ": record without its two constellations at token " + std::to_string(p), -1;
    // The sides are checked here, which also catches a stream that has slipped out of step, but
    // writeconstellationfiles does not write them.
    b.sides[0] = side(t[p + 1]);
    b.sides[1] = side(t[p + 2]);
    if (b.sides[0] < 0 || b.sides[1] < 0)
      return error = path + ": unknown constellation " + t[p + 1] + " or " + t[p + 2], -1;
    out.push_back(std::move(b));
    i = p + 3;
  }
  if (out.empty()) return error = path + ": no boundary", -1;
  return 0;
}

int readlabels(const std::string& path, std::vector<Tlabelsource>& out, std::string& error) {
  std::vector<std::string> lines;
  if (!readtextlines(path, lines)) return error = path + ": missing or unreadable", -1;
  out.clear();
  bool western = false;
  for (const std::string& line : lines) {
    // The first "C " line opens the section that is read and the second ends it; lines before the
    // first are skipped.
    if (line.rfind("C ", 0) == 0) {
      if (western) break;  // the next culture
      western = true;
      continue;
    }
    if (!western || trimmed(line).empty()) continue;
    long long hh = 0, mm = 0, ss = 0, dd = 0, dm = 0, ds = 0;
    // The length test comes first because the fields sit in fixed columns: 0-5 the time, 6 the
    // sign, 7-12 the angle, 13-15 the abbreviation.
    if (line.size() < 16 || !parseint(line.substr(0, 2), hh) || !parseint(line.substr(2, 2), mm) ||
        !parseint(line.substr(4, 2), ss) || (line[6] != '+' && line[6] != '-') || !parseint(line.substr(7, 2), dd) ||
        !parseint(line.substr(9, 2), dm) || !parseint(line.substr(11, 2), ds) || hh > 23 || mm > 59 || ss > 59 ||
        dd > 90 || dm > 59 || ds > 59)
      return error = path + ": bad label line \"" + line + "\"", -1;
    Tlabelsource l;
    // For example 063000 gives 6.5 hours, which is 97.5 degrees, stored in radians.
    l.rightascension = (static_cast<double>(hh) + static_cast<double>(mm) / 60 + static_cast<double>(ss) / 3600) * kHour;
    // The sign is taken from its own column and applied to the whole sum, so that -003000 gives
    // -0.5 degree; a parsed degree field of 0 could not carry it.
    l.declination = (line[6] == '-' ? -1 : 1) *
                    (static_cast<double>(dd) + static_cast<double>(dm) / 60 + static_cast<double>(ds) / 3600) * kDegree;
    l.constellation = labelconstellation(line.substr(13, 3));
    if (l.constellation < 0) return error = path + ": unknown constellation in \"" + line + "\"", -1;
    out.push_back(l);
  }
  if (out.empty()) return error = path + ": no western label", -1;
  return 0;
}

std::vector<std::int32_t> figurestars(const std::vector<Tfiguresource>& figures) {
  std::vector<std::int32_t> hip;
  for (const Tfiguresource& f : figures)
    for (const auto& s : f.segments) hip.insert(hip.end(), {s[0], s[1]});
  // std::unique drops only neighbouring repeats, so the sort must come first. A star shared by
  // several segments then appears once.
  std::sort(hip.begin(), hip.end());
  hip.erase(std::unique(hip.begin(), hip.end()), hip.end());
  return hip;
}

void completefiguresao(const std::vector<Tfiguresource>& figures, Tbuiltsky& sky, Tconstellationreport& report) {
  // Built before any number is added, so it does not know the numbers given below; `used` is the
  // set that is kept up to date.
  const Tresolver resolve(sky);
  std::unordered_set<std::int32_t> used;
  for (const Tstarkeys& k : sky.starkeys)
    if (k.sao > 0) used.insert(k.sao);
  for (std::int32_t hip : figurestars(figures)) {
    const int i = Tresolver::find(resolve.byhip, hip);
    // Stars missing from the sky are passed over here; writeconstellationfiles reports their
    // segments.
    if (i < 0 || sky.starkeys[static_cast<std::size_t>(i)].sao > 0) continue;
    std::int32_t sao = 0;
    // Another component of the same Hipparcos number whose SAO number leads to that component.
    for (std::size_t j = 0; j < sky.starkeys.size() && sao == 0; ++j) {
      const Tstarkeys& k = sky.starkeys[j];
      // The lookup must return j itself, otherwise the number belongs to a record of better or
      // equal rank elsewhere and would draw the segment there.
      if (k.hip == hip && k.sao > 0 && Tresolver::find(resolve.bysao, k.sao) == static_cast<int>(j)) sao = k.sao;
    }
    // The primary record is left unchanged: giving it the same number would make two records
    // compete for one SAO entry. The writer searches the components again for itself.
    if (sao != 0) {
      // The number leads to the component that carries it: the segment ends there, arcseconds away.
      ++report.saofromcomponent;
      continue;
    }
    for (const Tsystemsao& s : systemsao)
      if (s.hip == hip && !used.contains(s.sao)) sao = s.sao;
    if (sao == 0) continue;
    // The same index serves sky.stars and sky.starkeys, so both entries have to change together.
    Tstarrecord& r = sky.stars[static_cast<std::size_t>(i)];
    // The mask bit marks the field as present and has to be set along with the value.
    r.mask |= 1u << star_sao;
    r.sao = sao;
    // The writer resolves numbers from starkeys alone; without this line its new Tresolver would
    // not find the number and the segments of this star would be left out.
    sky.starkeys[static_cast<std::size_t>(i)].sao = sao;
    used.insert(sao);
    ++sky.report.sao;
    ++report.saofromsystem;
  }
}

std::array<double, 2> labelpoint(const Tlabelsource& anchor, double margin, bool& moved) {
  moved = false;
  // Inside, with every point at `margin` in eight directions inside as well.
  const auto wellinside = [&](double ra, double dec) {
    const T3dvector p = unitdirection(ra, dec);
    if (constellationofdirection(p) != anchor.constellation) return false;
    // A unit vector along increasing right ascension, at right angles to p. It depends on the
    // right ascension alone, so it stays defined at the poles.
    const T3dvector east(-std::sin(ra), 0, std::cos(ra));
    // Completes the axes across p. Its sign does not matter to the test, as the eight angles lie
    // symmetrically about east.
    const T3dvector north = p % east;
    for (int k = 0; k < 8; ++k) {
      const double a = k * std::numbers::pi / 4;
      // A point exactly `margin` radians from p along a great circle; the cosine and sine weights
      // keep it at unit length.
      const T3dvector q = p * std::cos(margin) + (east * std::cos(a) + north * std::sin(a)) * std::sin(margin);
      if (constellationofdirection(q) != anchor.constellation) return false;
    }
    return true;
  };
  if (wellinside(anchor.rightascension, anchor.declination)) return {anchor.rightascension, anchor.declination};
  const T3dvector p = unitdirection(anchor.rightascension, anchor.declination);
  const T3dvector east(-std::sin(anchor.rightascension), 0, std::cos(anchor.rightascension));
  const T3dvector north = p % east;
  // Rings grow outwards, so the first hit is the nearest to within the ring spacing; on one ring
  // the first angle wins.
  for (int ring = 1; ring <= 40; ++ring) {
    const double r = ring * 0.25 * kDegree;
    // Steps grow with the radius, which keeps neighbouring points about 0.2 degree apart on each
    // ring: ring 4 has a radius of 1 degree and 32 points.
    const int steps = 8 * ring;
    for (int k = 0; k < steps; ++k) {
      const double a = 2 * std::numbers::pi * k / steps;
      const T3dvector q = p * std::cos(r) + (east * std::cos(a) + north * std::sin(a)) * std::sin(r);
      // atan2 gives -pi to pi; adding a full turn before fmod brings this to 0 up to 2 pi, so
      // -pi/2 becomes 3 pi/2.
      const double ra = std::fmod(std::atan2(q.z, q.x) + 2 * std::numbers::pi, 2 * std::numbers::pi);
      const double dec = std::atan2(q.y, std::hypot(q.x, q.z));
      if (wellinside(ra, dec)) {
        moved = true;
        return {ra, dec};
      }
    }
  }
  return {anchor.rightascension, anchor.declination};
}

int writeconstellationfiles(const std::string& folder, const std::vector<Tfiguresource>& figures,
                            const std::vector<Tboundarysource>& boundaries, const std::vector<Tlabelsource>& labels,
                            const Tbuiltsky& sky, Tconstellationreport& report, std::string& error) {
  // Figures: SAO pairs whose numbers lead back to the intended stars.
  const Tresolver resolve(sky);
  // Four bytes are held for the count, which is known only after the segments have been sorted
  // out; the other two tables start the same way.
  std::vector<std::uint8_t> lines(4);
  std::int32_t segments = 0;
  report.figures = static_cast<int>(figures.size());
  for (const Tfiguresource& f : figures) {
    for (const auto& s : f.segments) {
      std::int32_t sao[2] = {};
      std::string why;
      for (int e = 0; e < 2; ++e) {
        const int i = Tresolver::find(resolve.byhip, s[static_cast<std::size_t>(e)]);
        if (i < 0) {
          why = "HIP " + std::to_string(s[static_cast<std::size_t>(e)]) + " is not in the star data";
          break;
        }
        // The star's own number, else one of another component of the same Hipparcos number.
        std::int32_t n = sky.starkeys[static_cast<std::size_t>(i)].sao;
        // Runs only while no number has been found, so the star's own number takes precedence.
        for (std::size_t j = 0; n <= 0 && j < sky.starkeys.size(); ++j)
          if (sky.starkeys[j].hip == s[static_cast<std::size_t>(e)] && sky.starkeys[j].sao > 0) n = sky.starkeys[j].sao;
        const int back = n > 0 ? Tresolver::find(resolve.bysao, n) : -1;
        // Compares Hipparcos numbers rather than indices, so a number that leads to another
        // component of the same star is accepted.
        if (back < 0 || sky.starkeys[static_cast<std::size_t>(back)].hip != s[static_cast<std::size_t>(e)]) {
          why = "HIP " + std::to_string(s[static_cast<std::size_t>(e)]) + " has no SAO number of its own";
          break;
        }
        sao[e] = n;
      }
      if (!why.empty()) {
        // A segment that cannot be resolved costs only itself: the warning is kept and the
        // function can still return 0.
        report.warnings.push_back(std::string(uistring(ui::constellationabbreviations + f.constellation)) + " segment " + std::to_string(s[0]) +
                                  "-" + std::to_string(s[1]) + " left out: " + why);
        continue;
      }
      // Both ends are appended together, after both have been resolved, so the table never holds
      // half a pair.
      appendi32le(lines, sao[0]);
      appendi32le(lines, sao[1]);
      ++segments;
    }
  }
  // Counts the segments written, not those read, so the count matches the bytes that follow.
  storei32le(lines.data(), segments);
  report.segments = segments;

  // Labels: the anchors, moved inside their constellation where needed; the depth-0 sector of the point.
  const std::vector<Tsectorheader> mesh = buildsectormesh();
  std::vector<std::uint8_t> names(4);
  for (const Tlabelsource& l : labels) {
    bool moved = false;
    // The point is asked to lie half a degree inside; labelpoint falls back to the anchor when its
    // search finds none.
    const auto [ra, dec] = labelpoint(l, 0.5 * kDegree, moved);
    if (moved) ++report.labelsmoved;
    const T3dvector d = unitdirection(ra, dec);
    appendf32le(names, static_cast<float>(d.x));
    appendf32le(names, static_cast<float>(d.y));
    appendf32le(names, static_cast<float>(d.z));
    // The sector is found from the final point, since a moved label may have crossed into another
    // sector. Depth 0 has 20 faces.
    appendi32le(names, findsector(mesh, d, 0));
    appendi32le(names, l.constellation);
  }
  storei32le(names.data(), static_cast<std::int32_t>(labels.size()));
  report.labels = static_cast<int>(labels.size());

  // Boundaries: the segments between neighbouring points of each line.
  std::vector<std::uint8_t> bounds(4);
  std::int32_t boundcount = 0;
  for (const Tboundarysource& b : boundaries) {
    // A line of n points gives at most n - 1 segments; separate lines are not joined.
    for (std::size_t k = 1; k < b.points.size(); ++k) {
      const T3dvector a = unitdirection(b.points[k - 1][0], b.points[k - 1][1]);
      const T3dvector c = unitdirection(b.points[k][0], b.points[k][1]);
      // For such short distances the chord between unit vectors equals the angle in radians, and
      // 1e-6 radian is about 0.2 arcsecond.
      if (std::sqrt(norm2(a - c)) < 1e-6) continue;  // points repeated to the source's rounding (0.2")
      for (const T3dvector& v : {a, c}) {
        appendf64le(bounds, v.x);
        appendf64le(bounds, v.y);
        appendf64le(bounds, v.z);
      }
      ++boundcount;
    }
  }
  storei32le(bounds.data(), boundcount);
  report.boundarysegments = boundcount;

  // Pointers keep the list from copying the tables. Writing stops at the first failure, and files
  // already written by then stay in place.
  for (const auto& [name, bytes] : {std::pair<const char*, const std::vector<std::uint8_t>*>{"conlines.tab", &lines},
                                    {"connames.tab", &names},
                                    {"bounds.dat", &bounds}})
    if (!writewholefile(folder + name, *bytes)) return error = folder + name + ": write failed", -1;
  return 0;
}
