// Bitmap fonts and text.
//
// Every text the chart draws into the frame buffer (labels of stars, objects, grids, scales, legends) uses
// the library's bitmap fonts: an array of glyph coverage bitmaps for the characters 32 and up. Text is
// Windows-1252; glyph i is the character 32 + i. The chart fonts have 224 glyphs (characters 32..255), set
// pixels of coverage 127, and the Greek letters alpha..omega in place of the characters 177..200.
//
// Font file (little-endian, no header besides what follows):
//   palette    768 bytes, file kind 5 only: 256 triplets red, green, blue (skipped)
//   count      uint32, number of glyphs
//   glyphs     count times: uint32 width, uint32 height, then width x height coverage bytes row by row
// The chart fonts are files of kind 6 (no palette).
//
// In memory every glyph is padded: height + 1 rows of width + 1 bytes, each row ending in a zero byte and
// the last row all zero; the sub-pixel drawing reads the padding as the glyph's right and bottom
// neighbours. One allocation holds the glyph array followed by all coverage bytes.
//
// Coverage: 0 empty; a byte v scales a colour channel c to min(255, v * c >> 7).
//
// Sections: font records and files; drawing; measuring and alignment; font building; the chart fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- Font records and files ------------------------------------------------------------------------------

struct Tbitmapglyph {
  std::uint32_t width = 0;        // pixels
  std::uint32_t height = 0;       // rows
  std::uint8_t* bits = nullptr;   // (height + 1) rows of (width + 1) bytes, inside the font's allocation
  // The inked part: every non-zero byte lies in columns inkx0..inkx1 and rows inky0..inky1 (x0 > x1 when the
  // glyph is blank); drawing skips the rest. The whole glyph unless the font's loader says less.
  std::uint16_t inkx0 = 0, inky0 = 0, inkx1 = 0xFFFF, inky1 = 0xFFFF;
};

// A bitmap font: count glyphs for the characters 32 .. 32 + count - 1. The glyph array (and the coverage
// bytes behind it) is one block from the C heap, shared by the record and its copies: a copy is shallow, and
// the block is freed when the last record that holds it lets it go (freefont, or the record's end).
struct Tbitmapfont {
  std::uint32_t count = 0;
  Tbitmapglyph* glyphs = nullptr;
  std::shared_ptr<void> block;  // owns the memory `glyphs` points into
};

// File kinds of loadfont.
enum : int { fontfilepalette = 5, fontfileplain = 6 };

// Limits on font files: a file with more glyphs, a larger glyph or more bytes in all is refused.
constexpr std::uint32_t maxfontglyphs = 65536;
constexpr std::uint32_t maxglyphside = 4096;
constexpr std::size_t maxfontbytes = std::size_t{64} << 20;

// Loads a font file (kind 5 skips the 768-byte palette) into the padded layout. The file is looked for in
// the installed data folders (opendatafile, without asking for a disc) and then in the per-user cache
// folder, where built fonts are saved.
// 0 on success. -1 when the file is missing or not a font file of that kind (the font is left as it
// was), or when memory runs out (the font is then empty: count 0, no glyphs).
int loadfont(Tbitmapfont& font, const char* name, int kind);
// The same from bytes in memory (the file's whole contents).
int readfont(Tbitmapfont& font, const std::uint8_t* data, std::size_t size, int kind);
// Writes count and every glyph (width, height, width x height bytes without the padding) as a kind-6 file
// into the per-user cache folder under `name`, through a temporary file renamed over the target. 0, or -1
// when the file cannot be created or a write fails (nothing is left behind).
int savefont(const Tbitmapfont& font, const char* name);
// The file's bytes (what savefont writes).
std::string encodefont(const Tbitmapfont& font);
// Frees the glyph array and empties the record.
void freefont(Tbitmapfont& font);

// One glyph as it stands in a file: width x height coverage bytes row by row, no padding.
struct Tglyphimage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};
// Lays the glyphs out in the padded layout and replaces the font with them. 0, or -1 when a glyph's
// bytes do not match its size or a limit is exceeded, -2 when memory runs out (the font is left as it was
// in both cases).
int makefont(Tbitmapfont& font, const std::vector<Tglyphimage>& glyphs);

// ---- Drawing -------------------------------------------------------------------------------------------------

// Text flags word: bits 0..23 the colour 0xRRGGBB; bit 24 travels with the colour (plain writes store it in
// the pixel's fourth byte); textadditive adds the light instead of writing it; textcoverage lets the glyph
// bytes scale the colour instead of writing the full colour at every non-zero byte.
enum : std::uint32_t { textcolourmask = 0x1FFFFFF, textadditive = 0x2000000, textcoverage = 0x4000000 };

// Draws the string at an integer position: the top-left pixel of each glyph at the pen. Line feed moves
// the pen one line height down (x unchanged), carriage return back to the start x; other bytes below 32 and
// characters the font lacks draw nothing and do not move the pen. After a glyph the pen moves by width +
// spacing, or by -spacing when spacing < 0 (fixed pitch). Pixels by the flags: additive + coverage
// addpixel of min(255, c * v >> 7) per channel; additive addpixel of the colour; coverage putpixel of the
// scaled channels with bit 24; neither putpixel of flags & 0x1FFFFFF. Clipped to the clip rectangle and
// the band; the puts go through the primary pixel writer (copy or XOR mode).
void drawtext(const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags, int spacing,
              int lineheight);
// The same at a sub-pixel position: ix = floor(x), fx = trunc((x - ix) * 256), likewise y. In coverage
// modes a glyph covers the columns ix .. ix + width and rows iy .. iy + height - 1 from the pen, with the
// coverage of column k, row r
//   v = ((a fx + b (255 - fx)) fy + (c fx + d (255 - fx)) (255 - fy)) >> 15
// (b = g[r][k], a = g[r][k - 1], d = g[r + 1][k], c = g[r + 1][k - 1], a = c = 0 at k = 0), capped at
// 255; pixels with v = 0 are left alone. Additive + coverage: addpixelgamma of min(255, c * v >> 8) per
// channel; coverage: blendpixelgamma of the colour with alpha v; additive: addpixel of the colour at every
// non-zero byte; neither: putpixel. The pen advances on whole pixels as in drawtext.
void drawtextf(const Tbitmapfont& font, float x, float y, const char* text, std::uint32_t flags, int spacing,
               int lineheight);

// ---- Measuring and alignment -----------------------------------------------------------------------------------

// Alignment flags: textcentrex centres horizontally, else textright right-aligns; textcentrey centres
// vertically, else textbottom bottom-aligns; 0 is left and top.
enum : int { textcentrex = 1, textright = 2, textcentrey = 4, textbottom = 8 };

// The advance of a string on one line (the sum over the characters the font has of width + spacing, or
// -spacing for fixed pitch; the spacing after the last character included) and its height (the tallest of
// those glyphs). Bytes below 32 count nothing.
struct Ttextextent {
  int width = 0;
  int height = 0;
};
Ttextextent textextent(const Tbitmapfont& font, const char* text, int spacing);

// Moves (x, y) for the alignment of textextent's total advance and height h: centre x -= total >> 1,
// right x -= total; centre y -= h >> 1, bottom y -= h. Returns h.
int measuretext(const Tbitmapfont& font, int& x, int& y, const char* text, int spacing, int align);
// Float twin (halves as * 0.5).
int measuretextf(const Tbitmapfont& font, float& x, float& y, const char* text, int spacing, int align);
// measuretext then drawtext.
void drawtextalign(int align, const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags,
                   int spacing, int lineheight);
// The same (the form that takes its values as a plain argument list).
void textoutalign(int align, const Tbitmapfont& font, int x, int y, const char* text, std::uint32_t flags,
                  int spacing, int lineheight);
// measuretextf then drawtextf.
void drawtextalignf(int align, const Tbitmapfont& font, float x, float y, const char* text, std::uint32_t flags,
                    int spacing, int lineheight);
// The gap between a label and its anchor: horizontally 2 for left-aligned (align & 3 = 0), -2 for
// right-aligned (align & 3 = 2), 0 otherwise; vertically 2 for top-aligned (align & 12 = 0), -2 for
// bottom-aligned ((align >> 2) & 3 = 2), 0 otherwise.
int halignoffset(int align);
int valignoffset(int align);

// ---- Font building (FreeType) ------------------------------------------------------------------------------------

// What the chart asks of a system font: the cell height in pixels (ascent + descent, as the Windows font
// mapper reads a positive height), the weight (400 normal, 500 medium, 700 bold; 600 and above take the
// bold face) and, optionally, the TrueType file to use instead of the system sans-serif font.
struct Tfontrequest {
  int height = 16;
  int weight = 400;
  std::string facepath;
  bool oblique = false;  // slant the upright outlines (an italic asked of a family without an italic face)
};

// The TrueType file of a family (Windows-1252 name, compared without case) in the weight and, when asked, an
// italic or oblique style, as fontconfig knows the system's fonts. The system sans-serif family (as
// findsystemfont) serves for an empty name or a family without a scalable face; empty when there is none at
// all. *italicface (may be null) tells whether the file found is slanted itself.
std::string findfontface(const std::string& family, int weight, bool italic, bool* italicface = nullptr);

// The system sans-serif TrueType file of the weight, looked for at the Debian paths of DejaVu Sans and
// Liberation Sans; empty when none exists. A file found is kept for the next call while it is there.
std::string findsystemfont(int weight);

// Builds the 224 glyphs of the characters 32..255 from a TrueType font rendered in black and white: every
// glyph is the character's cell (its advance wide, ascent + descent high, grown where the outline spills
// over) with 127 for set pixels. The characters 177..200 hold the 24 Greek letters alpha..omega (when the
// font has them all). 0 on success; -1 when no font file is found or FreeType cannot read it, -2 when
// memory runs out; *error (may be null) then receives the reason. The font is replaced only on success.
int buildbitmapfont(Tbitmapfont& font, const Tfontrequest& request, std::string* error = nullptr);

// A built font's file: the font's bytes (encodefont), then the TrueType file it was built from - its path, the
// path's length (u32), the file's size and time of last change (u64, nanoseconds) - and the checksum of all the
// bytes before it (core/base/checksum.h). The file stands for the font only while that TrueType file is there
// unchanged: a damaged file, or one of another face or another version of it, is built again.
// encodebuiltfont: the file's bytes, empty when the TrueType file cannot be examined.
std::string encodebuiltfont(const Tbitmapfont& font, const std::string& facepath);
// 0 with the font read (replaced), or -1 when the bytes are not such a file or stand for a face not on the system.
int readbuiltfont(Tbitmapfont& font, const std::uint8_t* data, std::size_t size);
// Builds the font asked for (buildbitmapfont) into a built font's file; 0, -1 or -2 as buildbitmapfont.
int buildfontfile(const Tfontrequest& request, std::string& bytes, std::string* error = nullptr);

// Reads the built font's file `name` installed with the data (the data folder's build writes the fonts of
// installedfonts, so that no user's first start builds them) or else the one of the per-user cache; when neither
// stands for the font, builds it from the system font (buildbitmapfont) and saves it under that name in the
// per-user cache. 0, -1 or -2 as buildbitmapfont; a font that fails keeps its previous glyphs.
int loadorbuildfont(Tbitmapfont& font, const char* name, const Tfontrequest& request, std::string* error = nullptr);

// A font the program builds from the system font and keeps under a data name.
struct Tnamedfont {
  std::string name;
  Tfontrequest request;
};

// The cache names and cell heights of the splash window's glyphs: the version text in bold glyphs 16 pixels to
// the em, the others in regular ones 12 pixels to the em.
inline constexpr const char* splashboldfontname = "dati\\splashfb.dat";
inline constexpr const char* splashtextfontname = "dati\\splashfn.dat";
inline constexpr int splashboldcell = 19;
inline constexpr int splashtextcell = 14;
// The splash window's bold or regular glyphs.
Tnamedfont splashfontof(bool bold);
// The chart's small (weight 500) or medium (bold) font of a font size: "dati\smallfn%c.dat" or
// "dati\medfn%c.dat" with fontsizecharacter, the heights of smallfontheight and mediumfontheight.
Tnamedfont chartfontof(int fontsize, bool medium);
// The fonts the data folder is built with: the chart fonts of the first font size (0) and the splash's.
std::vector<Tnamedfont> installedfonts();

// The Greek letters of the chart fonts, alpha to omega, as Unicode code points (theta and phi in the
// forms of the Symbol font: U+03D1 and U+03D5); character 177 + i holds letter i.
extern const char32_t greekcodepoints[24];
constexpr unsigned char firstgreekcharacter = 177;

// ---- The chart fonts ----------------------------------------------------------------------------------------------

// The chart's bitmap fonts. The label font is a shallow copy of the small font, refreshed by
// loadchartfonts and by the painter at the start of every frame.
struct Tchartfonts {
  Tbitmapfont small;
  Tbitmapfont label;
  Tbitmapfont medium;
};
extern Tchartfonts chartfonts;

// Chart font size: -1 "Piccoli", 0 "Standard", 1 "Grandi", 2 "Più grandi", 3 "Molto grandi", 4 "Enormi".
// Configuration word 155 and registry value "FontSize"; set by the settings (advanced configuration).
extern int font_size;

// The size character of the font files: '1'..'4' for 1..4, '0' for -1, 't' otherwise.
char fontsizecharacter(int fontsize);
// The cell heights in pixels of the fonts built for a size when their files are missing: the small font
// (medium weight) and the medium font (bold). Size 3 builds a small font of height 24 and size 0 a medium
// font of height 16.
int smallfontheight(int fontsize);
int mediumfontheight(int fontsize);

// Loads the small and medium fonts for font_size from "dati\smallfn%c.dat" and "dati\medfn%c.dat"; a font
// whose file is missing is built from the system font and saved under the name it was looked for. Sets the
// label font. 0 on success; -1 when a font is missing and cannot be built (no system font), -2 when memory
// runs out; *error (may be null) receives the reason. A font that fails keeps its previous glyphs.
int loadchartfonts(std::string* error = nullptr);
// Frees the three fonts (exit).
void freechartfonts();
