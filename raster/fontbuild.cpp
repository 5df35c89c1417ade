// Building bitmap fonts from a system TrueType font (FreeType), and the chart fonts.
//
// A glyph is the character's whole cell as a black-and-white text renderer draws it: the character is
// drawn in black at pen x = 1 on the baseline of a 256 x 256 white canvas; when the outline reaches column
// 0 the glyph keeps that placement and two more columns than the advance, otherwise it is drawn again at
// pen x = 0 and is the advance wide. The cell is ascent + descent high. Then, while set pixels touch the
// right column or the bottom row of the cell, the cell grows by one (at most 254 a side). Set pixels get
// coverage 127.
//
// Sizes follow the Windows font mapper: a positive height is the cell height, ascent + descent from the
// OS/2 table (usWinAscent + usWinDescent), so the em is height * unitsPerEm / (winAscent + winDescent)
// pixels; it is taken down to whole pixels so that the hinted outlines fit the cell. The baseline lies
// round(height * winAscent / (winAscent + winDescent)) rows below the top of the cell.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/cachefiles.h"
#include "raster/fonts.h"

const char32_t greekcodepoints[24] = {0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03D1,
                                      0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0,
                                      0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D5, 0x03C7, 0x03C8, 0x03C9};

namespace {

// The sans-serif families the chart fonts are built from, in order of preference.
const char* const fontfamilies[] = {"DejaVu Sans", "Liberation Sans"};

constexpr int canvasside = 256;
constexpr int maxcell = 254;
constexpr std::uint8_t setcoverage = 127;

// The Unicode code point of a Windows-1252 byte (the unassigned bytes give their C1 control, which no
// font maps: they draw the font's missing-glyph box).
char32_t cp1252codepoint(unsigned char byte) {
  const std::string utf8 = platform::cp1252toutf8(std::string(1, static_cast<char>(byte)));
  const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.size() == 1) return u[0];
  if (utf8.size() == 2) return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
  return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
}

struct Tfreetype {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Tfreetype() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The black-and-white canvas a character is drawn on.
class Tcanvas {
 public:
  // Blank again: only the box the last drawing could have set is cleared (the rest is still blank).
  void clear() {
    for (int y = dirty_[1]; y <= dirty_[3]; ++y)
      std::memset(&pixels_[y][dirty_[0]], 0, static_cast<std::size_t>(dirty_[2] - dirty_[0] + 1));
    dirty_[0] = dirty_[1] = 0;
    dirty_[2] = dirty_[3] = -1;
  }
  bool at(int x, int y) const { return pixels_[y][x] != 0; }
  // The slot's 1-bit bitmap with its pen at (penx, baseline).
  void draw(const FT_GlyphSlot slot, int penx, int baseline) {
    clear();
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || !bm.buffer) return;
    const int left = penx + slot->bitmap_left;
    const int top = baseline - slot->bitmap_top;
    // The bitmap's box on the canvas holds every pixel set below.
    dirty_[0] = std::max(left, 0);
    dirty_[1] = std::max(top, 0);
    dirty_[2] = static_cast<int>(std::min<long long>(static_cast<long long>(left) + bm.width - 1, canvasside - 1));
    dirty_[3] = static_cast<int>(std::min<long long>(static_cast<long long>(top) + bm.rows - 1, canvasside - 1));
    for (unsigned j = 0; j < bm.rows; ++j) {
      const unsigned char* row = bm.buffer + static_cast<long>(j) * bm.pitch;
      const int y = top + static_cast<int>(j);
      if (y < 0 || y >= canvasside) continue;
      for (unsigned i = 0; i < bm.width; ++i) {
        const int x = left + static_cast<int>(i);
        if (x < 0 || x >= canvasside) continue;
        if (row[i >> 3] & (0x80 >> (i & 7))) pixels_[y][x] = 1;
      }
    }
  }
  // A set pixel in column x, rows 0..rows (inclusive), or in row y, columns 0..columns.
  bool columnset(int x, int rows) const {
    if (x < 0 || x >= canvasside) return false;
    for (int y = 0; y <= std::min(rows, canvasside - 1); ++y)
      if (pixels_[y][x]) return true;
    return false;
  }
  bool rowset(int y, int columns) const {
    if (y < 0 || y >= canvasside) return false;
    for (int x = 0; x <= std::min(columns, canvasside - 1); ++x)
      if (pixels_[y][x]) return true;
    return false;
  }

 private:
  std::uint8_t pixels_[canvasside][canvasside] = {};
  int dirty_[4] = {0, 0, -1, -1};  // x0, y0, x1, y1 of what may be set (empty when x0 > x1 or y0 > y1)
};

// One glyph by the cell rules above.
Tglyphimage renderglyph(FT_Face face, char32_t codepoint, int ascent, int cellheight, Tcanvas& canvas) {
  Tglyphimage out;
  const FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return out;
  const FT_GlyphSlot slot = face->glyph;
  const int cx = static_cast<int>((slot->advance.x + 32) >> 6);
  int width = cx;
  canvas.draw(slot, 1, ascent);
  if (canvas.columnset(0, cellheight))
    width = cx + 2;
  else
    canvas.draw(slot, 0, ascent);
  int height = cellheight;
  // Grow while the outline touches the right column or the bottom row (each step adds one; bounded).
  for (int step = 0; step < 2 * canvasside; ++step) {
    bool grown = false;
    if (width < maxcell && canvas.columnset(width, height)) {
      ++width;
      grown = true;
    }
    if (height < maxcell && canvas.rowset(height, width)) {
      ++height;
      grown = true;
    }
    if (!grown) break;
  }
  width = std::clamp(width, 0, maxcell);
  height = std::clamp(height, 0, maxcell);
  if (width == 0 || height == 0) return out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.bytes.resize(static_cast<std::size_t>(width) * height);
  for (int r = 0; r < height; ++r)
    for (int k = 0; k < width; ++k)
      if (canvas.at(k, r)) out.bytes[static_cast<std::size_t>(r) * width + k] = setcoverage;
  return out;
}

void seterror(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The file of a scalable face of exactly this family at least as heavy as fontconfig weight `fcweight` (any
// weight when fcweight is negative), upright or italic, as fontconfig knows the system's fonts; empty when there
// is none.
std::string fontconfigface(FcConfig* config, const char* family, int fcweight, bool italic = false,
                           bool* italicface = nullptr) {
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return path;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddInteger(pattern, FC_WEIGHT, fcweight < 0 ? FC_WEIGHT_REGULAR : fcweight);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* matchfamily = nullptr;
  FcChar8* file = nullptr;
  int matchweight = 0;
  FcBool scalable = FcFalse;
  int slant = FC_SLANT_ROMAN;
  // fontconfig always offers its best match: take it only when it is a face of the family asked for.
  bool same = false;
  for (int i = 0; match && !same && FcPatternGetString(match, FC_FAMILY, i, &matchfamily) == FcResultMatch; ++i)
    same = FcStrCmpIgnoreCase(matchfamily, reinterpret_cast<const FcChar8*>(family)) == 0;
  if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
      FcPatternGetInteger(match, FC_WEIGHT, 0, &matchweight) == FcResultMatch &&
      (fcweight < 0 || matchweight >= fcweight)) {
    path = reinterpret_cast<const char*>(file);
    if (italicface && FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
      *italicface = slant != FC_SLANT_ROMAN;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

}  // namespace

std::string findsystemfont(int weight) {
  // The faces found are kept while their files are there: loading fontconfig's configuration is most of the
  // cost of a look-up, and the chart fonts ask for a regular and a bold face one after the other, so both are
  // looked up under one configuration.
  // The start-up's threads ask at once (the splash window's glyphs and the chart's fonts at a first start).
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  static std::string found[2];  // regular, bold
  std::string& kept = found[weight >= 600 ? 1 : 0];
  if (!kept.empty() && ::access(kept.c_str(), R_OK) == 0) return kept;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  // A bold face of the first family that has one, else a face of the first family there is.
  std::string regular, bold;
  for (const char* family : fontfamilies)
    if (bold.empty()) bold = fontconfigface(config, family, FC_WEIGHT_BOLD);
  for (const char* family : fontfamilies)
    if (regular.empty()) regular = fontconfigface(config, family, -1);
  FcConfigDestroy(config);
  if (bold.empty()) bold = regular;
  found[0] = regular;
  found[1] = bold;
  return kept;
}

std::string findfontface(const std::string& family, int weight, bool italic, bool* italicface) {
  if (italicface) *italicface = false;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string path;
  const auto lookin = [&](const char* name) {
    if (weight >= 600) path = fontconfigface(config, name, FC_WEIGHT_BOLD, italic, italicface);
    if (path.empty()) path = fontconfigface(config, name, -1, italic, italicface);
  };
  if (!family.empty()) lookin(platform::cp1252toutf8(family).c_str());
  for (const char* fallback : fontfamilies)
    if (path.empty()) lookin(fallback);
  FcConfigDestroy(config);
  return path;
}

int buildbitmapfont(Tbitmapfont& font, const Tfontrequest& request, std::string* error) {
  const std::string path = request.facepath.empty() ? findsystemfont(request.weight) : request.facepath;
  if (path.empty()) {
    seterror(error, "Nessun carattere TrueType di sistema trovato (installare fonts-dejavu-core)");
    return -1;
  }
  const int cellheight = std::clamp(request.height, 1, maxcell);

  Tfreetype ft;
  FT_Error status = FT_Init_FreeType(&ft.library);
  if (status == 0) status = FT_New_Face(ft.library, path.c_str(), 0, &ft.face);
  if (status != 0 || !FT_IS_SCALABLE(ft.face) || ft.face->units_per_EM == 0) {
    seterror(error, "Impossibile leggere il carattere " + path);
    return status == FT_Err_Out_Of_Memory ? -2 : -1;
  }
  FT_Face face = ft.face;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (request.oblique) {
    // The slant of a synthesised italic: x += 0.2 y (16.16 fixed point).
    FT_Matrix shear{0x10000, 0x03333, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
  }

  // Cell metrics in font units: the Windows ascent and descent, or the face's own when there is no OS/2 table.
  double ascentunits = face->ascender, descentunits = -face->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascentunits = os2->usWinAscent;
    descentunits = os2->usWinDescent;
  }
  if (!(ascentunits + descentunits > 0)) {
    seterror(error, "Carattere senza metriche: " + path);
    return -1;
  }
  const int ppem = std::max(1, static_cast<int>(cellheight * face->units_per_EM / (ascentunits + descentunits)));
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    seterror(error, "Impossibile leggere il carattere " + path);
    return -1;
  }
  // The cell is the height asked for, split into ascent and descent in the font's proportions.
  const int ascent = static_cast<int>(std::lround(cellheight * ascentunits / (ascentunits + descentunits)));

  // The Greek letters replace the characters 177..200 when the font has all of them.
  bool greek = true;
  for (char32_t cp : greekcodepoints) greek = greek && FT_Get_Char_Index(face, cp) != 0;

  std::vector<Tglyphimage> glyphs;
  glyphs.reserve(224);
  auto canvas = std::make_unique<Tcanvas>();
  for (int ch = 32; ch < 256; ++ch) {
    const bool isgreek = greek && ch >= firstgreekcharacter && ch < firstgreekcharacter + 24;
    const char32_t cp = isgreek ? greekcodepoints[ch - firstgreekcharacter] : cp1252codepoint(static_cast<unsigned char>(ch));
    glyphs.push_back(renderglyph(face, cp, ascent, cellheight, *canvas));
  }
  const int made = makefont(font, glyphs);
  if (made != 0) {
    seterror(error, "Memoria insufficiente (buildbitmapfont)");
    return -2;
  }
  return 0;
}

// ---- The chart fonts ----------------------------------------------------------------------------------------------

Tchartfonts chartfonts;
int font_size = 0;

char fontsizecharacter(int fontsize) {
  if (fontsize >= 1 && fontsize <= 4) return static_cast<char>('0' + fontsize);
  if (fontsize == -1) return '0';
  return 't';
}

namespace {
// Cell heights by size -1, 0 (and any other value), 1, 2, 3, 4.
constexpr int smallheights[6] = {12, 14, 16, 19, 24, 30};
constexpr int mediumheights[6] = {13, 16, 19, 22, 27, 34};
int sizeslot(int fontsize) {
  if (fontsize == -1) return 0;
  if (fontsize >= 1 && fontsize <= 4) return fontsize + 1;
  return 1;
}

}  // namespace

// ---- Built fonts kept in files ------------------------------------------------------------------------------------

namespace {

// The identity of a TrueType file: its size and time of last change; false when it cannot be examined.
bool faceidentity(const std::string& path, std::int64_t& size, std::int64_t& changed) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  size = static_cast<std::int64_t>(st.st_size);
  changed = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

constexpr std::size_t facetrailerbytes = 4 + 8 + 8;  // the path's length, the face's size and time of change

// The TrueType file a request builds from.
std::string facepathof(const Tfontrequest& request) {
  return request.facepath.empty() ? findsystemfont(request.weight) : request.facepath;
}

// Reads a built font's file from a stream; 0, or -1 when it is not one or stands for another face.
int readbuiltfontfile(Tbitmapfont& font, std::FILE* f) {
  if (!f) return -1;
  std::vector<std::uint8_t> bytes;
  const std::size_t limit = maxfontbytes + (maxfontglyphs + 1) * std::size_t{8} + facetrailerbytes + 4096;
  const int read = raster::readwholestream(f, limit, bytes);
  std::fclose(f);
  return read == 0 ? readbuiltfont(font, bytes.data(), bytes.size()) : -1;
}

}  // namespace

std::string encodebuiltfont(const Tbitmapfont& font, const std::string& facepath) {
  std::int64_t size = 0, changed = 0;
  if (!faceidentity(facepath, size, changed) || facepath.size() > 4096) return {};
  std::string out = encodefont(font);
  out += facepath;
  appendu32le(out, static_cast<std::uint32_t>(facepath.size()));
  appendu64le(out, static_cast<std::uint64_t>(size));
  appendu64le(out, static_cast<std::uint64_t>(changed));
  appendchecksum(out);
  return out;
}

int readbuiltfont(Tbitmapfont& font, const std::uint8_t* data, std::size_t size) {
  if (!data || size < facetrailerbytes + checksumbytes || !checksumtrailerok(data, size)) return -1;
  const std::uint8_t* trailer = data + size - checksumbytes - facetrailerbytes;
  const std::uint32_t pathsize = loadu32le(trailer);
  if (pathsize > static_cast<std::size_t>(trailer - data)) return -1;
  const std::string path(reinterpret_cast<const char*>(trailer - pathsize), pathsize);
  std::int64_t facesize = 0, changed = 0;
  if (!faceidentity(path, facesize, changed) || static_cast<std::uint64_t>(facesize) != loadu64le(trailer + 4) ||
      static_cast<std::uint64_t>(changed) != loadu64le(trailer + 12))
    return -1;
  Tbitmapfont read;
  if (readfont(read, data, static_cast<std::size_t>(trailer - pathsize - data), fontfileplain) != 0) return -1;
  font = std::move(read);
  return 0;
}

int buildfontfile(const Tfontrequest& request, std::string& bytes, std::string* error) {
  Tfontrequest asked = request;
  asked.facepath = facepathof(request);
  Tbitmapfont font;
  const int built = buildbitmapfont(font, asked, error);
  if (built != 0) return built;
  bytes = encodebuiltfont(font, asked.facepath);
  if (bytes.empty()) {
    seterror(error, "Impossibile leggere il carattere " + asked.facepath);
    return -1;
  }
  return 0;
}

int loadorbuildfont(Tbitmapfont& font, const char* name, const Tfontrequest& request, std::string* error) {
  // The file installed with the data, then the one of the per-user cache.
  std::FILE* installed = nullptr;
  {
    const Tnodiscsearch nodiscs;
    installed = opendatafile(name, "rb");
  }
  if (readbuiltfontfile(font, installed) == 0 || readbuiltfontfile(font, openincachefolder(name, "rb")) == 0) return 0;
  Tfontrequest asked = request;
  asked.facepath = facepathof(request);
  const int built = buildbitmapfont(font, asked, error);
  if (built != 0) return built;
  // A cache that cannot be written is no failure: the font is built again at the next start.
  const std::string bytes = encodebuiltfont(font, asked.facepath);
  if (bytes.empty() || !raster::writecachefile(name, bytes.data(), bytes.size()))
    std::fprintf(stderr, "%s\n", platform::cp1252toutf8(std::string("Impossibile scrivere ") + name).c_str());
  return 0;
}

// ---- The chart fonts (sizes) --------------------------------------------------------------------------------------

Tnamedfont chartfontof(int fontsize, bool medium) {
  Tnamedfont out;
  char name[32];
  std::snprintf(name, sizeof name, medium ? "dati\\medfn%c.dat" : "dati\\smallfn%c.dat", fontsizecharacter(fontsize));
  out.name = name;
  out.request.height = medium ? mediumfontheight(fontsize) : smallfontheight(fontsize);
  out.request.weight = medium ? 700 : 500;
  return out;
}

Tnamedfont splashfontof(bool bold) {
  Tnamedfont out;
  out.name = bold ? splashboldfontname : splashtextfontname;
  out.request.height = bold ? splashboldcell : splashtextcell;
  out.request.weight = bold ? 700 : 400;
  return out;
}

std::vector<Tnamedfont> installedfonts() {
  return {chartfontof(0, false), chartfontof(0, true), splashfontof(true), splashfontof(false)};
}

int smallfontheight(int fontsize) { return smallheights[sizeslot(fontsize)]; }
int mediumfontheight(int fontsize) { return mediumheights[sizeslot(fontsize)]; }

int loadchartfonts(std::string* error) {
  const Tnamedfont small = chartfontof(font_size, false), medium = chartfontof(font_size, true);
  int result = loadorbuildfont(chartfonts.small, small.name.c_str(), small.request, error);
  chartfonts.label = chartfonts.small;
  const int second = loadorbuildfont(chartfonts.medium, medium.name.c_str(), medium.request, result == 0 ? error : nullptr);
  if (result == 0) result = second;
  return result;
}

void freechartfonts() {
  freefont(chartfonts.small);
  freefont(chartfonts.medium);
  chartfonts.label = Tbitmapfont{};
}
