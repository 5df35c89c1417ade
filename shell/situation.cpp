// Situation files (see shell/situation.h).
#include "shell/situation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "annotations/horizonfile.h"
#include "annotations/textlabels.h"
#include "annotations/tracks.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/layers/fovframes.h"
#include "chart/layers/skysurfaces.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/bytes.h"
#include "core/base/calendar.h"
#include "core/base/cbuffer.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "raster/imagefiles.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "widgets/windowservices.h"
#include "shell/skyview.h"
#include "shell/startup.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"
#include "sky/visibility.h"

Tsituationstate situationstate;

namespace {


constexpr std::size_t labelfixedbytes = 12 + 4 + 4 + 60;
constexpr std::uint32_t allblocks = 0xFFFFFFFFu;

// ---- Reading helpers -------------------------------------------------------------------------------------------

// Skips a text ending in NUL (no length limit but the bytes left).
bool skiptext(Tbytereader& r) {
  std::string ignored;
  return r.text(ignored);
}
// A count of records of at least `minbytes` each that the bytes left can hold.
bool readcount(Tbytereader& r, std::int32_t& n, std::size_t minbytes) {
  n = r.i32();
  if (r.bad || n < 0) return r.bad = true, false;
  if (minbytes > 0 && static_cast<std::uint64_t>(n) * minbytes > r.remaining()) return r.bad = true, false;
  return true;
}
// Copies the bytes read since `from` into `out`.
void keep(const Tbytereader& r, std::size_t from, std::vector<std::uint8_t>& out) {
  out.assign(r.data + from, r.data + r.at);
}

Tsystemtime readsystemtime(Tbytereader& r) {
  Tsystemtime t;
  t.wYear = r.u16();
  t.wMonth = r.u16();
  t.wDayOfWeek = r.u16();
  t.wDay = r.u16();
  t.wHour = r.u16();
  t.wMinute = r.u16();
  t.wSecond = r.u16();
  t.wMilliseconds = r.u16();
  return t;
}
void writesystemtime(std::vector<std::uint8_t>& out, const Tsystemtime& t) {
  for (std::uint16_t v : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
    appendu16le(out, v);
}

bool finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Whether the rows of a 3 x 3 matrix are orthonormal: a rotation, or one mirrored as a mirrored chart's view is.
// A matrix of zeros, or one that would stretch the sky, is none.
bool orthonormal(const double* m) {
  constexpr double tolerance = 1e-3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double dot = m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1] + m[3 * i + 2] * m[3 * j + 2];
      if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= tolerance)) return false;
    }
  return true;
}

bool readview(Tbytereader& r, int version, Tsituationview& v) {
  v.utc = readsystemtime(r);
  v.tt = readsystemtime(r);
  v.local = readsystemtime(r);
  v.dst = r.i32();
  v.jd = r.f64();
  v.days = r.f64();
  v.centuries = r.f64();
  v.zoomstep = r.i32();
  if (r.bad || v.zoomstep < 0 || v.zoomstep > zoommaxstep) return false;
  if (!r.text(v.sitename, situationsitenamemax)) return false;
  v.latitude = r.f64();
  v.longitude = r.f64();
  v.height = r.f64();
  const std::int32_t body = r.i32();
  const std::int32_t absolute = r.i32();
  if (version >= 6) {
    if (body < 0 || body >= situationbodycount) return false;
    v.body = body;
    v.absolute = absolute != 0 ? 1 : 0;
  } else {
    v.body = 3;  // older files know only the Earth
    v.absolute = 0;
  }
  if (version < 4) {
    for (int i = 0; i < 2; ++i) {
      std::int32_t n = 0;
      if (!readcount(r, n, 1) || !r.skip(static_cast<std::size_t>(n))) return false;
    }
  }
  if (version >= 3)
    for (double& c : v.camera) c = r.f64();
  for (double& a : v.axes) a = r.f64();
  for (double& a : v.j2000) a = r.f64();
  for (double& a : v.equator) a = r.f64();
  for (double& a : v.horizon) a = r.f64();
  if (r.bad) return false;
  const double scalars[] = {v.jd, v.days, v.centuries, v.latitude, v.longitude, v.height};
  // The view's axes turn the sky onto the screen: they must be a rotation (the other frames are worked out
  // again after the load).
  return finite(scalars, 6) && finite(v.camera, 3) && finite(v.axes, 9) && finite(v.j2000, 9) &&
         finite(v.equator, 9) && finite(v.horizon, 9) && orthonormal(v.axes);
}

void writeview(std::vector<std::uint8_t>& out, const Tsituationview& v) {
  writesystemtime(out, v.utc);
  writesystemtime(out, v.tt);
  writesystemtime(out, v.local);
  appendi32le(out, v.dst);
  appendf64le(out, v.jd);
  appendf64le(out, v.days);
  appendf64le(out, v.centuries);
  appendi32le(out, v.zoomstep);
  appendbytes(out, v.sitename.c_str(), v.sitename.size() + 1);
  appendf64le(out, v.latitude);
  appendf64le(out, v.longitude);
  appendf64le(out, v.height);
  appendi32le(out, v.body);
  appendi32le(out, v.absolute);
  for (double c : v.camera) appendf64le(out, c);
  for (double a : v.axes) appendf64le(out, a);
  for (double a : v.j2000) appendf64le(out, a);
  for (double a : v.equator) appendf64le(out, a);
  for (double a : v.horizon) appendf64le(out, a);
}

bool readlock(Tbytereader& r, Tsituationlock& lock) {
  lock = Tsituationlock{};
  lock.kind = r.i32();
  if (r.bad) return false;
  if (lock.kind == -1) return true;
  if (lock.kind < 0 || lock.kind > 8) return false;
  if (lock.kind == 2) {
    lock.body = r.i32();
    return !r.bad && lock.body >= 0 && lock.body < situationbodycount;
  }
  std::int32_t n = 0;
  if (!readcount(r, n, 1)) return false;
  const std::uint8_t* p = r.take(static_cast<std::size_t>(n));
  if (!p) return false;
  lock.record.assign(p, p + n);
  // The record must be a copy its kind can have (kind 5 names nothing and is kept as it is).
  Object checked;
  return lock.kind == 5 || objectfromcopy(static_cast<Objectkind>(lock.kind), lock.record, checked).ok();
}

}  // namespace

// ---- Tags and blocks -------------------------------------------------------------------------------------------

int situationtagversion(const std::uint8_t* bytes, std::size_t size) {
  char tag[11] = {};
  for (std::size_t i = 0; i < 10 && i < size; ++i)
    tag[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[i])));
  if (std::memcmp(tag, "SITUAZIONE", 10) == 0) return 0;
  if (std::memcmp(tag, "SITUFILE", 8) != 0) return -2;
  for (int v = 1; v <= situationversionmax; ++v) {
    char want[24];
    std::snprintf(want, sizeof want, "SITUFILE%02d", v);
    if (std::memcmp(tag, want, 10) == 0) return v;
  }
  return -1;
}

bool situationblockpresent(int block, int version, std::uint32_t mask) {
  struct Trow {
    std::uint32_t bit;
    int minversion;
  };
  static constexpr Trow rows[] = {
      {sitblock_view, 0},      {sitblock_horizonpoints, 0}, {sitblock_settings, 1},  {sitblock_fields, 2},
      {sitblock_labels, 2},    {sitblock_tracks, 2},        {sitblock_view, 2},      {sitblock_panorama, 8},
      {sitblock_colours, 9},   {sitblock_asteroids, 11},    {sitblock_comets, 11},   {sitblock_asteroids, 11},
      {sitblock_comets, 11},   {sitblock_marks, 13},        {sitblock_settings, 0},
  };
  if (block < 1 || block > 15) return false;
  const Trow& row = rows[block - 1];
  return version >= row.minversion && (mask & row.bit) != 0;
}

Tsituationerror decodesituation(const std::uint8_t* bytes, std::size_t size, Tsituation& out) {
  const int version = size >= 8 ? situationtagversion(bytes, size) : -2;
  if (version == -1) return Tsituationerror::newerversion;
  if (version < 0 || size < 10) return Tsituationerror::nottag;
  Tsituation s;
  s.version = version;
  s.mask = allblocks;
  Tbytereader r(bytes, size);
  r.skip(10);
  if (version == 14) {
    s.partial = r.u8() != 0;
    if (s.partial) s.mask = r.u32();
    if (r.bad) return Tsituationerror::damaged;
  }
  const auto present = [&](int block) { return situationblockpresent(block, version, s.mask); };
  const auto damaged = [] { return Tsituationerror::damaged; };

  if (present(1) && !readview(r, version, s.view)) return damaged();
  if (present(2)) {
    if (!readcount(r, s.horizonpointcount, 8)) return damaged();
    // As many points as a horizon file may hold.
    if (s.horizonpointcount > horizonfilemaxpoints) return Tsituationerror::toolarge;
    const std::uint8_t* p = r.take(static_cast<std::size_t>(s.horizonpointcount) * 8);
    if (!p && s.horizonpointcount > 0) return damaged();
    if (p) s.horizonpoints.assign(p, p + static_cast<std::size_t>(s.horizonpointcount) * 8);
  }
  if (present(3)) {
    if (!r.text(s.animsteptext, situationtextmax) || !r.text(s.animwaittext, situationtextmax))
      return damaged();
  }
  if (present(4)) {
    const std::size_t from = r.at;
    // The frames' count counts the members of composites too; it is looked at before any frame is read (a count
    // the bytes cannot hold is damage, found by the list's reader).
    if (r.remaining() >= 4) {
      const std::int32_t n = loadi32le(r.data + r.at);
      if (n > situationfieldsmax && static_cast<std::uint64_t>(n) * (fieldfixedbytes + 1) <= r.remaining() - 4)
        return Tsituationerror::toolarge;
    }
    std::vector<Tfield> frames;
    if (!readfieldlist(r, frames)) return damaged();
    keep(r, from, s.fields);
  }
  if (present(5)) {
    const std::size_t from = r.at;
    std::int32_t n = 0;
    if (!readcount(r, n, labelfixedbytes + 1)) return damaged();
    for (std::int32_t i = 0; i < n; ++i)
      if (!r.skip(labelfixedbytes) || !skiptext(r)) return damaged();
    keep(r, from, s.labels);
  }
  if (present(6)) {
    const std::size_t from = r.at;
    std::int32_t n = 0;
    if (!readcount(r, n, 8)) return damaged();
    // Tracks are kept in the named form: older files get an empty name after each track, so the block is
    // written back in the form every later version reads.
    std::vector<std::uint8_t> named;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::size_t start = r.at;
      std::int32_t points = 0;
      if (!readcount(r, points, trackpointbytes)) return damaged();
      r.i32();  // label flags
      if (!r.skip(static_cast<std::size_t>(points) * trackpointbytes)) return damaged();
      if (version >= 5 && !skiptext(r)) return damaged();
      if (version < 5) {
        if (named.empty()) named.assign(r.data + from, r.data + start);
        named.insert(named.end(), r.data + start, r.data + r.at);
        named.push_back(0);
      }
    }
    if (version >= 5 || named.empty())
      keep(r, from, s.tracks);
    else
      s.tracks = std::move(named);
  }
  if (present(7) && !readlock(r, s.lock)) return damaged();
  if (present(8)) {
    const std::size_t from = r.at;
    const std::int32_t mode = r.i32();
    if (r.bad || mode < 0 || mode > 2) return damaged();
    if (mode == 1) {
      std::int32_t n = 0;
      if (!readcount(r, n, 1) || !r.skip(static_cast<std::size_t>(n))) return damaged();
    } else if (mode == 2) {
      std::string name;
      if (!r.text(name, 1023)) return damaged();
    }
    keep(r, from, s.panorama);
  }
  if (present(9)) {
    if (!readcount(r, s.colourcount, colourentrybytes)) return damaged();
    const std::uint8_t* p = r.take(static_cast<std::size_t>(s.colourcount) * colourentrybytes);
    if (p) s.colours.assign(p, p + static_cast<std::size_t>(s.colourcount) * colourentrybytes);
  }
  if (present(10) && !readcount(r, s.asteroidcount, 0)) return damaged();
  if (present(11) && !readcount(r, s.cometcount, 0)) return damaged();
  for (auto [block, count, records] : {std::tuple{12, s.asteroidcount, &s.asteroids},
                                       std::tuple{13, s.cometcount, &s.comets}}) {
    if (!present(block) || count == 0) continue;
    const std::uint64_t n = static_cast<std::uint64_t>(count) * minorbodyrecordbytes;
    if (n > r.remaining()) return damaged();
    const std::uint8_t* p = r.take(static_cast<std::size_t>(n));
    records->assign(p, p + n);
  }
  if (present(14)) {
    const std::size_t from = r.at;
    std::vector<TObjMark> marks;
    if (!decodeobjectmarks(r, marks)) return damaged();
    keep(r, from, s.marks);
  }
  if (present(15)) {
    // The settings run to the end of the file: whole words only, at most the table's.
    std::size_t n = r.remaining() / 4;
    if (n > static_cast<std::size_t>(configwordcount)) n = configwordcount;
    const std::uint8_t* p = r.take(n * 4);
    if (p) s.settings.assign(p, p + n * 4);
  }
  out = std::move(s);
  return Tsituationerror::none;
}

std::vector<std::uint8_t> encodesituation(const Tsituation& s) {
  std::vector<std::uint8_t> out;
  // Files are written in the forms 10..14 only: a situation read from an older file is written as version 10,
  // whose view block is the one writeview writes.
  const int version = std::clamp(s.version, 10, situationversionmax);
  char tag[24];
  std::snprintf(tag, sizeof tag, "SITUFILE%02d", version);
  appendbytes(out, tag, 10);
  const std::uint32_t mask = s.partial ? s.mask : allblocks;
  if (version == 14) {
    appendu8(out, s.partial ? 1 : 0);
    if (s.partial) appendu32le(out, s.mask);
  }
  const auto present = [&](int block) { return situationblockpresent(block, version, mask); };
  const auto counted = [&](const std::vector<std::uint8_t>& block) {
    if (block.empty())
      appendi32le(out, 0);
    else
      appendbytes(out, block.data(), block.size());
  };
  if (present(1)) writeview(out, s.view);
  if (present(2)) {
    appendi32le(out, s.horizonpointcount);
    appendbytes(out, s.horizonpoints.data(), s.horizonpoints.size());
  }
  if (present(3)) {
    appendbytes(out, s.animsteptext.c_str(), s.animsteptext.size() + 1);
    appendbytes(out, s.animwaittext.c_str(), s.animwaittext.size() + 1);
  }
  if (present(4)) counted(s.fields);
  if (present(5)) counted(s.labels);
  if (present(6)) counted(s.tracks);
  if (present(7)) {
    appendi32le(out, s.lock.kind);
    if (s.lock.kind == 2) {
      appendi32le(out, s.lock.body);
    } else if (s.lock.kind != -1) {
      appendi32le(out, static_cast<std::int32_t>(s.lock.record.size()));
      appendbytes(out, s.lock.record.data(), s.lock.record.size());
    }
  }
  if (present(8)) counted(s.panorama);
  if (present(9)) {
    appendi32le(out, s.colourcount);
    appendbytes(out, s.colours.data(), s.colours.size());
  }
  if (present(10)) appendi32le(out, s.asteroidcount);
  if (present(11)) appendi32le(out, s.cometcount);
  if (present(12)) appendbytes(out, s.asteroids.data(), s.asteroids.size());
  if (present(13)) appendbytes(out, s.comets.data(), s.comets.size());
  if (present(14)) counted(s.marks);
  if (present(15)) appendbytes(out, s.settings.data(), s.settings.size());
  return out;
}

// ---- The chart state -------------------------------------------------------------------------------------------

namespace {

void copymatrix(double* to, const T3x3matrix& m) { std::memcpy(to, m.m, sizeof m.m); }
void copymatrix(T3x3matrix& m, const double* from) { std::memcpy(m.m, from, sizeof m.m); }

void encodecolour(std::vector<std::uint8_t>& out, const Tcolourentry& e) {
  std::uint8_t bytes[colourentrybytes];
  encodecolourentry(e, bytes);
  appendbytes(out, bytes, sizeof bytes);
}

// The closing step of a load: an unset magnitude offset becomes the offset that keeps the limit where the
// field puts it (1/100 mag).
void settleoffsets() {
  const double field = zoomtable[zoomstep];
  if (star_mag_offset == magoffsetunset) {
    star_mag_offset = 0;
    if (!star_mag_daylight)
      star_mag_offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          std::int64_t{star_limit_mag} - static_cast<std::int64_t>(std::trunc(612.0 - 384.0 * std::log10(field))),
          -500, 500));
  }
  if (deepsky_mag_offset == magoffsetunset) {
    deepsky_mag_offset = 0;
    if (!deepsky_mag_option)
      deepsky_mag_offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          std::int64_t{deepsky_limit_mag} - static_cast<std::int64_t>(std::trunc(850.0 - 250.0 * std::log10(field))),
          -500, 500));
  }
  star_mag_offset = std::clamp(star_mag_offset, -500, 500);
  deepsky_mag_offset = std::clamp(deepsky_mag_offset, -500, 500);
}

// ---- The horizon panorama (block 8) -----------------------------------------------------------------------------

constexpr const char* panoramafile = "dati\\horizon.png";
constexpr const char* panoramaorigfile = "dati\\horizon.png.orig";
constexpr const char* panoramastartname = "dati\\horizon_start.png";

// A name of the block: a full path as the file chooser gave it, or a data-file name such as "dati\horizon.png".
bool readpanoramasource(const std::string& name, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (name.empty()) return false;
  if (name.front() == '/') {
    std::string error;
    return readwholefile(name, bytes, error, maxsituationbytes);
  }
  return readdatafilebytes(name.c_str(), bytes, maxsituationbytes);
}

// Only a readable PNG picture becomes the panorama: a situation file from elsewhere cannot have any other file
// of the user's copied into the panorama (and from there embedded into the next situation saved).
bool ispng(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8) return false;
  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (!stream) return false;
  Tcbuffer<std::uint8_t[]> pixels;
  int w = 0, h = 0;
  return readpng(stream, pixels, &w, &h, false) == 0 && w > 0 && h > 0;  // readpng closes the stream
}

bool writeuserpanorama(const char* name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = makepath(platform::userdatafolder(), name);
  platform::makefolders(wholefile::folderof(path) + "/");
  return replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }) == 0;
}

// The block as the writer stores it: 0 without the panorama; 1 with the picture's bytes; 2 with the name of
// the picture it was made from (quick situations and undo steps).
std::vector<std::uint8_t> panoramablock() {
  std::vector<std::uint8_t> out;
  if (!(horizon_options & horizon_panorama)) {
    appendi32le(out, 0);
    return out;
  }
  int mode = situation_quicksave ? 2 : 1;
  std::vector<std::uint8_t> picture;
  if (mode == 2 && horizonpanoramasource.empty()) {
    // No name known: the picture in use is kept aside, and the name of the start picture stands for it.
    std::error_code error;
    std::filesystem::remove(makepath(platform::userdatafolder(), panoramaorigfile), error);
    if (readdatafilebytes(panoramafile, picture, maxsituationbytes) && writeuserpanorama(panoramaorigfile, picture))
      horizonpanoramasource = panoramastartname;
    else
      mode = 1;
  }
  appendi32le(out, mode);
  if (mode == 1) {
    if (picture.empty()) readdatafilebytes(panoramafile, picture, maxsituationbytes);
    appendi32le(out, static_cast<std::int32_t>(picture.size()));
    appendbytes(out, picture.data(), picture.size());
  } else {
    const std::string name = platform::utf8tocp1252(horizonpanoramasource);
    appendbytes(out, reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1);
  }
  return out;
}

// The block read back (checked whole by decodesituation): the embedded picture or the named one becomes the
// user's panorama, and the chart loads it again. A picture that is not a readable PNG is left out.
void applypanoramablock(const std::vector<std::uint8_t>& block) {
  if (block.size() < 4) return;
  Tbytereader r(block.data(), block.size());
  const std::int32_t mode = r.i32();
  if (mode == 1) {
    const std::int32_t n = r.i32();
    const std::uint8_t* p = n > 0 ? r.take(static_cast<std::size_t>(n)) : nullptr;
    const std::vector<std::uint8_t> picture = p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
    if (ispng(picture)) writeuserpanorama(panoramafile, picture);
  } else if (mode == 2) {
    std::string name;
    r.text(name, 1023);
    const std::string source = platform::cp1252toutf8(name);
    std::vector<std::uint8_t> picture, inuse;
    const bool readable = readpanoramasource(source, picture);
    // The picture in use itself (an undo step or a quick situation of the same panorama): nothing to write
    // or reload.
    if (readable && source == horizonpanoramasource && readdatafilebytes(panoramafile, inuse, maxsituationbytes) &&
        picture == inuse)
      return;
    horizonpanoramasource = source;
    if (!(readable && ispng(picture) && writeuserpanorama(panoramafile, picture))) {
      horizonpanoramasource.clear();
      if (readpanoramasource(panoramaorigfile, picture) && ispng(picture) && writeuserpanorama(panoramafile, picture))
        horizonpanoramasource = panoramaorigfile;
    }
  } else {
    return;
  }
  reloadhorizonpanorama();
}

}  // namespace

Tsituation capturesituation(bool partial, std::uint32_t mask) {
  Tsituation s;
  const Tsituation& kept = situationstate.carried;
  s.partial = partial;
  s.mask = partial ? mask : allblocks;
  // The writer's version: 10, 11 with shown minor bodies, 12 with a lock on a satellite, 13 with marks, 14 partial.
  int version = 10;
  // The shown minor bodies: the database's shown records, then those of the last loaded situation.
  const auto gather = [](const Tminorbodylist& database, const Tminorbodylist& situation, std::vector<std::uint8_t>& out) {
    unsigned char record[minorbodyrecordbytes];
    std::int32_t n = 0;
    for (const Tminorbodylist* list : {&database, &situation})
      for (const Tminorbody& b : list->records) {
        if (list == &database && !b.shown) continue;
        encodeminorbody(b, record);
        out.insert(out.end(), record, record + minorbodyrecordbytes);
        ++n;
      }
    return n;
  };
  if (show_asteroids) s.asteroidcount = gather(asteroidlist, situationasteroids, s.asteroids);
  if (show_comets) s.cometcount = gather(cometlist, situationcomets, s.comets);
  if (s.asteroidcount > 0 || s.cometcount > 0) version = 11;
  if (pointing_mode == 3 && (locked_object.kind == Objectkind::satellite || (!locked_object.valid() && kept.lock.kind == 7)))
    version = 12;
  if (hasobjectmarks()) version = 13;
  if (partial) version = 14;
  s.version = version;

  Tsituationview& v = s.view;
  v.utc = datetosystemtime(currentutc);
  v.tt = datetosystemtime(currenttt);
  v.local = datetosystemtime(currentlocal);
  v.dst = currentdst;
  v.jd = currentjd;
  v.days = days_since_j2000;
  v.centuries = centuries_since_j1900;
  v.zoomstep = zoomstep;
  v.sitename = current_site_name.substr(0, situationsitenamemax);
  v.latitude = observer_latitude;
  v.longitude = observer_longitude;
  v.height = observer_height;
  v.body = observer_body;
  v.absolute = observer_absolute;
  v.camera[0] = skycamera.position.x;
  v.camera[1] = skycamera.position.y;
  v.camera[2] = skycamera.position.z;
  copymatrix(v.axes, skycamera.view);
  copymatrix(v.j2000, j2000matrix);
  copymatrix(v.equator, equatormatrix);
  copymatrix(v.horizon, horizonmatrix);

  s.horizonpointcount = static_cast<std::int32_t>(horizonpoints.size());
  s.horizonpoints = horizonpointbytes();
  s.animsteptext = anim_step_text.substr(0, situationtextmax);
  s.animwaittext = anim_wait_text.substr(0, situationtextmax);
  appendfieldlist(s.fields, fieldsofview.frames);
  appendtextlabels(s.labels, textlabels.labels);
  appendtracklist(s.tracks, tracks);
  // A lock is kept while the view stays locked on what the last file locked it on.
  if (pointing_mode == 3) {
    std::vector<std::uint8_t> copy;
    if (locked_object.kind == Objectkind::body && locked_object.index >= 0 && locked_object.index < bodycount)
      s.lock = Tsituationlock{2, locked_object.index, {}};
    else if (locked_object.valid() && locked_object.kind != Objectkind::body && copyobjectrecord(locked_object, copy).ok())
      s.lock = Tsituationlock{static_cast<std::int32_t>(locked_object.kind), 0, std::move(copy)};
    else if (kept.lock.kind != 2)
      s.lock = kept.lock;
  }
  if (situationblockpresent(8, s.version, s.mask)) s.panorama = panoramablock();
  s.colourcount = situationcolourswritten;
  for (int i = 0; i < situationcolourswritten; ++i) encodecolour(s.colours, screencolours[static_cast<std::size_t>(i)]);
  writeobjectmarks(s.marks);
  const std::vector<std::uint8_t> words = encodeconfiguration();
  s.settings = words;
  return s;
}

void applysituation(const Tsituation& s) {
  Tsituation& kept = situationstate.carried;
  situationstate.carriedvalid = true;
  const int version = s.version;
  const auto present = [&](int block) { return situationblockpresent(block, version, s.mask); };
  bool lockread = false;

  if (present(1)) {
    const Tsituationview& v = s.view;
    currentutc = systemtimetodate(v.utc);
    currenttt = systemtimetodate(v.tt);
    currentlocal = systemtimetodate(v.local);
    currentdst = v.dst;
    currentjd = v.jd;
    days_since_j2000 = v.days;
    centuries_since_j1900 = v.centuries;
    setzoomstep(v.zoomstep);
    current_site_name = v.sitename;
    current_site_index = 0;
    observer_latitude = v.latitude;
    observer_longitude = v.longitude;
    observer_height = v.height;
    observer_body = v.body;
    observer_absolute = v.absolute;
    current_site = Tsite{v.sitename, v.latitude, v.longitude, v.height, static_cast<std::int8_t>(v.body),
                         current_site.zone, static_cast<std::uint8_t>(v.absolute), 0};
    selectsite(v.sitename);
    site_changed = 1;
    skycamera.position = T3dvector(v.camera[0], v.camera[1], v.camera[2]);
    copymatrix(skycamera.view, v.axes);
    copymatrix(j2000matrix, v.j2000);
    copymatrix(equatormatrix, v.equator);
    copymatrix(horizonmatrix, v.horizon);
  }
  if (present(2)) {
    kept.horizonpointcount = s.horizonpointcount;
    kept.horizonpoints = s.horizonpoints;
    loadhorizonpoints(s.horizonpointcount, s.horizonpoints);
  }
  if (present(3)) {
    anim_step_text = s.animsteptext;
    anim_wait_text = s.animwaittext;
    anim_step = static_cast<double>(parsetimespan(anim_step_text.c_str()));
    anim_wait = static_cast<double>(parsetimespan(anim_wait_text.c_str()));
    if (anim_wait < 0.01) anim_wait = 0.01;
  }
  if (present(4)) {
    // The block was read whole by decodesituation; a list that does not read leaves the frames as they were.
    Tbytereader r(s.fields.data(), s.fields.size());
    std::vector<Tfield> frames;
    if (s.fields.empty() || readfieldlist(r, frames)) replacefields(std::move(frames));
  }
  if (present(5)) {
    // The block was read whole by decodesituation; no loaded label follows the pointer.
    kept.labels = s.labels;
    loadtextlabels(s.labels);
  }
  // The tracks are kept through the change of site or view that the load makes.
  if (version >= 2) keep_tracks_once = 1;
  if (present(6)) {
    // The block was read whole by decodesituation (in the named form); a list that does not read leaves the
    // tracks as they were.
    Tbytereader r(s.tracks.data(), s.tracks.size());
    std::vector<Ttrack> list;
    if (s.tracks.empty() || readtracklist(r, true, list)) tracks = std::move(list);
  }
  if (present(7)) {
    if (pointing_mode == 3) pointing_mode = 0;
    locked_object = Object{};
    kept.lock = s.lock;
    // A body is locked again from the body table (it carries its current state); the other kinds from their
    // copies, placed again once the file's own minor bodies are back (below).
    if (s.lock.kind == 2) {
      locked_object = Object::body(s.lock.body);
      lockread = true;
    } else if (s.lock.kind >= 0 && s.lock.kind != 5) {
      lockread = objectfromcopy(static_cast<Objectkind>(s.lock.kind), s.lock.record, locked_object).ok();
    }
  }
  if (present(8)) applypanoramablock(s.panorama);
  if (present(9)) {
    const int n = std::min(s.colourcount, situationcolourswritten);
    for (int i = 0; i < n; ++i)
      screencolours[static_cast<std::size_t>(i)] = decodecolourentry(s.colours.data() + static_cast<std::size_t>(i) * colourentrybytes);
    // Entries newer than an older file: the galactic grid, the scale and the compass take the colours of
    // the ecliptic and of the equatorial grid.
    if (s.colourcount <= 44) screencolours[44] = screencolours[18];
    if (s.colourcount <= 46) screencolours[46] = screencolours[16];
    if (s.colourcount <= 45) screencolours[45] = screencolours[16];
  }
  if (version >= 11) {
    // The shown minor bodies replace the situation lists; the databases' shown flags are cleared.
    const auto restore = [&](int countblock, const std::vector<std::uint8_t>& bytes, Tminorbodylist& situation,
                             Tminorbodylist& database, int (*load)()) {
      if (!present(countblock)) return;
      situation.records.assign(bytes.size() / minorbodyrecordbytes, Tminorbody{});
      for (std::size_t i = 0; i < situation.records.size(); ++i)
        decodeminorbody(bytes.data() + i * minorbodyrecordbytes, situation.records[i]);
      if (!database.loaded) load();
      for (Tminorbody& b : database.records) b.shown = 0;
    };
    restore(10, s.asteroids, situationasteroids, asteroidlist, loadasteroidtable);
    restore(11, s.comets, situationcomets, cometlist, loadcomettable);
  } else {
    if (s.has(sitblock_asteroids)) situationasteroids.records.clear();
    if (s.has(sitblock_comets)) situationcomets.records.clear();
  }
  if (lockread && locked_object.kind != Objectkind::body) placeobject(locked_object);
  if (s.has(sitblock_marks)) {
    // The block was read whole by decodesituation; an older file without it clears the marks.
    clearobjectmarks();
    if (present(14) && !s.marks.empty()) {
      Tbytereader r(s.marks.data(), s.marks.size());
      readobjectmarks(r);
    }
  }
  if (present(15)) {
    star_mag_offset = magoffsetunset;
    deepsky_mag_offset = magoffsetunset;
    lightpollution_mercury = 0;
    lightpollution_sodium = 0;
    enlarged_bodies = 0;
    show_sun_flare = 0;
    show_galactic_grid = 0;
    show_graduated_scales = 1;
    show_zodiacal_light = 0;
    const std::int32_t flag116 = situation_flag_116;
    decodeconfiguration(s.settings.data(), s.settings.size());
    situation_flag_116 = flag116;
  }
  // A file that says "locked" without a locked object leaves the view free.
  if (present(1) && !lockread && pointing_mode == 3) pointing_mode = 0;
  if (present(15) || present(1)) settleoffsets();
  site_changed = 1;
  zoom_changed = 1;
  recompute_requested = 1;
  prev_days_since_j2000 = -1e200;
  invalidateview();
}

// ---- Files -----------------------------------------------------------------------------------------------------

int writesituation(const std::string& path, bool partial, std::uint32_t mask) {
  const std::vector<std::uint8_t> bytes = encodesituation(capturesituation(partial, mask));
  return replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

int savesituation(const std::string& path) { return writesituation(path, false, 0); }

int readsituationfile(const std::string& path, Tsituation& out, Tsituationerror& error) {
  error = Tsituationerror::none;
  // Only a regular file, and no more than a situation can hold: a FIFO, a device or a folder given as a
  // situation is not waited on or read without end.
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!readwholefile(path, bytes, why, maxsituationbytes)) return -1;
  error = decodesituation(bytes.data(), bytes.size(), out);
  return error == Tsituationerror::none ? 0 : -2;
}

std::string situationrefusal(Tsituationerror error, const std::string& path) {
  if (error == Tsituationerror::toolarge) {
    char text[1024];
    std::snprintf(text, sizeof text, uistring(ui::filenotregularnotice), platform::utf8tocp1252(path).substr(0, 300).c_str());
    return text;
  }
  return uistring(error == Tsituationerror::newerversion ? ui::newerversion : ui::notsituation);
}

int loadsituationfile(const std::string& path) {
  Tsituation s;
  Tsituationerror e = Tsituationerror::none;
  const int status = readsituationfile(path, s, e);
  if (status == -2) shownotice(situationrefusal(e, path));
  if (status != 0) return status;
  applysituation(s);
  return 0;
}

std::string userdefaultsituation() {
  const std::string folder = platform::userdatafolder();
  platform::makefolders(folder);
  return folder + "default.sit";
}

std::string defaultsituationfile() {
  const std::string own = platform::userdatafolder() + "default.sit";
  if (std::FILE* f = openregularfile(own)) {
    std::fclose(f);
    return own;
  }
  return findpath(apppaths.dati + "/", "default.sit");
}
