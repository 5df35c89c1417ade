// Constellations on the chart.
//
// Sections: name table; file images; loading; layers.
#include "chart/layers/constellations.h"

#include <cmath>
#include <cstdio>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/cachefiles.h"
#include "raster/fonts.h"
#include "raster/labels.h"
#include "sky/indexfiles.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "platform/platform.h"

// Turns constellation data files into three in-memory tables and draws them each frame as figures,
// names and boundaries. Loading fills the tables; the draw functions then only read them, together
// with the camera, sector store and display settings. Figures are the costly part: star numbers
// are looked up once, kept as sector and byte offset, and reused from a stamped file while its
// inputs are unchanged. The sector headers must be loaded before the figures, because both the
// stamp and the offset checks use them. Drawing takes each point to view coordinates, tests its
// clip code, projects it, and sends it to the print canvas or the screen.
Tconstellationdata constellationdata;

// ---- Name table ------------------------------------------------------------------------------------------

namespace {

// The function-local static is built once, by whichever caller comes first, and later calls return
// the same rows. Text ids run consecutively within a column, so row 87 of the abbreviations is
// 41301 + 87 = 41388.
std::array<Tconstellationrow, constellationcount>& nametable() {
  static std::array<Tconstellationrow, constellationcount> table = [] {
    std::array<Tconstellationrow, constellationcount> t{};
    for (int k = 0; k < constellationcount; ++k)
      for (int c = 0; c < 4; ++c) t[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] = uistring(connametextbase[c] + k);
    return t;
  }();
  return table;
}

}  // namespace

const std::array<Tconstellationrow, constellationcount>& constellationnames() { return nametable(); }
// Calling it early moves the cost of the 352 text lookups (88 rows of 4) out of the first draw.
void initconstellationnames() { nametable(); }

const char* constellationname(int row, int column) {
  // Out-of-range indexes give an empty string, not null, so callers can measure or draw the result
  // without a test.
  if (row < 0 || row >= constellationcount || column < 0 || column > 3) return "";
  return nametable()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// ---- File images ---------------------------------------------------------------------------------------------

namespace {

// The count at the head of a file image of records of `recordbytes`: -1 when the image is short, or the
// count negative, above `limit` or more than the bytes after it hold.
std::int64_t checkedcount(const std::uint8_t* bytes, std::size_t size, std::size_t recordbytes, std::int32_t limit) {
  // Must come first: the count itself takes four bytes, and size - 4 below would wrap around for a
  // shorter image.
  if (size < 4) return -1;
  const std::int32_t n = loadi32le(bytes);
  // The sign is tested before the cast, which would turn a negative count into a huge one.
  // Dividing the space avoids the overflow a multiplication could have. With 20-byte records and
  // 104 bytes, 100 / 20 = 5, so a count of 5 passes and 6 fails. Spare bytes after the records are
  // accepted.
  if (n < 0 || n > limit || static_cast<std::uint64_t>(n) > (size - 4) / recordbytes) return -1;
  return n;
}

// Needed besides the zero-length test, since a NaN compares unequal to 0 and would pass it.
bool finite(const T3dvector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

int decodeconlabels(const std::uint8_t* bytes, std::size_t size, std::vector<Tconlabel>& out, int& dropped) {
  // Cleared before any check, so a rejected image leaves an empty table, not the previous one.
  out.clear();
  dropped = 0;
  const std::int64_t n = checkedcount(bytes, size, conlabelbytes, maxconlabels);
  if (n < 0) return -1;
  Tbytereader r(bytes + 4, size - 4);
  for (std::int64_t i = 0; i < n; ++i) {
    Tconlabel l;
    // Braced lists evaluate left to right, so the reads follow the order in the file. All five
    // fields are read before any is judged, which keeps the reader on a record boundary when a
    // label is dropped.
    l.direction = {r.f32(), r.f32(), r.f32()};
    l.sector = r.i32();
    l.constellation = r.i32();
    // Widened to double so that squaring a very small float component cannot underflow to zero and
    // pass for a zero direction.
    const T3dvector d(l.direction);
    if (!finite(d) || norm2(d) == 0 || l.sector < 0 || l.sector >= sectorcount || l.constellation < 0 ||
        l.constellation >= constellationcount) {
      ++dropped;
      continue;
    }
    out.push_back(l);
  }
  return 0;
}

int decodeconbounds(const std::uint8_t* bytes, std::size_t size, std::vector<Tconbound>& out, int& dropped) {
  out.clear();
  dropped = 0;
  const std::int64_t n = checkedcount(bytes, size, conboundbytes, maxconbounds);
  if (n < 0) return -1;
  // The count has already been checked against the bytes present, so a corrupt head cannot cause
  // an allocation out of proportion to the file.
  out.reserve(static_cast<std::size_t>(n));
  Tbytereader r(bytes + 4, size - 4);
  for (std::int64_t i = 0; i < n; ++i) {
    Tconbound b;
    b.a = {r.f64(), r.f64(), r.f64()};
    b.b = {r.f64(), r.f64(), r.f64()};
    // Zero-length ends must not get through: drawconstellationbounds uses the zero vector to mean
    // that no point has been placed yet.
    if (!finite(b.a) || !finite(b.b) || norm2(b.a) == 0 || norm2(b.b) == 0) {
      ++dropped;
      continue;
    }
    out.push_back(b);
  }
  return 0;
}

// ---- Loading -------------------------------------------------------------------------------------------------

namespace {

// Replaces the note and does not append, so callers that want several messages need a string for
// each.
void setnote(std::string* note, const std::string& text) {
  if (note) *note = text;
}

// A whole optional data file, at most `limit` bytes. False when it is missing or unreadable.
bool readdatafile(const char* name, std::size_t limit, std::vector<std::uint8_t>& out) {
  std::FILE* f = openoptionaldatafile(name);
  if (!f) return false;
  const int r = raster::readwholestream(f, limit, out);
  std::fclose(f);
  return r == 0;
}

// The stamp of an open file (size and time of change), zero when the system cannot tell.
Tdatafilestamp stampof(std::FILE* f) {
  Tdatafilestamp stamp;
  openfilestamp(f, stamp);
  return stamp;
}
constexpr int stampfiles = 3;  // the source list, the SAO index, the sector headers
// Each stamp is stored as two 8-byte values, size and time of change, hence 16 bytes apiece and 48
// in all.
constexpr std::size_t stampbytes = stampfiles * 16;

// The whole star block of the sector (level 19) holds a record at `offset`.
bool inblock(std::int32_t sector, std::int32_t offset) {
  if (sector < 0 || sector >= sectorcount || offset < 0) return false;
  // Until the header table is fully loaded no offset can be judged, so every one is refused.
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return false;
  // Only the start of the record is tested here; starinview checks at drawing time that the whole
  // record fits.
  return offset < sectorstore.headers[static_cast<std::size_t>(sector)].starlevelbytes[sectorlevelcount - 1];
}

// The resolved figures of an open file when it belongs to `stamp` and points into the star blocks.
bool readconlinefile(std::FILE* f, const Tdatafilestamp (&stamp)[stampfiles], std::vector<Tconline>& out) {
  // Takes over the stream: null counts as no file, and an open one is closed here whatever the
  // outcome. This lets loadconlines pass the result of an open call straight in.
  if (!f) return false;
  std::vector<std::uint8_t> bytes;
  const int r = raster::readwholestream(f, 4 + conlinebytes * maxconlines + stampbytes + checksumbytes, bytes);
  std::fclose(f);
  // The checksum first: segments moved inside the star blocks are well formed but draw nonsense.
  if (r != 0 || bytes.size() < 4 || !checksumtrailerok(bytes.data(), bytes.size())) return false;
  const std::int32_t n = loadi32le(bytes.data());
  // The size must match exactly, unlike in checkedcount, because stamp and checksum follow the
  // records and their place depends on the count. For 676 segments that is 4 + 10816 + 48 + 8 =
  // 10876 bytes.
  if (n < 0 || n > maxconlines ||
      bytes.size() != 4 + conlinebytes * static_cast<std::size_t>(n) + stampbytes + checksumbytes)
    return false;
  Tbytereader in(bytes.data() + 4, bytes.size() - 4);
  // Filled apart from `out`, which stays untouched on failure so that the caller can try the next
  // source.
  std::vector<Tconline> lines(static_cast<std::size_t>(n));
  for (Tconline& l : lines) {
    l = {in.i32(), in.i32(), in.i32(), in.i32()};
    // One bad segment rejects the whole file, since the figures can be resolved again from the
    // source list.
    if (!inblock(l.sectora, l.offseta) || !inblock(l.sectorb, l.offsetb)) return false;
  }
  // The stamps lie right after the segments, so they can be read only once the loop above has
  // consumed every record.
  for (const Tdatafilestamp& s : stamp) {
    const Tdatafilestamp cached{in.u64(), static_cast<std::int64_t>(in.u64())};
    if (!(cached == s)) return false;
  }
  out = std::move(lines);
  return true;
}

// Writes the layout readconlinefile expects; a change to the order or width of a field must be
// made in both. The checksum goes last because it covers everything before it.
std::vector<std::uint8_t> encodeconlinefile(const Tdatafilestamp (&stamp)[stampfiles], const std::vector<Tconline>& lines) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + conlinebytes * lines.size() + stampbytes + checksumbytes);
  appendi32le(bytes, static_cast<std::int32_t>(lines.size()));
  for (const Tconline& l : lines)
    for (std::int32_t v : {l.sectora, l.offseta, l.sectorb, l.offsetb}) appendi32le(bytes, v);
  for (const Tdatafilestamp& s : stamp) {
    appendu64le(bytes, s.size);
    appendu64le(bytes, static_cast<std::uint64_t>(s.changed));
  }
  appendchecksum(bytes);
  return bytes;
}

// The source list and the SAO index, open, with the stamp of what the figures are resolved from.
struct Tconlinesources {
  // Members are initialised in declaration order, and `stamp` reads both streams, so `source` and
  // `index` must stay declared above it.
  std::FILE* source = openoptionaldatafile(conlinesourcefile);
  std::FILE* index = openoptionaldatafile(saoindexfile);
  // The order here is the order in the file. The third stamp comes from the loaded sector store,
  // not from an open stream, so the object must be built after the headers are loaded.
  Tdatafilestamp stamp[stampfiles] = {stampof(source), stampof(index),
                                      {std::uint64_t{sectorcount} * sectorheadersize, sectorstore.headertime}};
  Tconlinesources() = default;
  // Copying is barred because two owners would close the same streams twice.
  Tconlinesources(const Tconlinesources&) = delete;
  Tconlinesources& operator=(const Tconlinesources&) = delete;
  ~Tconlinesources() {
    if (source) std::fclose(source);
    if (index) std::fclose(index);
  }
};

// The figures resolved from the source list through the SAO index into `out`: 0, or 1 (with the note) when
// the files are missing or unusable or some star is not in the index (its segments are left out).
int resolveconlines(const Tconlinesources& files, std::vector<Tconline>& out, std::string* note) {
  out.clear();
  if (!files.source || !files.index) {
    // When both files are missing, the note names the source list.
    setnote(note, platform::shownfilename(files.source ? saoindexfile : conlinesourcefile) + ": file mancante, nessuna figura");
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  // Each source record is a pair of 4-byte star numbers, hence 8 bytes per segment.
  if (raster::readwholestream(files.source, 4 + 8 * static_cast<std::size_t>(maxconlines), bytes) != 0 ||
      checkedcount(bytes.data(), bytes.size(), 8, maxconlines) < 0) {
    setnote(note, platform::shownfilename(conlinesourcefile) + ": file non valido, nessuna figura");
    return 1;
  }
  const std::int32_t n = loadi32le(bytes.data());
  std::string missing;
  int missingcount = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    Tindexentry e[2];
    bool ok = true;
    for (int end = 0; end < 2; ++end) {
      // For segment 2, second end, the number lies at 4 + 8 * 2 + 4 * 1 = byte 24.
      const std::int32_t sao = loadi32le(bytes.data() + 4 + 8 * static_cast<std::size_t>(k) + 4 * static_cast<std::size_t>(end));
      // The entry is examined only after a successful lookup. A star whose entry points outside
      // its sector's star block is treated like one that is not found.
      if (!readnumberedentry(files.index, sao, e[end]) || !inblock(e[end].sector, e[end].offset)) {
        ok = false;
        // Counts ends, not segments: both ends are tried even if the first fails, and a star
        // missing from two segments counts twice. The note lists the first eight numbers; with ten
        // missing it shows eight and then an ellipsis.
        if (++missingcount <= 8) missing += (missing.empty() ? "" : ", ") + std::to_string(sao);
      }
    }
    if (ok) out.push_back({e[0].sector, e[0].offset, e[1].sector, e[1].offset});
  }
  if (missingcount) {
    setnote(note, platform::shownfilename(conlinesourcefile) + ": " + std::to_string(missingcount) +
                      " stelle SAO non trovate, segmenti tralasciati (SAO " + missing + (missingcount > 8 ? ", ...)" : ")"));
    // The result is 1 although `out` holds every segment that could be resolved; callers decide
    // whether a partial table will do.
    return 1;
  }
  return 0;
}

}  // namespace

int loadconlines(std::string* note) {
  conlines.clear();
  conlines.reserve(2048);
  // Opened before the stored figures are tried, because their stamps are compared with the files
  // as they are now.
  const Tconlinesources files;
  // The figures installed with the data, then those of the cache, each when it belongs to the files found now.
  if (readconlinefile(openoptionaldatafile(conlinecachefile), files.stamp, conlines)) return 0;
  if (readconlinefile(openincachefolder(conlinecachefile, "rb"), files.stamp, conlines)) return 0;
  const int result = resolveconlines(files, conlines, note);
  // Without both inputs the stamp would describe nothing to compare with later, so nothing is
  // stored.
  if (files.source && files.index) {
    const std::vector<std::uint8_t> bytes = encodeconlinefile(files.stamp, conlines);
    raster::writecachefile(conlinecachefile, bytes.data(), bytes.size());
  }
  return result;
}

bool writeconlinedata(const std::string& path, std::string* note) {
  // Neither the installed figures nor the cache is consulted: the segments are always resolved
  // afresh from the source list.
  const Tconlinesources files;
  std::vector<Tconline> lines;
  // A partial result is accepted: failure counts only if an input could not be opened or no
  // segment was obtained. The note still tells what was left out.
  if (resolveconlines(files, lines, note) != 0 && (!files.source || !files.index || lines.empty())) return false;
  const std::vector<std::uint8_t> bytes = encodeconlinefile(files.stamp, lines);
  return replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }) == 0;
}

int loadconnames(std::string* note) {
  constellationlabels.clear();
  std::vector<std::uint8_t> bytes;
  if (!readdatafile(conlabelfile, 4 + conlabelbytes * maxconlabels, bytes)) {
    setnote(note, platform::shownfilename(conlabelfile) + ": file mancante, nessun nome");
    return 1;
  }
  int dropped = 0;
  if (decodeconlabels(bytes.data(), bytes.size(), constellationlabels, dropped) != 0) {
    setnote(note, platform::shownfilename(conlabelfile) + ": file non valido, nessun nome");
    return 1;
  }
  // Valid labels stay in the table and are drawn; the 1 only reports that some were dropped.
  if (dropped) {
    setnote(note, platform::shownfilename(conlabelfile) + ": " + std::to_string(dropped) + (dropped == 1 ? " nome non valido tralasciato" : " nomi non validi tralasciati"));
    return 1;
  }
  return 0;
}

int loadconbounds(std::string* note) {
  // Gives up the old table before reading, so old and new are not held in memory together.
  freeconbounds();
  std::vector<std::uint8_t> bytes;
  if (!readdatafile(conboundfile, 4 + conboundbytes * static_cast<std::size_t>(maxconbounds), bytes)) {
    setnote(note, platform::shownfilename(conboundfile) + ": file mancante, nessun confine");
    return 1;
  }
  int dropped = 0;
  if (decodeconbounds(bytes.data(), bytes.size(), constellationbounds, dropped) != 0) {
    constellationbounds.clear();
    setnote(note, platform::shownfilename(conboundfile) + ": file non valido, nessun confine");
    return 1;
  }
  if (dropped) {
    setnote(note, platform::shownfilename(conboundfile) + ": " + std::to_string(dropped) + (dropped == 1 ? " segmento non valido tralasciato" : " segmenti non validi tralasciati"));
    return 1;
  }
  return 0;
}

// Swapping with an empty vector releases the storage, where clear() would keep the capacity. At
// the limit of 1,048,576 segments of 48 bytes that is about 50 MB.
void freeconbounds() { std::vector<Tconbound>().swap(constellationbounds); }

int loadconstellationstep(std::string& note) {
  // Two strings, because each loader overwrites its note; they are joined below with a separator
  // only when both have text.
  std::string lines, names;
  const int a = loadconlines(&lines);
  // Runs even when the figures failed, since names can be shown without them.
  const int b = loadconnames(&names);
  note = lines + (!lines.empty() && !names.empty() ? "; " : "") + names;
  return a || b ? 1 : 0;
}

int loadconboundsstep(std::string& note) { return loadconbounds(&note); }

// ---- Layers -----------------------------------------------------------------------------------------------------

namespace {

// The depth-0 sector holding sector s. Depth 0 is marked on every frame, whatever the depths in use.
int rootsector(int s) {
  // Each sector has four consecutive children, so dividing its position within its depth by 4
  // gives its parent's position one depth up. With 20 roots, depth 1 starts at 20 and depth 2 at
  // 100: sector 110 goes to 20 + 10 / 4 = 22, then to 0 + 2 / 4 = 0.
  for (int d = sectordepthof(s); d > 0; --d) s = sectordepthstart[d - 1] + (s - sectordepthstart[d]) / 4;
  return s;
}

bool rootinview(int s) {
  // The range test must precede rootsector, which uses the number to index the depth table.
  return s >= 0 && s < sectorcount && sectorstore.headers[static_cast<std::size_t>(rootsector(s))].visible;
}

// View coordinates of a scene direction or vector.
T3dvector toview(const T3dvector& v) { return v * skycamera.view; }
// The apparent direction of a vector from the observer: shifted by the aberration of its motion.
T3dvector apparent(const T3dvector& v) { return v + aberrationvector * std::sqrt(norm2(v)); }

// The apparent place of the star at (sector, offset) in view coordinates with its clip code; false when its
// record cannot be had.
bool starinview(std::int32_t sector, std::int32_t offset, T3dvector& view, int& code) {
  if (sector < 0 || sector >= sectorcount || offset < 0) return false;
  // The star block has to be requested before sectorstars is asked for it. The offset is then
  // tested against the bytes really there, not against the header's figure.
  ensuresector(sector, sectorlevelcount - 1, 0);
  const std::span<const std::uint8_t> block = sectorstars(sector);
  if (static_cast<std::size_t>(offset) >= block.size()) return false;
  const std::uint8_t* record = block.data() + offset;
  const std::uint8_t* end = block.data() + block.size();
  // A record running past the end of the block is refused before its fields are read.
  if (starrecordlength(record, end) <= 0) return false;
  // The basic position serves unless the record carries the optional double-precision one, which
  // replaces it entirely.
  T3dvector p(recordposition(record));
  if (const std::uint8_t* precise = starfield(record, star_preciseposition, end))
    p = {loadf64le(precise), loadf64le(precise + 8), loadf64le(precise + 16)};
  // The stored motion is a displacement per day, so it is scaled by the days since J2000 and added
  // before the camera position is subtracted.
  if (const std::uint8_t* motion = starfield(record, star_propermotion, end))
    p += T3dvector(loadf3le(motion)) * days_since_j2000;
  // Aberration applies to the vector from the observer, so the subtraction comes first. The shift
  // grows with distance, which keeps its angle the same for near and far stars: a vector of length
  // 10 is moved ten times as far as one of length 1.
  view = toview(apparent(p - skycamera.position));
  code = 0;
  clipcode(view, code);
  return true;
}

// A width setting of zero or less still gives a line one pixel wide.
unsigned penwidth() { return static_cast<unsigned>(linethickness > 0 ? linethickness : 1); }

}  // namespace

// Widths 1, 2 and 3 give 4, 6 and 8 pixels.
double conlinegap(int thickness) { return thickness <= 1 ? 4.0 : 4.0 + 2.0 * (thickness - 1); }

void drawconlines() {
  const Tcolourentry& colour = chartcolours[6];
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  // Printing without a canvas draws nothing; going on would send the figures to the screen.
  if (printmode && !canvas) return;
  if (canvas) canvas->setpen({colour.rgb(), 1});
  const double gap = conlinegap(linethickness);
  for (const Tconline& l : conlines) {
    // A cheap test before starinview, which may have to load star data. One visible root is
    // enough, as a line can enter the view from a sector outside it.
    if (!rootinview(l.sectora) && !rootinview(l.sectorb)) continue;
    T3dvector va, vb;
    int ca = 0, cb = 0;
    // Both ends must be in front before anything is projected, so a line crossing behind the
    // viewer is dropped whole, not cut.
    if (!starinview(l.sectora, l.offseta, va, ca) || !infront(ca)) continue;
    if (!starinview(l.sectorb, l.offsetb, vb, cb) || !infront(cb)) continue;
    // The codes are joined with OR, so one end can make up for what the other lacks: a segment
    // with one end off the screen can still be drawn.
    if ((ca | cb) != clipinside) continue;
    const Tpixeld a = projectd(va), b = projectd(vb);
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    if (detach_conlines) {
      const double length = std::hypot(x1 - x0, y1 - y0);
      // q is the share of the line removed at each end. A gap of 4 on a length of 20 gives 0.2,
      // leaving the part from 0.2 to 0.8, 12 pixels. A length of 7 gives 0.57, the ends would
      // cross, and the segment is skipped. Zero length is given 1 to avoid the division and is
      // skipped too.
      const double q = length > 0 ? gap / length : 1.0;
      if (1 - q < q) continue;
      // Both new ends are computed from a and b, not from x0 and x1, which are already changing.
      x0 = a.x + (b.x - a.x) * q, y0 = a.y + (b.y - a.y) * q;
      x1 = a.x + (b.x - a.x) * (1 - q), y1 = a.y + (b.y - a.y) * (1 - q);
    }
    // Print coordinates are cut to whole units, while the screen line keeps its fractions.
    if (canvas)
      canvas->line(static_cast<float>(static_cast<int>(x0)), static_cast<float>(static_cast<int>(y0)),
                   static_cast<float>(static_cast<int>(x1)), static_cast<float>(static_cast<int>(y1)));
    else
      drawlinef(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
                colour.pixel(), 1, linetype, penwidth());
  }
}

void drawconstellationnames() {
  // The setting's numbering differs from the column order: 1, 2, 3 select columns 1, 3, 0. Other
  // values give -1, and no names are drawn.
  const int column = constellation_names == 1   ? conname_latin
                     : constellation_names == 2 ? conname_abbreviation
                     : constellation_names == 3 ? conname_italian
                                                : -1;
  if (column < 0) return;
  const Tcolourentry& colour = chartcolours[7];
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  if (printmode && !canvas) return;
  std::uint32_t flags = colour.pixel() | textcoverage;
  // The line type also decides how the names are blended: type 0 makes them additive.
  if (linetype == 0) flags |= textadditive;
  if (canvas) {
    canvas->setfont(printobjects.printlargefont);
    canvas->settextcolour(colour.rgb());
    canvas->settextalign(canvastextleft | canvastexttop);  // the names are centred on their points below
  }
  for (const Tconlabel& l : constellationlabels) {
    if (!rootinview(l.sector)) continue;
    // A label is a direction, not a place, so the camera position is not subtracted as it is for
    // stars.
    const T3dvector v = toview(apparent(T3dvector(l.direction)));
    int code = 0;
    clipcode(v, code);
    if (!infront(code)) continue;  // a point behind the viewer would project onto the screen mirrored
    const Tpixelf p = projectdf(v);
    const char* text = constellationname(l.constellation, column);
    if (canvas) {
      // Centred on the point: the print labels are placed from their top-left corner.
      int w = 0, h = 0;
      canvas->measuretext(text, w, h);
      queuelabel(0, p.x - static_cast<float>(w / 2), p.y - static_cast<float>(h / 2), 0, 0,
                 &printobjects.printlargefont, canvas, text);
    } else {
      const Ttextextent e = textextent(chartfonts.medium, text, 1);
      queuelabelfont(0, p.x, p.y - static_cast<float>(e.height >> 1), 0, 0, textcentrex | textcentrey,
                     chartfonts.medium, text, flags, 1, 10, 0);
    }
  }
}

void drawconstellationbounds() {
  const Tcolourentry& colour = chartcolours[8];
  ChartCanvas* canvas = printmode ? painterstate.printcanvas : nullptr;
  if (printmode && !canvas) return;
  if (canvas) canvas->setpen({colour.rgb(), 1});
  const std::uint32_t pixel = colour.pixel();
  const unsigned width = penwidth();
  // The segments of one boundary line follow each other: an end shared with the previous segment is
  // projected once.
  T3dvector last{0, 0, 0};
  // The zero start value of `last` matches no real end, because decodeconbounds drops those, so
  // the first point is always computed.
  T3dvector lastview{0, 0, 0};
  int lastcode = 0;
  const auto place = [&](const T3dvector& d, T3dvector& view, int& code) {
    // Exact comparison is intended: a shared end is stored twice with the same values. For
    // segments A-B and B-C the second B is reused, making three transformations instead of four.
    // This relies on end a being placed before end b.
    if (d.x == last.x && d.y == last.y && d.z == last.z) {
      view = lastview, code = lastcode;
      return;
    }
    // Boundary ends are in the J2000 frame and must be turned into the scene frame first; label
    // directions are stored in the scene frame and skip this step.
    view = toview(apparent(d * j2000matrix));
    code = 0;
    clipcode(view, code);
    last = d, lastview = view, lastcode = code;
  };
  for (const Tconbound& s : constellationbounds) {
    T3dvector va, vb;
    int ca = 0, cb = 0;
    place(s.a, va, ca);
    place(s.b, vb, cb);
    // AND keeps the front mark only if both ends have it, while OR asks merely that the two ends
    // together satisfy the screen test.
    if ((ca | cb) != clipinside || !infront(ca & cb)) continue;
    const Tpixeld a = projectd(va), b = projectd(vb);
    if (canvas)
      canvas->line(static_cast<float>(static_cast<int>(a.x)), static_cast<float>(static_cast<int>(a.y)),
                   static_cast<float>(static_cast<int>(b.x)), static_cast<float>(static_cast<int>(b.y)));
    else
      drawlinef(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                pixel, 0, linetype, width);
  }
}
