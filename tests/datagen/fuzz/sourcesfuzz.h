// Body of the fuzz target of the generators' source readers, shared by the libFuzzer executable and the replay
// test of the ordinary suite. The first byte chooses the reader, the rest is the file it reads (written into a
// private folder, tests/fuzzfolder.h): the zone catalogues, the gzip deep-sky stream (and its decompressed
// form), the deep-sky names, the star companions (cross-identifications, designations, proper names, proper
// motions, parallax errors, variables, doubles, the reference star list), the constellation figures, boundaries
// and label anchors, the JSON element lists and the TASS series files. Whatever the bytes, a reader returns
// rows or an error; the rows it returns hold what its header promises. Invariants use FUZZCHECK.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "datagen/minorbodies/json.h"
#include "datagen/satsat/tassfiles.h"
#include "datagen/skydata/constellations.h"
#include "datagen/skydata/deepskysources.h"
#include "datagen/skydata/starcatalogue.h"
#include "datagen/skydata/textfiles.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"

namespace sourcesfuzz {

inline constexpr int kinds = 16;
inline constexpr double pi = std::numbers::pi;

inline bool onsphere(double rightascension, double declination) {
  return rightascension >= 0 && rightascension <= 2 * pi && std::fabs(declination) <= pi / 2 + 1e-12;
}

inline void deepskyrows(const std::vector<Tcatalogueobject>& objects) {
  for (const Tcatalogueobject& o : objects) FUZZCHECK(std::isfinite(o.rightascension) && std::isfinite(o.declination));
}

// Every value of a JSON document through the generator's accessors (depth-bounded by the parser).
inline void walkjson(const nlohmann::json& value, int depth) {
  const double number = jsonnumber(value);
  FUZZCHECK(std::isnan(number) || value.is_number() || value.is_string());
  const std::string text = jsontext(value);
  FUZZCHECK(text.empty() || value.is_string());
  if (depth > 64) return;
  if (value.is_array() || value.is_object())
    for (const auto& item : value) walkjson(item, depth + 1);
}

inline void sources(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  if (size == 0) return;
  const int kind = data[0] % kinds;
  const std::string path = fuzzfolder::write("sources/input", data + 1, size - 1);
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  std::string error;
  int skipped = 0;
  switch (kind) {
    case 0: {
      Tcataloguefile file;
      if (decodecataloguefile(bytes, file, error) == 0)
        for (const Tcataloguestar& s : file.stars) {
          FUZZCHECK(onsphere(s.rightascension, s.declination));
          FUZZCHECK(std::isfinite(s.vmagnitude) && std::isfinite(s.pmra) && std::isfinite(s.pmdec));
        }
      else
        FUZZCHECK(!error.empty());
      break;
    }
    case 1: {
      std::vector<Tcatalogueobject> objects;
      if (readdeepskycatalogue(path, objects, error) == 0) deepskyrows(objects);
      else FUZZCHECK(!error.empty());
      objects.clear();
      if (decodedeepskycatalogue(bytes, objects, error) == 0) deepskyrows(objects);
      break;
    }
    case 2:
      for (const Tdeepskyname& n : readdeepskynames(path, &skipped)) FUZZCHECK(!n.id.empty() || !n.name.empty());
      break;
    case 3:
      for (const Tcrossid& c : readcrossids(path, &skipped)) FUZZCHECK(c.hip > 0);
      break;
    case 4:
    case 5:
      for (const Tstarlabel& l : kind == 4 ? readdesignations(path, &skipped) : readpropernames(path, &skipped))
        FUZZCHECK(l.text.find('\0') == std::string::npos);
      break;
    case 6:
      for (const auto& [hip, m] : readpropermotions(path, &skipped)) FUZZCHECK(std::isfinite(m.pmra) && std::isfinite(m.pmdec));
      break;
    case 7:
      for (const auto& [hip, e] : readparallaxerrors(path, &skipped)) FUZZCHECK(std::isfinite(e));
      break;
    case 8:
      for (const Tgcvsvariable& v : readvariables(path, &skipped)) FUZZCHECK(v.hip > 0 && v.flag >= 0 && v.flag <= 2);
      break;
    case 9:
      for (const Twdsdouble& d : readdoubles(path, &skipped))
        FUZZCHECK(d.hip > 0 && std::isfinite(d.positionangle) && std::isfinite(d.separation));
      break;
    case 10:
      for (const Treferencestar& s : readreferencestars(path, &skipped)) {
        FUZZCHECK(onsphere(s.rightascension, s.declination));
        FUZZCHECK(std::isfinite(s.vmagnitude) && std::isfinite(s.pmra) && std::isfinite(s.pmdec));
      }
      break;
    case 11: {
      std::vector<Tfiguresource> figures;
      if (readfigures(path, figures, error) == 0)
        for (const Tfiguresource& f : figures) {
          FUZZCHECK(f.constellation >= 0 && f.constellation < 88);
          for (const auto& segment : f.segments) FUZZCHECK(segment[0] >= 1 && segment[1] >= 1);
        }
      break;
    }
    case 12: {
      std::vector<Tboundarysource> boundaries;
      if (readboundaries(path, boundaries, error) == 0)
        for (const Tboundarysource& b : boundaries) {
          for (int side : b.sides) FUZZCHECK(side >= 0 && side < 88);
          for (const auto& p : b.points) FUZZCHECK(std::isfinite(p[0]) && std::isfinite(p[1]));
        }
      break;
    }
    case 13: {
      std::vector<Tlabelsource> labels;
      if (readlabels(path, labels, error) == 0)
        for (const Tlabelsource& l : labels) {
          FUZZCHECK(l.constellation >= 0 && l.constellation < 88);
          FUZZCHECK(std::isfinite(l.rightascension) && std::isfinite(l.declination));
        }
      break;
    }
    case 14: {
      nlohmann::json json;
      const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
      if (parsejson(text, json, error)) walkjson(json, 0);
      else FUZZCHECK(!error.empty());
      break;
    }
    default: {
      if (size < 3) return;
      const int sat = 1 + data[1] % 8, element = 1 + data[2] % 4;
      char name[32];
      std::snprintf(name, sizeof name, "tass/S%02d_%02d.dat", sat, element);
      fuzzfolder::write(name, data + 3, size - 3);
      tass::Telement out;
      if (tass::readelement(fuzzfolder::path("tass/x").substr(0, fuzzfolder::path("tass/x").size() - 2), sat, element,
                            out, error)) {
        FUZZCHECK(out.critical >= 0 && static_cast<std::size_t>(out.critical) <= out.terms.size());
        for (const tass::Tterm& t : out.terms) {
          FUZZCHECK(std::isfinite(t.amplitude) && std::isfinite(t.phase) && std::isfinite(t.frequency));
          for (std::int32_t m : t.multipliers) FUZZCHECK(m >= -1000 && m <= 1000);
        }
      } else {
        FUZZCHECK(!error.empty());
      }
    }
  }
  FUZZCHECK(skipped >= 0);
}

}  // namespace sourcesfuzz
