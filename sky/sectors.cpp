// The sky sector store.
//
//   1. header codec
//   2. buffers and bookkeeping
//   3. level loading (loadsectorstars, loadsectordeepsky, ensuresector)
//   4. eviction (freeleastusedsector, makeroom, unloadsectors)
//   5. start-up and exit (allocsectorstore, loadsectorstore, freesectorstore)
//   6. deep-sky size order
#include "sky/sectors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <span>
#include <string>
#include <utility>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/fileview.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "platform/platform.h"
#include "sky/corrections.h"
#include "sky/names.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/usno.h"

constinit Tsectorstore sectorstore;
constinit Tsectorstorehooks sectorstorehooks;
constinit std::vector<std::int32_t> sectornearflags;
constinit Tdegreetables degreesincos = {};
constinit Tskysettings skysettings;
int sectorallocationfailures = 0;

const char* const sectorheaderfile = "dati\\sectors.hdr";
const char* const sectorstarfiles[sectordepthcount] = {"dati\\sect_6.tab", "dati\\sect6_8.tab", "dati\\sect8_9.tab",
                                                       "dati\\sect9_11.tab", "dati\\sect11_.tab"};
const char* const deepskydatafile = "dati\\deepsky.tab";
const char* const deepskyorderfile = "dati\\sortdeep.tab";

namespace {

// Step limit of the loops that free memory: every step frees a sector, an image or the USNO field.
constexpr int kFreeStepLimit = 4 * sectorcount;

bool validsector(int s) {
  return s >= 0 && s < sectorcount && sectorstore.headers.size() == static_cast<std::size_t>(sectorcount);
}

bool holdsdata(const Tsectorheader& h) {
  return h.starlevel != 0 || h.deepskylevel != 0 || h.starbytes != 0 || h.deepskybytes != 0;
}

// Lets the start-up window update itself between two steps of the loader; never inside a frame.
void pump() {
  if (sectorstorehooks.pumpmessages && !platform::frameinprogress()) sectorstorehooks.pumpmessages();
}

void closefile(Tsectorfile& f) {
  if (f.file) std::fclose(f.file);
  f.file = nullptr;
  f.fromcd = 0;
}

// Closes the cached data files and forgets where they were found.
void closedatafiles() {
  for (Tsectorfile& f : sectorstore.starfiles) {
    closefile(f);
    f.folderindex = -2;
    f.missingstamp = 0;
  }
  closefile(sectorstore.deepskyfile);
  sectorstore.deepskyfile.folderindex = -2;
  sectorstore.deepskyfile.missingstamp = 0;
}

// ---- 2. Buffers and bookkeeping ----

// What differs between the star and the deep-sky halves of a sector.
struct Tkind {
  std::int32_t Tsectorheader::*level;
  std::int32_t Tsectorheader::*bytes;
  std::int32_t (Tsectorheader::*levelbytes)[sectorlevelcount];
  std::int32_t Tsectorheader::*offset;
  std::vector<Tsectorbuffer> Tsectorstore::*data;
  std::int64_t Tsectorstore::*total;
  std::vector<std::uint8_t> Tsectorstore::*failed;
  bool deepsky;
};

const Tkind kStars = {&Tsectorheader::starlevel,      &Tsectorheader::starbytes,
                      &Tsectorheader::starlevelbytes, &Tsectorheader::staroffset,
                      &Tsectorstore::stardata,        &Tsectorstore::totalstarbytes,
                      &Tsectorstore::starfailed,      false};
const Tkind kDeepsky = {&Tsectorheader::deepskylevel,      &Tsectorheader::deepskybytes,
                        &Tsectorheader::deepskylevelbytes, &Tsectorheader::deepskyoffset,
                        &Tsectorstore::deepskydata,        &Tsectorstore::totaldeepskybytes,
                        &Tsectorstore::deepskyfailed,      true};

Tsectorfile& fileof(const Tkind& kind, const Tsectorheader& h) {
  return kind.deepsky ? sectorstore.deepskyfile : sectorstore.starfiles[h.depth];
}
const char* filenameof(const Tkind& kind, const Tsectorheader& h) {
  return kind.deepsky ? deepskydatafile : sectorstarfiles[h.depth];
}

// Sets the bytes held of one half of sector s to n, freeing memory while the allocation fails. The sector
// is unchanged when sector_nomemory is returned.
int resizeheld(int s, const Tkind& kind, std::int32_t n) {
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  Tsectorbuffer& buffer = (sectorstore.*kind.data)[static_cast<std::size_t>(s)];
  const std::int32_t old = h.*kind.bytes;
  for (int step = 0;; ++step) {
    if (buffer.resize(static_cast<std::size_t>(n))) break;
    if (step >= kFreeStepLimit || makeroom() != 0) return sector_nomemory;
  }
  h.*kind.bytes = n;
  sectorstore.*kind.total += static_cast<std::int64_t>(n) - old;
  return sector_ok;
}

// Keeps the count of loaded sectors right across a change of sector s that began in state `before`.
void recount(int s, bool before) {
  const bool after = holdsdata(sectorstore.headers[static_cast<std::size_t>(s)]);
  sectorstore.loadedsectors += static_cast<int>(after) - static_cast<int>(before);
}

// Drops both halves of sector s.
void evict(int s) {
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  const bool before = holdsdata(h);
  sectorstore.totalstarbytes -= h.starbytes;
  sectorstore.totaldeepskybytes -= h.deepskybytes;
  sectorstore.stardata[static_cast<std::size_t>(s)].release();
  sectorstore.deepskydata[static_cast<std::size_t>(s)].release();
  h.starlevel = h.deepskylevel = 0;
  h.starbytes = h.deepskybytes = 0;
  recount(s, before);
}

// ---- 3. Level loading ----

// True when [begin, end) is a run of whole records of the kind, each with a finite, non-zero position: what a
// level of a sound file holds. Random or shifted bytes fail it within a few records.
// `next` is the record reader of the kind (starfieldptr, deepskyfieldptr), chosen once for the whole run.
template <const std::uint8_t* (*next)(const std::uint8_t*, int, const std::uint8_t*), int fields>
bool wholerecordsof(const std::uint8_t* begin, const std::uint8_t* end) {
  for (const std::uint8_t* p = begin; p < end;) {
    const std::uint8_t* after = next(p, fields, end);
    if (after == nullptr || after <= p) return false;
    const T3fvector v = recordposition(p);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || (v.x == 0 && v.y == 0 && v.z == 0))
      return false;
    p = after;
  }
  return true;
}
bool wholerecords(const Tkind& kind, const std::uint8_t* begin, const std::uint8_t* end) {
  return kind.deepsky ? wholerecordsof<deepskyfieldptr, deepskyfieldcount>(begin, end)
                      : wholerecordsof<starfieldptr, starfieldcount>(begin, end);
}

// Whether one half of sector s was found damaged in this run.
bool blockfailed(int s, const Tkind& kind) {
  const std::vector<std::uint8_t>& failed = sectorstore.*kind.failed;
  return static_cast<std::size_t>(s) < failed.size() && failed[static_cast<std::size_t>(s)] != 0;
}

// Marks one half of sector s as unreadable for the rest of the run (its objects are left out) and says once
// per file that the file is damaged.
void damagedblock(int s, const Tkind& kind, const char* name) {
  std::vector<std::uint8_t>& failed = sectorstore.*kind.failed;
  if (failed.size() < static_cast<std::size_t>(sectorcount)) failed.resize(sectorcount, 0);
  failed[static_cast<std::size_t>(s)] = 1;
  noticefile(name, platform::Tfileproblem::damaged);
}

int loadlevel(int s, int level, const Tkind& kind) {
  if (!validsector(s)) return sector_ok;
  level = std::clamp(level, 0, sectorlevelcount - 1);
  Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  const bool before = holdsdata(h);
  const std::int32_t old = h.*kind.bytes;
  // Level 0 holds nothing, whatever the header's first count says.
  const std::int32_t wanted = level > 0 ? (h.*kind.levelbytes)[level] : 0;

  sectorstore.loading = s;
  int result = resizeheld(s, kind, wanted);
  if (result != sector_ok) {
    sectorstore.loading = -1;
    return result;
  }

  const std::int32_t delta = wanted - old;
  if (delta > 0) {
    Tsectorfile& f = fileof(kind, h);
    const char* name = filenameof(kind, h);
    // A block found damaged earlier in the run is not read again: its objects stay left out.
    if (blockfailed(s, kind)) {
      resizeheld(s, kind, old);
      recount(s, before);
      sectorstore.loading = -1;
      return sector_readerror;
    }
    // A file found missing is looked for again only once the files may have changed.
    if (f.file == nullptr && (f.missingstamp == 0 || f.missingstamp != datafolderstamp())) {
      f.file = opendatafileat(name, "rb", &f.fromcd, &f.folderindex);
      f.missingstamp = f.file == nullptr ? datafolderstamp() : 0;
    }
    if (f.file == nullptr) {
      // No file: the sector goes without this half, and the user hears of it once.
      noticefile(name, platform::Tfileproblem::missing);
      resizeheld(s, kind, 0);
      h.*kind.level = 0;
      recount(s, before);
      sectorstore.loading = -1;
      return sector_nofile;
    }
    std::uint8_t* target = (sectorstore.*kind.data)[static_cast<std::size_t>(s)].data() + old;
    const off_t position = static_cast<off_t>(h.*kind.offset) + old;
    if (fseeko(f.file, position, SEEK_SET) != 0 ||
        std::fread(target, 1, static_cast<std::size_t>(delta), f.file) != static_cast<std::size_t>(delta) ||
        !wholerecords(kind, target, target + delta)) {
      // A file shorter than its headers say, or bytes that are no records.
      damagedblock(s, kind, name);
      result = sector_readerror;
    }
    if (result != sector_ok) {
      // Keep only what was there before: bytes of a failed read are never taken for records. The file
      // is closed so that the next load opens it afresh.
      resizeheld(s, kind, old);
      closefile(f);
      recount(s, before);
      sectorstore.loading = -1;
      return result;
    }
    if (f.fromcd) closefile(f);
  }

  h.*kind.level = level;
  h.age = 0;
  recount(s, before);
  sectorstore.loading = -1;
  return sector_ok;
}

// ---- 5. Header file ----

void writef3(std::uint8_t* p, const T3fvector& v) {
  storef32le(p, v.x);
  storef32le(p + 4, v.y);
  storef32le(p + 8, v.z);
}

// Modification time of an open file in nanoseconds since the epoch (0 when unknown).
std::int64_t modificationtime(std::FILE* f) {
  Tdatafilestamp stamp;
  return openfilestamp(f, stamp) ? stamp.changed : 0;
}

// FNV-1a, 64 bits.
struct Thash {
  std::uint64_t value = 14695981039346656037ull;
  void add(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  void add(std::uint64_t v) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    add(bytes, sizeof bytes);
  }
};

// The identity of an open file: device, inode, size and modification time (all 0 when unknown).
void addfileidentity(Thash& h, std::FILE* f) {
  struct stat st {};
  if (f == nullptr || fstat(fileno(f), &st) != 0) st = {};
  h.add(static_cast<std::uint64_t>(st.st_dev));
  h.add(static_cast<std::uint64_t>(st.st_ino));
  h.add(static_cast<std::uint64_t>(st.st_size));
  h.add(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
}

// The size of a data file as the locator finds it without the discs, or -1 when it is not there.
std::int64_t datafilesize(const char* name) {
  std::FILE* f = openoptionaldatafile(name);
  if (f == nullptr) return -1;
  Tdatafilestamp stamp;
  const std::int64_t size = openfilestamp(f, stamp) ? static_cast<std::int64_t>(stamp.size) : -1;
  std::fclose(f);
  return size;
}

// The store's content and file keys from the header bytes read and the header file they came from.
// `header`: the header file's first bytes, as many as `headerbytes` or fewer (a short file: the missing bytes
// count as zeros).
void keysky(std::span<const std::uint8_t> header, std::size_t headerbytes, std::FILE* headerfile) {
  Thash content;
  content.add(header.data(), header.size());
  static constexpr std::uint8_t zeros[256] = {};
  for (std::size_t left = headerbytes > header.size() ? headerbytes - header.size() : 0; left > 0;) {
    const std::size_t n = std::min(left, sizeof zeros);
    content.add(zeros, n);
    left -= n;
  }
  for (const char* name : sectorstarfiles) content.add(static_cast<std::uint64_t>(datafilesize(name)));
  content.add(static_cast<std::uint64_t>(datafilesize(deepskydatafile)));
  sectorstore.contentkey = content.value;
  Thash files = content;
  addfileidentity(files, headerfile);
  std::FILE* deepskyfile = openoptionaldatafile(deepskydatafile);
  addfileidentity(files, deepskyfile);
  if (deepskyfile) std::fclose(deepskyfile);
  sectorstore.filekey = files.value;
}

// ---- 6. Deep-sky order ----

// The state the order's checksum starts from: the content key of the sky data it was built from, so that an
// order made for other data fails its checksum too.
std::uint64_t deepskyorderseed() {
  std::uint8_t key[8];
  storeu64le(key, sectorstore.contentkey);
  return checksum64(key, sizeof key);
}

}  // namespace

bool writedeepskyorder(const std::string& target) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 * (sectorstore.deepskyorderdata.size() + sectorcount + 1));
  appendi32le(bytes, static_cast<std::int32_t>(sectorstore.deepskyorderdata.size()));
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* list = deepskyorder(s);
    std::int32_t k = 1;
    while (list[k - 1] != -1) ++k;
    appendi32le(bytes, k);
    for (std::int32_t i = 0; i < k; ++i) appendi32le(bytes, list[i]);
  }
  appendu64le(bytes, checksum64(bytes.data(), bytes.size(), deepskyorderseed()));
  platform::makefolders(target.substr(0, target.rfind('/')));
  const auto write = [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); };
  return replacefile(target, write) == 0;
}

namespace {

// Writes the order to the cache folder, whole or not at all.
bool writeorder() { return writedeepskyorder(makepath(platform::usercachefolder(), deepskyordercachename())); }

// Builds the order of sector s from its deep-sky block, appending the list to `data`.
void buildsectororder(int s, std::vector<std::int32_t>& data) {
  const std::span<const std::uint8_t> block = sectordeepsky(s);
  const std::uint8_t* begin = block.data();
  const std::uint8_t* end = begin + block.size();
  struct Tentry {
    double key;
    std::int32_t offset;
  };
  std::vector<Tentry> entries;
  std::int32_t magbytes = static_cast<std::int32_t>(block.size());
  bool magfound = false;
  // A record that runs past the block ends the walk (at most one step per byte).
  for (const std::uint8_t* p = begin; p != nullptr && p < end;) {
    const std::uint8_t* next = deepskyfieldptr(p, deepskyfieldcount, end);
    if (next == nullptr) break;
    const auto offset = static_cast<std::int32_t>(p - begin);
    if (!magfound && deepskyrecordmagnitude(p) >= deepskynomagnitude) {
      magbytes = offset;
      magfound = true;
    }
    double key = 0;
    if (const std::uint8_t* size = deepskyfield(p, deepsky_size, end)) {
      const double a2 = norm2(loadf3le(size));
      const double d2 = norm2(recordposition(p));
      if (d2 > 0 && std::isfinite(a2 / d2)) key = a2 / d2;
    }
    entries.push_back({key, offset});
    p = next;
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Tentry& a, const Tentry& b) { return a.key > b.key; });
  for (const Tentry& e : entries) data.push_back(e.offset);
  data.push_back(-1);
  sectorstore.deepskymagbytes[static_cast<std::size_t>(s)] = magbytes;
}

}  // namespace

bool readdeepskyorder(std::FILE* f) {
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return false;
  std::uint8_t b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  const std::int64_t total = loadi32le(b);
  // Every list holds at least its -1, and a record is at least 20 bytes long.
  std::int64_t limit = sectorcount;
  for (const Tsectorheader& h : sectorstore.headers) limit += h.deepskylevelbytes[sectorlevelcount - 1] / 20;
  if (total < sectorcount || total > limit) return false;

  // The rest at once: a count and its list per sector, `total` entries in all (read as one block, not entry
  // by entry).
  std::vector<std::int32_t> data;
  std::vector<std::int32_t> start(sectorcount);
  const std::uint64_t need = 4 * static_cast<std::uint64_t>(sectorcount + total);
  struct stat st {};
  const long here = std::ftell(f);
  if (fstat(fileno(f), &st) != 0 || here < 0 ||
      static_cast<std::uint64_t>(st.st_size) != static_cast<std::uint64_t>(here) + need + checksumbytes)
    return false;  // not as long as its counts say
  // Decoded from the file's pages as they are (a view, not a copy).
  Tfileview view;
  try {
    data.reserve(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!view.open(f, static_cast<std::uint64_t>(here), static_cast<std::size_t>(need + checksumbytes)) ||
      view.size() != need + checksumbytes)
    return false;
  // The checksum of the count and the lists, made for the data read now: a damaged order, or one made for
  // other data, is built again.
  if (checksum64(view.data(), static_cast<std::size_t>(need), checksum64(b, 4, deepskyorderseed())) !=
      loadu64le(view.data() + need))
    return false;
  const std::uint8_t* at = view.data();
  const std::uint8_t* const end = at + need;
  for (int s = 0; s < sectorcount; ++s) {
    if (end - at < 4) return false;
    const std::int64_t k = loadi32le(at);
    at += 4;
    const std::int32_t blockbytes = sectorstore.headers[static_cast<std::size_t>(s)].deepskylevelbytes[19];
    if (k < 1 || static_cast<std::int64_t>(data.size()) + k > total || k - 1 > blockbytes / 20 || (end - at) / 4 < k)
      return false;
    start[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(data.size());
    for (std::int64_t i = 0; i < k; ++i, at += 4) {
      const std::int32_t v = loadi32le(at);
      const bool last = i == k - 1;
      if (last ? v != -1 : (v < 0 || v >= blockbytes)) return false;
      data.push_back(v);
    }
  }
  if (static_cast<std::int64_t>(data.size()) != total) return false;
  sectorstore.deepskyorderdata = std::move(data);
  sectorstore.deepskyorderstart = std::move(start);
  sectorstore.deepskymagbytes.assign(sectorcount, 0);
  return true;
}


// ---- 1. Header codec ----

void decodesectorheader(const std::uint8_t* b, Tsectorheader& out) {
  out = Tsectorheader{};
  for (int i = 0; i < 3; ++i) out.corner[i] = loadf3le(b + 12 * i);
  out.centre = loadf3le(b + 36);
  out.spare48 = loadi32le(b + 48);
  out.depth = loadi32le(b + 52);
  out.staroffset = loadi32le(b + 68);
  out.deepskyoffset = loadi32le(b + 72);
  for (int i = 0; i < sectorlevelcount; ++i) {
    out.starlevelbytes[i] = loadi32le(b + 96 + 4 * i);
    out.deepskylevelbytes[i] = loadi32le(b + 192 + 4 * i);
  }
}

void encodesectorheader(const Tsectorheader& h, std::uint8_t* b) {
  std::memset(b, 0, sectorheadersize);
  for (int i = 0; i < 3; ++i) writef3(b + 12 * i, h.corner[i]);
  writef3(b + 36, h.centre);
  storei32le(b + 48, h.spare48);
  storei32le(b + 52, h.depth);
  storei32le(b + 68, h.staroffset);
  storei32le(b + 72, h.deepskyoffset);
  for (int i = 0; i < sectorlevelcount; ++i) {
    storei32le(b + 96 + 4 * i, h.starlevelbytes[i]);
    storei32le(b + 192 + 4 * i, h.deepskylevelbytes[i]);
  }
}

int checksectorheader(const Tsectorheader& h, int index) {
  if (index < 0 || index >= sectorcount || h.depth != sectordepthof(index)) return -1;
  // Corners and centre are directions: finite and no longer than a unit vector.
  for (const T3fvector* v : {&h.corner[0], &h.corner[1], &h.corner[2], &h.centre}) {
    const double length2 = double{v->x} * v->x + double{v->y} * v->y + double{v->z} * v->z;
    if (!(length2 <= 1.02)) return -1;
  }
  for (const auto* counts : {&h.starlevelbytes, &h.deepskylevelbytes}) {
    if ((*counts)[0] < 0) return -1;
    for (int i = 1; i < sectorlevelcount; ++i)
      if ((*counts)[i] < (*counts)[i - 1]) return -1;
    if ((*counts)[sectorlevelcount - 1] > sectorblocklimit) return -1;
  }
  constexpr std::int64_t maxoffset = std::numeric_limits<std::int32_t>::max();
  if (h.staroffset < 0 || h.staroffset + std::int64_t{h.starlevelbytes[19]} > maxoffset) return -1;
  if (h.deepskyoffset < 0 || h.deepskyoffset + std::int64_t{h.deepskylevelbytes[19]} > maxoffset) return -1;
  return 0;
}

int readsectorheaders(const std::uint8_t* bytes, std::size_t size, Tsectorheaders& out) {
  out.assign(sectorcount, Tsectorheader{});
  bool valid = size >= static_cast<std::size_t>(sectorcount) * sectorheadersize;
  for (int s = 0; valid && s < sectorcount; ++s) {
    Tsectorheader& h = out[static_cast<std::size_t>(s)];
    decodesectorheader(bytes + static_cast<std::size_t>(s) * sectorheadersize, h);
    valid = checksectorheader(h, s) == 0;
  }
  if (valid) return sector_ok;
  std::fill(out.begin(), out.end(), Tsectorheader{});
  return sector_badheader;
}

int sectorexitcode(int result) {
  switch (result) {
    case sector_nomemory: return 2;
    case sector_noheader:
    case sector_badheader:
    case sector_medianeeded: return 4;
    default: return 0;
  }
}

// ---- 2. Buffers ----

Tsectorbuffer::Tsectorbuffer(Tsectorbuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

Tsectorbuffer& Tsectorbuffer::operator=(Tsectorbuffer&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool Tsectorbuffer::resize(std::size_t n) {
  if (n == size_) return true;
  if (n == 0) {
    release();
    return true;
  }
  if (n > size_ && sectorallocationfailures > 0) {
    --sectorallocationfailures;
    return false;
  }
  // realloc keeps the bytes; on success the old block is gone, so the owner lets go of it unfreed.
  void* grown = std::realloc(bytes_.get(), n);
  if (grown == nullptr) {
    // A shrink that cannot move keeps the larger block.
    if (n < size_) {
      size_ = n;
      return true;
    }
    return false;
  }
  static_cast<void>(bytes_.release());
  bytes_.reset(static_cast<std::uint8_t*>(grown));
  size_ = n;
  return true;
}

void Tsectorbuffer::release() {
  bytes_.reset();
  size_ = 0;
}

std::span<const std::uint8_t> sectorstars(int s) {
  if (!validsector(s)) return {};
  const Tsectorbuffer& b = sectorstore.stardata[static_cast<std::size_t>(s)];
  return {b.data(), static_cast<std::size_t>(sectorstore.headers[static_cast<std::size_t>(s)].starbytes)};
}

std::span<const std::uint8_t> sectordeepsky(int s) {
  if (!validsector(s)) return {};
  const Tsectorbuffer& b = sectorstore.deepskydata[static_cast<std::size_t>(s)];
  return {b.data(), static_cast<std::size_t>(sectorstore.headers[static_cast<std::size_t>(s)].deepskybytes)};
}

const std::int32_t* deepskyorder(int s) {
  if (s < 0 || s >= sectorcount || sectorstore.deepskyorderstart.size() != static_cast<std::size_t>(sectorcount))
    return nullptr;
  return sectorstore.deepskyorderdata.data() + sectorstore.deepskyorderstart[static_cast<std::size_t>(s)];
}

// ---- 3. Level loading ----

int loadsectorstars(int s, int level) {
  if (!validsector(s)) return sector_ok;
  // Make room under the budget before the sector grows.
  sectorstore.loading = s;
  for (int step = 0; step < kFreeStepLimit && sectorstore.totalstarbytes > std::int64_t{sectormemorybudget};
       ++step)
    if (freeleastusedsector(0) != 0) break;
  return loadlevel(s, level, kStars);
}

int loadsectordeepsky(int s, int level) { return loadlevel(s, level, kDeepsky); }

int ensuresector(int s, int starlevel, int deepskylevel) {
  if (!validsector(s)) return sector_ok;
  starlevel = std::clamp(starlevel, 0, sectorlevelcount - 1);
  deepskylevel = std::clamp(deepskylevel, 0, sectorlevelcount - 1);
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  if (starlevel <= h.starlevel && deepskylevel <= h.deepskylevel) return sector_ok;
  int result = sector_ok;
  if (starlevel > h.starlevel) result = loadsectorstars(s, starlevel);
  if (result == sector_nomemory) return result;
  if (h.depth < 3 && deepskylevel > h.deepskylevel) {
    const int r = loadsectordeepsky(s, deepskylevel);
    if (result == sector_ok) result = r;
  }
  return result;
}

// ---- 4. Eviction ----

int freeleastusedsector(int fatal) {
  const auto releaseimage = [] {
    return sectorstorehooks.releasebackgroundimage && sectorstorehooks.releasebackgroundimage(-1) != -1;
  };
  if (sectorstore.totalstarbytes < std::int64_t{sectormemorybudget} && releaseimage()) return 0;
  if (!use_usno_stars) freeusnofield();

  int chosen = -1;
  std::int32_t oldest = std::numeric_limits<std::int32_t>::min();
  for (int s = 0; s < static_cast<int>(sectorstore.headers.size()); ++s) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    if (s == sectorstore.loading || !holdsdata(h)) continue;
    if (chosen < 0 || h.age > oldest) {  // strictly larger: on equal ages the lower index stays
      chosen = s;
      oldest = h.age;
    }
  }
  if (chosen < 0) {
    if (releaseimage()) return 0;
    if (!fatal) return -1;
    showmessage(uistring(ui::outofmemory));
    return sector_nomemory;
  }
  evict(chosen);
  return 0;
}

int makeroom() { return freeleastusedsector(1) == 0 ? sector_ok : sector_nomemory; }

void unloadsectors() {
  for (int s = 0; s < static_cast<int>(sectorstore.headers.size()); ++s)
    if (holdsdata(sectorstore.headers[static_cast<std::size_t>(s)])) evict(s);
  sectorstore.loadedsectors = 0;
  sectorstore.totalstarbytes = 0;
  sectorstore.totaldeepskybytes = 0;
  if (!use_usno_stars) freeusnofield();
}

// ---- 5. Start-up and exit ----

int allocsectorstore() {
  try {
    sectorstore.headers.assign(sectorcount, Tsectorheader{});
    sectorstore.stardata.clear();
    sectorstore.deepskydata.clear();
    sectorstore.stardata.resize(sectorcount);
    sectorstore.deepskydata.resize(sectorcount);
    sectorstore.starfailed.assign(sectorcount, 0);
    sectorstore.deepskyfailed.assign(sectorcount, 0);
    sectornearflags.assign(sectorcount + 1, 0);
  } catch (const std::bad_alloc&) {
    return sector_nomemory;
  }
  sectorstore.loadedsectors = 0;
  sectorstore.totalstarbytes = sectorstore.totaldeepskybytes = 0;
  sectorstore.loading = -1;
  return sector_ok;
}

int loadsectorstore() {
  // A reload starts from nothing: data, open files and remembered folders.
  if (!sectorstore.headers.empty()) unloadsectors();
  closedatafiles();
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount) || sectornearflags.empty()) {
    if (const int r = allocsectorstore(); r != sector_ok) return r;
  }
  std::fill(sectorstore.headers.begin(), sectorstore.headers.end(), Tsectorheader{});
  sectorstore.starfailed.assign(sectorcount, 0);
  sectorstore.deepskyfailed.assign(sectorcount, 0);

  int folder = -1;
  Tstatus found;
  std::FILE* f = opendatafileat(sectorheaderfile, "rb", nullptr, &folder, &found);
  if (f == nullptr) {
    sectorstore.headers.clear();  // no store: every load is ignored until a header file is read
    // A disc that may hold the file is the window's question; its message comes when the user gives up.
    if (found.code == datafilemedianeeded) return sector_medianeeded;
    showmessage(uistring(ui::headerreaderror));
    return sector_noheader;
  }
  sectorstore.headertime = modificationtime(f);
  // The headers are decoded from the file's pages as they are (a view, not a copy of 1.8 MB).
  const std::size_t headerbytes = static_cast<std::size_t>(sectorcount) * sectorheadersize;
  Tfileview view;
  view.open(f, 0, headerbytes);
  keysky(view.bytes(), headerbytes, f);
  std::fclose(f);
  if (readsectorheaders(view.data(), view.size(), sectorstore.headers) != sector_ok) {
    sectorstore.headers.clear();
    showmessage(uistring(ui::headerreaderror));
    return sector_badheader;
  }
  pump();

  loadnametables();  // a table that cannot be read leaves its names out
  skyhooks.objectposition = objectpositionat;  // the locked star, deep-sky object or surface feature
  pump();
  for (int d = 0; d <= 360; ++d) {
    const double a = d * (std::numbers::pi / 180.0);
    degreesincos.sin[d] = std::sin(a);
    degreesincos.cos[d] = std::cos(a);
  }
  loadusernames();  // a file that cannot be read gives no names
  pump();
  loadcorrections();  // an overlay that cannot be read corrects nothing
  pump();
  const int order = loaddeepskyorder();
  return order == sector_nomemory ? order : sector_ok;
}

void freesectorstore() {
  unloadsectors();
  skynames.reset();
  correctionstate.reset();
  closedatafiles();
  sectorstore = Tsectorstore{};
  sectornearflags.clear();
  sectornearflags.shrink_to_fit();
}

// ---- 6. Deep-sky order ----

std::string deepskyordercachename() {
  char name[64];
  std::snprintf(name, sizeof name, "dati\\sortdeep-%016llx.tab", static_cast<unsigned long long>(sectorstore.filekey));
  return name;
}

int loaddeepskyorder() {
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return sector_noheader;
  sectorstore.deepskyorderdata.clear();
  sectorstore.deepskyorderstart.clear();
  sectorstore.deepskymagbytes.assign(sectorcount, 0);

  // The cached order of these data, unless it is older than the headers it indexes; then an installed one.
  if (std::FILE* f = openincachefolder(deepskyordercachename().c_str(), "rb")) {
    const bool fresh = modificationtime(f) >= sectorstore.headertime;
    const bool ok = fresh && readdeepskyorder(f);
    std::fclose(f);
    if (ok) return 0;
  }
  {
    std::FILE* f = nullptr;
    {
      const Tnodiscsearch nodiscs;  // no disc prompt for a file that can be rebuilt
      f = opendatafile(deepskyorderfile, "rb");
    }
    if (f) {
      const bool ok = readdeepskyorder(f);
      std::fclose(f);
      if (ok) return 0;
    }
  }

  // Build it from the deep-sky blocks of every sector.
  cdsearch = 1;
  std::vector<std::int32_t> data;
  std::vector<std::int32_t> start(sectorcount);
  for (int s = 0; s < sectorcount; ++s) {
    pump();
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    const bool held = holdsdata(h);
    const int previous = h.deepskylevel;
    const int r = loadsectordeepsky(s, sectorlevelcount - 1);
    if (r == sector_nomemory) return r;
    start[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(data.size());
    buildsectororder(s, data);
    // Leave the sector as it was: empty sectors are unloaded completely.
    if (!held) evict(s);
    else loadsectordeepsky(s, previous);
  }
  sectorstore.deepskyorderdata = std::move(data);
  sectorstore.deepskyorderstart = std::move(start);
  return writeorder() ? 1 : 2;
}
