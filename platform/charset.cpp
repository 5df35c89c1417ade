// Windows-1252 <-> UTF-8.
#include "platform/platform.h"

#include <array>

namespace platform {
namespace {

// Unicode code points of bytes 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes, which map
// to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t codepoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
  return byte;
}

void appendutf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char tocp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  if (cp >= 0x80 && cp < 0xA0) return static_cast<char>(cp);  // unassigned bytes round trip
  return '?';
}

}  // namespace

std::u16string cp1252toutf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += static_cast<char16_t>(codepoint(c));
  return out;
}

std::string utf16tocp1252(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  // Every code point of Windows-1252 lies in the basic plane: a surrogate (half of a pair or a lone one)
  // has no byte and becomes '?' once per pair.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
    out += (u >= 0xD800 && u < 0xE000) ? '?' : tocp1252(u);
  }
  return out;
}

std::string cp1252toutf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) appendutf8(out, codepoint(c));
  return out;
}

std::string utf8tocp1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = b0 >= 0xF0 && b0 < 0xF8 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    if (b0 < 0x80 || extra == 0 || i + static_cast<std::size_t>(extra) >= n) {
      // ASCII, a stray continuation byte, or a sequence cut off at the end: take the byte as Latin-1.
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    char32_t cp = b0 & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    out += tocp1252(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace platform
