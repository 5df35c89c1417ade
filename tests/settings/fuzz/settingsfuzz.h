// Fuzz bodies of the settings readers: the configuration block (file and situation settings) and the site
// file. Each returns the broken invariant as a text, empty when all hold; the libFuzzer targets stop on a
// text and the replay tests name the input.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "settings/configuration.h"
#include "settings/sites.h"

namespace settingsfuzz {

// Any bytes as a settings block: every checked word stays in its range, the block read is whole words, and
// what was read writes back and reads again unchanged.
inline std::string configuration(const std::uint8_t* data, std::size_t size) {
  resetconfiguration();
  const Tconfigread read = decodeconfiguration(data, size);
  if (read.wordsread != static_cast<int>(std::min<std::size_t>(size / 4, configwordcount)))
    return "words read: " + std::to_string(read.wordsread);
  for (const Tconfigentry& e : config_table) {
    double v = 0;
    switch (e.kind) {
      case Tconfigkind::int32: v = *static_cast<std::int32_t*>(e.pointer); break;
      case Tconfigkind::float32: v = *static_cast<float*>(e.pointer); break;
      case Tconfigkind::doublelow: v = *static_cast<double*>(e.pointer); break;
      default: continue;
    }
    if (!std::isfinite(v) && e.kind != Tconfigkind::int32) return std::string(e.name) + " is not finite";
    if (e.ranged && (v < e.low || v > e.high)) return std::string(e.name) + " out of range";
  }
  const std::vector<std::uint8_t> image = encodeconfiguration();
  if (image.size() != configfilebytes) return "image size " + std::to_string(image.size());
  const Tconfigread again = decodeconfiguration(image.data(), image.size());
  if (!again.rejected.empty()) return "a word written is refused on reading";
  if (encodeconfiguration() != image) return "the words changed on reading them back";
  resetconfiguration();
  return {};
}

// Any bytes as a site file: every kept site is whole and valid, no more sites than the bytes can hold,
// damage is reported, and the kept sites write and read back unchanged.
inline std::string sites(const std::uint8_t* data, std::size_t size) {
  const Tsitesread r = parsesites(data, size);
  if (r.sites.size() > size / 29) return "more sites than the bytes hold";
  if (r.damaged != !r.report.empty()) return "damage without report or report without damage";
  for (const Tsite& s : r.sites) {
    if (s.name.size() > sitenamemax || std::memchr(s.name.data(), 0, s.name.size())) return "bad name";
    if (!std::isfinite(s.latitude) || !std::isfinite(s.longitude) || !std::isfinite(s.height)) return "not finite";
    if (s.body < 0 || s.body > 33 || s.absolute > 1) return "bad body or flag";
  }
  std::vector<Tsite> list{userdefinedsite()};
  list.insert(list.end(), r.sites.begin(), r.sites.end());
  const std::vector<std::uint8_t> bytes = encodesites(list);
  const Tsitesread back = parsesites(bytes.data(), bytes.size());
  if (back.damaged || back.sites != r.sites) return "the kept sites do not read back: " + back.report;
  return {};
}

}  // namespace settingsfuzz
