// Colour tables, negative mode and colour-set files.
#include "chart/view/colours.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/bytes.h"
#include "core/base/datafiles.h"

namespace {

// An entry from 0xRRGGBB, the option word and the spare byte (the nearest index of the main palette).
constexpr Tcolourentry entry(std::uint32_t rgb, std::int32_t option, std::uint8_t spare) {
  Tcolourentry e;
  e.blue = static_cast<std::uint8_t>(rgb);
  e.green = static_cast<std::uint8_t>(rgb >> 8);
  e.red = static_cast<std::uint8_t>(rgb >> 16);
  e.fourth = 0;
  e.spare = spare;
  e.option = option;
  return e;
}

}  // namespace

// Items 0..47: "Sfondo", "Stelle", "Nomi stelle", "Lettere di Bayer e numeri di Flamsteed", "Pianeti",
// "Nomi pianeti", "Linee costellazioni", "Nomi costellazioni", "Confini costellazioni", "Ammassi aperti",
// "Ammassi globulari", "Nebulose", "Nebulose oscure", "Galassie", "Altri oggetti", "Nomi oggetti",
// "Coordinate equatoriali", "Coordinate altazimutali", "Eclittica e coord. eclittiche", "Croce centro schermo",
// "Croce puntamento telescopio", "Campo oculare/fotocamera/CCD", "Vistane", "Orizzonte", "Linea e graduazione
// orizzonte", "Via lattea", "Asteroidi", "Nomi asteroidi", "Comete", "Nomi comete", "Coda comete", "Tracce
// oggetti", "Bordo dei pianeti", "Terminatore", "Coordinate sui pianeti", "Equatore pianeti", "Superficie dei
// pianeti", "Orbite dei pianeti", "Satelliti artificiali", "Nomi satelliti artificiali", "Ombra e penombra della
// Terra", "Orbite dei pianeti (sotto l'eclittica)", "Punti cardinali sull'orizzonte", "Illuminazione paesaggio
// notturno", "Coordinate galattiche", "Scala", "Bussola", "Luce zodiacale".
constexpr Tcolourtable defaultscreencolours = {
    entry(0x000000, 0, 0),   entry(0xFFFFFF, 1, 7),   entry(0x009300, 0, 34),  entry(0x008080, 0, 42),
    entry(0xFF0000, 1, 200), entry(0xFFFF00, 0, 203), entry(0x0000FF, 0, 1),   entry(0x005E8A, 0, 119),
    entry(0xBF6000, 0, 156), entry(0x00FF00, 0, 2),   entry(0x00FF00, 0, 2),   entry(0x008000, 0, 34),
    entry(0x008000, 0, 34),  entry(0x912828, 0, 101), entry(0x008000, 0, 34),  entry(0x009D00, 0, 34),
    entry(0x8000FF, 0, 138), entry(0x408080, 0, 91),  entry(0xFFFF00, 0, 203), entry(0x00FF00, 0, 2),
    entry(0x800080, 0, 58),  entry(0xFF00FF, 0, 5),   entry(0xFFFFFF, 1, 7),   entry(0x081808, 0, 30),
    entry(0xC0C0C0, 0, 19),  entry(0xFFFFFF, 0, 7),   entry(0xFFFFFF, 0, 7),   entry(0x8080FF, 0, 72),
    entry(0x8080FF, 0, 72),  entry(0x8080FF, 0, 72),  entry(0x0080FF, 0, 126), entry(0xFF8000, 0, 202),
    entry(0x00FF00, 0, 2),   entry(0x4080FF, 0, 186), entry(0x8080FF, 0, 72),  entry(0xFFFF00, 0, 203),
    entry(0x00FF00, 1, 2),   entry(0x00FF00, 1, 2),   entry(0x00FF00, 1, 2),   entry(0x00FF00, 1, 2),
    entry(0x7F7F7F, 0, 2),   entry(0x007F00, 1, 2),   entry(0xFFFF00, 0, 2),   entry(0x000099, 0, 2),
    entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),
};

// On paper the ground is hatched ("Orizzonte trasparente" set): a solid ground in the black of the horizon's
// line, graduation and cardinal points would cover the page below the horizon and hide them.
constexpr Tcolourtable defaultprintcolours = {
    entry(0xFFFFFF, 0, 7),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x808080, 0, 144), entry(0x000000, 1, 0),
    entry(0x000000, 0, 0),   entry(0xC0C0C0, 0, 19),  entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),   entry(0x000000, 0, 0),
    entry(0xFFFFFF, 1, 7),   entry(0x000000, 0, 0),   entry(0x00FF00, 1, 2),   entry(0x00FF00, 1, 2),
    entry(0x7F7F7F, 0, 2),   entry(0x9F9F9F, 1, 7),   entry(0x000000, 0, 7),   entry(0x000099, 0, 2),
    entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),   entry(0xFFFFFF, 0, 2),
};

constinit Tchartcolourstate chartcolourstate;

bool operator==(const Tcolourentry& a, const Tcolourentry& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.fourth == b.fourth && a.spare == b.spare &&
         a.option == b.option;
}

void Tchartcolourstate::reset() {
  screen = defaultscreencolours;
  print = defaultprintcolours;
  negative = {};
  current = screen.data();
  negativemode = 0;
}

// ---- Negative mode ----------------------------------------------------------------------------------------

bool isbrightbackground(const Tcolourentry& e) { return e.blue + e.green + e.red >= 384; }

Tcolourentry negativeentry(const Tcolourentry& e) {
  Tcolourentry n = e;
  n.blue = static_cast<std::uint8_t>(255 - (e.red + e.green) / 2);
  n.green = static_cast<std::uint8_t>(255 - (e.blue + e.red) / 2);
  n.red = static_cast<std::uint8_t>(255 - (e.green + e.blue) / 2);
  return n;
}

void buildnegativecolours() {
  for (int i = 0; i < colouritemcount; ++i) negativecolours[i] = negativeentry(screencolours[i]);
}

namespace {

// The filter of one pixel word: 255 + 2C - (B + G + R) for each channel C, clamped; fourth byte 0.
std::uint32_t negatedpixel(std::uint32_t p) {
  const int b = static_cast<int>(p & 255u), g = static_cast<int>((p >> 8) & 255u),
            r = static_cast<int>((p >> 16) & 255u);
  const int k = 255 - (b + g + r);
  const auto channel = [k](int c) { return static_cast<std::uint32_t>(std::min(std::max(k + 2 * c, 0), 255)); };
  return channel(b) | (channel(g) << 8) | (channel(r) << 16);
}

}  // namespace

void negateframebuffer(std::uint8_t* pixels, std::size_t bytes) {
  if (!pixels) return;
  const std::size_t n = bytes / 4;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time in saturating byte arithmetic. For a channel C with the other two X and Y, let
  // U = 255 - X: the filter is clamp(C + U - Y). When U >= Y that is min(255, C + (U - Y)), when U < Y it is
  // max(0, C - (Y - U)); of the two saturated differences U -. Y and Y -. U one is 0, so
  // (C +. (U -. Y)) -. (Y -. U) gives both cases exactly (+. and -. saturate at 255 and 0).
  // X and Y of every channel come from rotating the three channels of each 32-bit pixel.
  const __m128i channels = _mm_set1_epi32(0x00FFFFFF), ones = _mm_set1_epi32(-1);
  for (; i + 4 <= n; i += 4) {
    std::uint8_t* q = pixels + 4 * i;
    const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), channels);
    const __m128i x = _mm_or_si128(_mm_srli_epi32(c, 8), _mm_slli_epi32(c, 16));  // G, R, B under B, G, R
    const __m128i y = _mm_or_si128(_mm_slli_epi32(c, 8), _mm_srli_epi32(c, 16));  // R, B, G under B, G, R
    const __m128i u = _mm_xor_si128(x, ones);
    const __m128i out = _mm_subs_epu8(_mm_adds_epu8(c, _mm_subs_epu8(u, y)), _mm_subs_epu8(y, u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_and_si128(out, channels));
  }
#endif
  for (; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, pixels + 4 * i, 4);
    p = negatedpixel(p);
    std::memcpy(pixels + 4 * i, &p, 4);
  }
}

// ---- Colour-set files -------------------------------------------------------------------------------------

int colourtagentries(const char* tag) {
  if (!tag) return -1;
  char t[6];
  for (int i = 0; i < 6; ++i) t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(tag[i])));
  if (t[0] != 'C' || t[1] != 'O' || t[2] != 'L' || t[3] != 'O' || t[4] != 'R') return -1;
  switch (t[5]) {
    case 'I': return 37;
    case '1': return 38;
    case '2': return 40;
    case '3': return 41;
    case '4': return 42;
    case '5': return 43;
    case '6': return 44;
    default: return 47;
  }
}

Tcolourentry decodecolourentry(const std::uint8_t* p) {
  Tcolourentry e;
  e.blue = p[0];
  e.green = p[1];
  e.red = p[2];
  e.fourth = p[3];
  e.spare = p[4];
  e.option = loadi32le(p + 5);
  return e;
}

void encodecolourentry(const Tcolourentry& e, std::uint8_t* p) {
  p[0] = e.blue;
  p[1] = e.green;
  p[2] = e.red;
  p[3] = e.fourth;
  p[4] = e.spare;
  storei32le(p + 5, e.option);
}

int decodecolorset(const std::uint8_t* data, std::size_t size, Tcolourtable& screen, Tcolourtable& print) {
  if (!data || size < 6) return colourset_notcolourset;
  const int n = colourtagentries(reinterpret_cast<const char*>(data));
  if (n < 0) return colourset_notcolourset;
  const std::size_t need = 6 + 2 * static_cast<std::size_t>(n) * colourentrybytes;
  if (size < need) return colourset_short;
  const std::uint8_t* p = data + 6;
  for (int i = 0; i < n; ++i, p += colourentrybytes) screen[i] = decodecolourentry(p);
  for (int i = 0; i < n; ++i, p += colourentrybytes) print[i] = decodecolourentry(p);
  return colourset_ok;
}

int loadcolorset(std::FILE* stream) {
  if (!stream) return colourset_nofile;
  // The largest set is 852 bytes; nothing after it is read.
  std::uint8_t buffer[colourfilebytes];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
  return decodecolorset(buffer, got, screencolours, printcolours);
}

std::string encodecolorset(const Tcolourtable& screen, const Tcolourtable& print) {
  std::string out(colourfilebytes, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  std::copy_n("COLOR7", 6, out.begin());
  p += 6;
  for (int i = 0; i < colourfileentries; ++i, p += colourentrybytes) encodecolourentry(screen[i], p);
  for (int i = 0; i < colourfileentries; ++i, p += colourentrybytes) encodecolourentry(print[i], p);
  return out;
}

int savecolorset(const std::string& path) {
  const std::string bytes = encodecolorset(screencolours, printcolours);
  return replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
}

int loaddefaultcolours() {
  std::FILE* f = openoptionaldatafile(defaultcolourfile);
  if (!f) return colourset_nofile;
  const int status = loadcolorset(f);
  std::fclose(f);
  return status;
}

// ---- Helpers ----------------------------------------------------------------------------------------------

std::uint32_t averagecolor(std::uint32_t a, std::uint32_t b) {
  // Per byte: (a + b) / 2 = (a & b) + ((a ^ b) >> 1), the shift kept inside each byte.
  return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}
