// Names of the source catalogues in the data folder's Windows-1252: a character that Windows-1252 has is
// kept; a letter it lacks becomes its nearest Latin letters, never "?".
//   - Latin letters with marks Windows-1252 lacks (Latin Extended-A, the pinyin and Romanian letters of
//     Latin Extended-B): the base letter ("Rupēs" -> "Rupes", "Tholī" -> "Tholi", "Łódź" -> "Lódz");
//   - combining marks (U+0300..U+036F): left out, the letter they follow stays;
//   - Greek letters: their Latin names, capitalised for capitals ("α Per" -> "alpha Per", "Σ" -> "Sigma");
//   - the modifier apostrophes U+02BB, U+02BC: "'".
// Any other character is left out and counted.
#pragma once

#include <cstdint>
#include <string>

#include "datagen/utf8.h"
#include "platform/platform.h"

namespace datagen {

namespace detail {

// The base letters of U+0100..U+017F.
inline constexpr char latinextendeda[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUu"
    "UuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof latinextendeda == 0x80 + 1);

// Latin names of the Greek letters U+03B1..U+03C9 (U+03C2, final sigma, is sigma).
inline constexpr const char* greeknames[25] = {
    "alpha", "beta", "gamma", "delta",   "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu", "nu",
    "xi",    "omicron", "pi", "rho",     "sigma",   "sigma", "tau", "upsilon", "phi", "chi",   "psi",    "omega"};

// The Latin form of one code point outside ASCII: true with `out` appended, false when there is none.
inline bool latinform(std::uint32_t cp, std::string& out) {
  std::string utf8;
  appendutf8(utf8, cp);
  const std::string windows = platform::utf8tocp1252(utf8);
  if (windows != "?") return out += windows, true;
  if (cp >= 0x100 && cp < 0x180) return out += latinextendeda[cp - 0x100], true;
  if (cp >= 0x1CD && cp <= 0x1DC) return out += "AaIiOoUuUuUuUuUu"[cp - 0x1CD], true;
  if (cp >= 0x218 && cp <= 0x21B) return out += "SsTt"[cp - 0x218], true;
  if (cp == 0x2BB || cp == 0x2BC) return out += '\'', true;
  if (cp >= 0x300 && cp < 0x370) return true;  // a combining mark: the letter before it stays
  if (cp >= 0x3B1 && cp <= 0x3C9) return out += greeknames[cp - 0x3B1], true;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) {
    std::string name = greeknames[cp - 0x391];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return out += name, true;
  }
  return false;
}

}  // namespace detail

// The UTF-8 text in Windows-1252 with the Latin forms above; `dropped`, when given, counts the characters
// left out. A byte that does not start a valid UTF-8 sequence is taken as Windows-1252 already.
inline std::string tocp1252latin(const std::string& utf8, int* dropped = nullptr) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    const int extra = b0 >= 0xF0 && b0 < 0xF8 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    std::uint32_t cp = b0 & (0x3Fu >> extra);
    bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      valid = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if (b0 < 0x80 || !valid) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    if (!detail::latinform(cp, out) && dropped) ++*dropped;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace datagen
