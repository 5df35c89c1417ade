// The sky sector store: the sector headers, on-demand loading of star and deep-sky blocks level by level
// under a memory budget, eviction, and the deep-sky size order.
//
// The sky is divided into 6820 triangular sectors, the faces of an icosahedron split four ways per depth
// down to depth 4 (see sky/visibility.h for the mesh). Each sector owns a block of star records in the star
// file of its depth and, for depths 0 to 2, a block of deep-sky records in "dati\deepsky.tab". A block is
// ordered by magnitude, brightest first (deep-sky objects without magnitude last), and cut into 20
// cumulative levels: level L is the first n_L bytes of the block; level 0 means no data. A request for a
// deeper level reads only the bytes it lacks. Only star bytes count against `sectormemorybudget`.
//
// Errors are returned, never fatal here: a function that cannot free memory returns sector_nomemory and one
// that cannot read the headers sector_noheader / sector_badheader; the program's top level ends the process
// with sectorexitcode(result) (2 and 4) after the message has been shown.
//
// Files: "dati\sectors.hdr" (6820 headers of 272 bytes), the star files "dati\sect_6.tab",
// "dati\sect6_8.tab", "dati\sect8_9.tab", "dati\sect9_11.tab", "dati\sect11_.tab" (depths 0..4) and
// "dati\deepsky.tab" are read through the data-file locator. "dati\sortdeep.tab" is a derived cache: read
// from the per-user cache folder (then from the installed data), rebuilt and written to the cache folder
// when missing, damaged or older than the sector headers. The cached copy is named after the data it was
// built from (deepskyordercachename: the file key of the store), so that two data folders, or a folder
// rebuilt in place, never read each other's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/base/cbuffer.h"
#include "core/base/projection.h"  // sectordepthcount and sectorradiuscos of the mesh
#include "core/base/vecmath.h"
#include "platform/pages.h"

constexpr int sectorcount = 6820;
constexpr int sectorlevelcount = 20;
constexpr int sectorheadersize = 272;  // bytes per header in "dati\sectors.hdr"

// First sector index of each depth (and the total at the end); children of sector s at depth d < 4 are
// sectordepthstart[d + 1] + 4 (s - sectordepthstart[d]) + i, i = 0..3.
inline constexpr int sectordepthstart[sectordepthcount + 1] = {0, 20, 100, 420, 1700, 6820};
// Stars of depth d are fainter than sectordepthmag[d - 1] and brighter than sectordepthmag[d] (1/100 mag).
inline constexpr int sectordepthmag[sectordepthcount] = {600, 800, 900, 1100, 65535};

// Data files as the locator names them.
extern const char* const sectorheaderfile;                    // "dati\sectors.hdr"
extern const char* const sectorstarfiles[sectordepthcount];   // "dati\sect_6.tab" .. "dati\sect11_.tab"
extern const char* const deepskydatafile;                     // "dati\deepsky.tab"
extern const char* const deepskyorderfile;                    // "dati\sortdeep.tab" (cache)
// The name of the cached order in the per-user cache folder for the data read: "dati\sortdeep-<key>.tab"
// with the store's filekey in 16 hexadecimal digits.
std::string deepskyordercachename();

// Depth of sector s (0..6819) from its index.
constexpr int sectordepthof(int s) {
  int d = 0;
  while (d < sectordepthcount - 1 && s >= sectordepthstart[d + 1]) ++d;
  return d;
}

// One sector header. The file form is 272 bytes (offsets in the comments); the pointer and "not used"
// words of the file are written as 0 and ignored when read, and the run-time words are 0 after reading.
struct Tsectorheader {
  T3fvector corner[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // 0, 12, 24: unit vectors, J2000 scene frame
  T3fvector centre{0, 0, 0};      // 36: centre direction
  std::int32_t spare48 = 0;       // 48: read by nothing, kept so that a header round-trips
  std::int32_t depth = 0;         // 52: 0..4, selects the star file
  std::int32_t staroffset = 0;    // 68: offset of the star block in the star file of the depth
  std::int32_t deepskyoffset = 0; // 72: offset of the deep-sky block in "dati\deepsky.tab"
  std::int32_t starlevelbytes[sectorlevelcount] = {};     // 96: n_L of the star block, non-decreasing
  std::int32_t deepskylevelbytes[sectorlevelcount] = {};  // 192: n_L of the deep-sky block

  // Run-time words (file offsets 56, 60, 64, 76, 80, 176).
  std::int32_t visible = 0;       // set by the visibility marking
  std::int32_t starlevel = 0;     // star level held, 0 = none
  std::int32_t deepskylevel = 0;  // deep-sky level held, 0 = none
  std::int32_t age = 0;           // frames since the sector's data was last loaded (the painter counts)
  std::int32_t starbytes = 0;     // star bytes held
  std::int32_t deepskybytes = 0;  // deep-sky bytes held
};

// File form of a header: 272 bytes at `bytes`. Decoding sets the run-time words to 0; encoding writes 0
// for them and for the pointer and unused words.
void decodesectorheader(const std::uint8_t* bytes, Tsectorheader& out);
void encodesectorheader(const Tsectorheader& header, std::uint8_t* bytes);
// 0 when the header read for sector `index` is usable: its corners and centre are finite and no longer
// than unit vectors, its depth matches the index, level byte counts
// start at 0 or more, never decrease, stay below sectorblocklimit, and offset + count fits the files'
// 32-bit offsets. -1 otherwise.
int checksectorheader(const Tsectorheader& header, int index);
// Decodes and checks the 6820 headers of a header file image of `size` bytes into `out` (6820 entries).
// sector_ok, or sector_badheader (out then all zero) when the image is short or a header fails the check.
// The headers of the store (6820 of 248 bytes): in whole large pages, which come into memory in one fault instead
// of one per small page.
using Tsectorheaders = std::vector<Tsectorheader, platform::Tlargeblockallocator<Tsectorheader>>;
int readsectorheaders(const std::uint8_t* bytes, std::size_t size, Tsectorheaders& out);
// Largest block a header may declare (bytes); real blocks are a few kilobytes.
constexpr std::int32_t sectorblocklimit = 1 << 28;

// Results of the store's functions.
enum : int {
  sector_ok = 0,
  sector_nofile = -1,     // a data file could not be opened: the sector stays without that data
  sector_nomemory = -2,   // nothing left to free: the program ends with exit code 2
  sector_readerror = -3,  // seek or read failed: the sector keeps its previous level
  sector_noheader = -4,   // "dati\sectors.hdr" missing: the program ends with exit code 4
  sector_badheader = -5,  // "dati\sectors.hdr" short or inconsistent: exit code 4 as well
  sector_medianeeded = -6,  // "dati\sectors.hdr" not found while the discs are searched: the window may ask
                            // for the disc and load again; exit code 4 when it does not
};
// The process exit code for a result of this module: 2 for sector_nomemory, 4 for the header errors,
// 0 for the others (not fatal).
int sectorexitcode(int result);

// An owned heap block grown and shrunk in place (realloc), so that a deeper level keeps the bytes it has.
class Tsectorbuffer {
 public:
  Tsectorbuffer() = default;
  Tsectorbuffer(const Tsectorbuffer&) = delete;
  Tsectorbuffer& operator=(const Tsectorbuffer&) = delete;
  Tsectorbuffer(Tsectorbuffer&& other) noexcept;
  Tsectorbuffer& operator=(Tsectorbuffer&& other) noexcept;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // Sets the size to n bytes keeping the first min(n, size) bytes; false (nothing changed) when the
  // memory is not available. n = 0 frees the block.
  bool resize(std::size_t n);
  void release();

 private:
  Tcbuffer<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// A data file the store keeps open between loads, with the locator's remembered folder.
struct Tsectorfile {
  std::FILE* file = nullptr;
  int folderindex = -2;  // the locator's remembered folder: -2 not looked for yet
  int fromcd = 0;        // 1: found in a CD folder (closed again after every read)
  std::uint64_t missingstamp = 0;  // datafolderstamp() when it was last found missing; 0 not missing
};

// Services of modules built on top of the store. Each stays null, and its step does nothing, until the
// module that provides it sets it.
struct Tsectorstorehooks {
  // Background-image cache of the chart painter: frees the least recently used image other than `keep`
  // (-1: any) and returns its index, or -1 when none could be freed.
  int (*releasebackgroundimage)(int keep) = nullptr;
  // The shell's start-up window: called between two steps of loadsectorstore so that the splash can update
  // itself. Never called inside a frame (platform::frameinprogress).
  void (*pumpmessages)() = nullptr;
};
extern Tsectorstorehooks sectorstorehooks;

// The sky's configuration words (set by the settings dialogs and situation loading): one record with the
// start-up values; reset() puts them back. The names below it are references into it.
struct Tskysettings {
  // The USNO-A stars are shown. While it is off the USNO field is the first thing freed under memory
  // pressure.
  int use_usno_stars = 0;
  // Read by the sector marking (sky/visibility.h): the limiting magnitude of the stars (1/100 mag), whether
  // deep-sky objects are shown and whether their symbols are drawn.
  int star_limit_mag = 650;
  int show_deepsky = 1;
  int show_deepsky_symbols = 1;

  void reset() { *this = Tskysettings{}; }
};
extern Tskysettings skysettings;
inline int& use_usno_stars = skysettings.use_usno_stars;
inline int& star_limit_mag = skysettings.star_limit_mag;
inline int& show_deepsky = skysettings.show_deepsky;
inline int& show_deepsky_symbols = skysettings.show_deepsky_symbols;

// The store.
struct Tsectorstore {
  Tsectorheaders headers;                    // 6820 after allocsectorstore
  std::vector<Tsectorbuffer> stardata;       // per sector: the star bytes held
  std::vector<Tsectorbuffer> deepskydata;    // per sector: the deep-sky bytes held
  int loadedsectors = 0;                     // sectors holding star or deep-sky data
  std::int64_t totalstarbytes = 0;
  std::int64_t totaldeepskybytes = 0;
  int loading = -1;                          // the sector being loaded; never evicted; -1 none
  Tsectorfile starfiles[sectordepthcount];   // per depth
  Tsectorfile deepskyfile;
  // Per sector: 1 when its star or deep-sky block was found damaged (short file, bytes that are no records);
  // it is not read again in this run and its objects are left out.
  std::vector<std::uint8_t> starfailed;
  std::vector<std::uint8_t> deepskyfailed;
  std::int64_t headertime = 0;               // modification time of the headers read (ns)
  // What the sky data read are, computed when the headers are read (0 before): `contentkey` from the header
  // bytes and the sizes of the star and deep-sky files (the same for a copy of the folder; another for a
  // rebuilt one, whose records lie elsewhere), `filekey` from that and the device, inode, size and
  // modification time of the header and deep-sky files (another for every other folder or any rewrite).
  std::uint64_t contentkey = 0;
  std::uint64_t filekey = 0;

  // Deep-sky size order: per sector the byte offsets of its deep-sky records, largest apparent size
  // first, ending with -1; deepskyorderstart[s] indexes the list of sector s in deepskyorderdata.
  std::vector<std::int32_t> deepskyorderdata;
  std::vector<std::int32_t> deepskyorderstart;
  // Per sector: byte offset of the first deep-sky record without magnitude (the bytes of the part with
  // magnitudes). Filled only when the order is built; 0 when it was read (consumers then scan from 0).
  std::vector<std::int32_t> deepskymagbytes;
};
extern Tsectorstore sectorstore;

// Per sector: 1 when its triangle holds the direction last given to marksectorsnear; entry 6820 stands
// for the objects outside the sectors (allocated here, set by the visibility marking).
extern std::vector<std::int32_t> sectornearflags;

// Sine and cosine of 0, 1, ..., 360 degrees, filled by loadsectorstore (orbit ellipses of double stars).
struct Tdegreetables {
  double sin[361];
  double cos[361];
};
extern Tdegreetables degreesincos;

// Test seam: the next n buffer allocations of the store fail as if the memory were exhausted.
extern int sectorallocationfailures;

// ---- Operations -------------------------------------------------------------------------------------------

// Allocates the header array, the buffers and the near flags (6821). 0, or sector_nomemory.
int allocsectorstore();
// Start-up: unloads anything held, reads the 6820 headers (run-time words 0), loads the name tables
// (hooks), fills degreesincos, loads user names and corrections (hooks) and the deep-sky order. 0, or
// sector_noheader / sector_badheader (message UI 40208 shown), sector_medianeeded (nothing shown: the header
// file may be on a disc that is not there) or sector_nomemory.
int loadsectorstore();
// Makes sector s hold at least `starlevel` star levels and `deepskylevel` deep-sky levels (each clamped to
// 0..19; deep-sky only for depths 0..2). Sectors outside 0..6819 are ignored. 0, or the first error of the
// loads (the sector then keeps what it could load).
int ensuresector(int s, int starlevel, int deepskylevel);
// Sets sector s to exactly `level` (0..19) star or deep-sky levels, growing or shrinking; level 0 frees
// the data. Reads only the missing bytes, and takes them only when they are whole records with finite
// positions. 0, sector_nofile (the sector drops that data), sector_readerror (previous level kept; the block
// is marked damaged and not read again) or sector_nomemory (previous level kept). A missing file and a damaged
// one are each told once per run and file (core/base/filenotices.h).
int loadsectorstars(int s, int level);
int loadsectordeepsky(int s, int level);
// Frees one unit of cache memory: a background image while the star bytes are under budget, the USNO
// field when its stars are not shown, else the sector with the largest age (ties: the lower index; never
// the one being loaded). 0 when something was freed or the star bytes are under budget and an image was
// freed; -1 when nothing could be freed and `fatal` is 0; with `fatal`, message UI 40400 and
// sector_nomemory.
int freeleastusedsector(int fatal);
// freeleastusedsector(1): called by every cache allocation that failed, before it tries again.
int makeroom();
// Frees all sector data (and the USNO field when its stars are not shown).
void unloadsectors();
// Exit: unloads everything, frees headers, near flags, order and names, closes the data files.
void freesectorstore();
// Reads or builds the deep-sky size order. 0 read, 1 built and written to the cache folder, 2 built but
// the cache could not be written (the order stays in memory), or sector_nomemory.
int loaddeepskyorder();
// The file form: int32 total T (the sum over all sectors of list length + 1); per sector 0..6819 int32 k (the
// list's length with its -1) and k int32 values; last the u64 checksum (FNV-1a, core/base/bytes.h) of every byte
// before it, started from the checksum of the store's contentkey (8 bytes, little-endian), so that an order made
// for other sky data, or damaged but still well formed (empty lists, shifted offsets), fails it and is built
// again as a missing one would be.
// Reads a deep-sky order file into the store against the headers held; false, changing nothing, when it is
// short or longer than its counts, fails its checksum, is inconsistent or names offsets outside the sectors'
// deep-sky blocks. (loaddeepskyorder's reader.)
bool readdeepskyorder(std::FILE* f);
// Writes the deep-sky order in force to the file `target` (its folder made when missing), whole or not at all
// (replacefile); the form the cache and the data folder's "dati\sortdeep.tab" hold. False when it cannot.
bool writedeepskyorder(const std::string& target);

// The bytes sector s holds (empty when none or s is out of range).
std::span<const std::uint8_t> sectorstars(int s);
std::span<const std::uint8_t> sectordeepsky(int s);
// The deep-sky order list of sector s (offsets ending with -1), or null when no order is loaded.
const std::int32_t* deepskyorder(int s);
