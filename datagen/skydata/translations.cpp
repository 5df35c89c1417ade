// The translation catalogues (see datagen/skydata/translations.h).
#include "datagen/skydata/translations.h"
#include "datagen/skydata/textfiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "core/base/wholefile.h"
#include "datagen/utf8.h"

namespace {

constexpr std::uint8_t kMagic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                     0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
constexpr std::uint8_t kMessagesSection = 0x69;
constexpr std::uint32_t kNoTranslation = 0xFFFFFFFFu;

// Field tags of a message.
enum : std::uint8_t {
  tag_end = 1,
  tag_sourcetext16 = 2,
  tag_translation = 3,
  tag_context16 = 4,
  tag_obsolete = 5,
  tag_sourcetext = 6,
  tag_context = 7,
  tag_comment = 8,
};

std::uint32_t loadu32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// UTF-16 big-endian text as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16toutf8(const std::uint8_t* p, std::size_t bytes) {
  std::string out;
  out.reserve(bytes / 2);
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::uint32_t unit = (std::uint32_t{p[i]} << 8) | p[i + 1];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes) {
      const std::uint32_t low = (std::uint32_t{p[i + 2]} << 8) | p[i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = 0xFFFD;
    }
    appendutf8(out, unit);
  }
  return out;
}

// The messages of one section into `out`; false with `error` when a field runs past the section.
bool decodemessages(const std::uint8_t* p, std::size_t size, Ttranslations& out, std::string& error) {
  std::size_t at = 0;
  std::string source, comment, translation;
  bool hassource = false, hastranslation = false;
  bool open = false;  // inside a message (a field read since the last end tag)
  while (at < size) {
    const std::uint8_t tag = p[at++];
    if (tag == tag_end) {
      if (hassource && hastranslation && comment.empty() && !source.empty()) out.names.emplace(source, translation);
      source.clear(), comment.clear(), translation.clear();
      hassource = hastranslation = open = false;
      continue;
    }
    open = true;
    if (tag == tag_obsolete) {
      if (size - at < 4) return error = "an obsolete field is cut short", false;
      at += 4;
      continue;
    }
    if (tag != tag_translation && tag != tag_sourcetext16 && tag != tag_context16 && tag != tag_sourcetext &&
        tag != tag_context && tag != tag_comment)
      return error = "unknown message field " + std::to_string(tag), false;
    if (size - at < 4) return error = "a message field is cut short", false;
    const std::uint32_t length = loadu32be(p + at);
    at += 4;
    if (tag == tag_translation && length == kNoTranslation) continue;
    if (length > size - at) return error = "a message field runs past its section", false;
    const std::uint8_t* text = p + at;
    at += length;
    switch (tag) {
      case tag_translation:
        if (length % 2 != 0) return error = "a translation of an odd number of bytes", false;
        if (!hastranslation) translation = utf16toutf8(text, length), hastranslation = true;  // plural: the first
        break;
      case tag_sourcetext:
        source.assign(reinterpret_cast<const char*>(text), length);
        hassource = true;
        break;
      case tag_comment:
        comment.assign(reinterpret_cast<const char*>(text), length);
        break;
      default:
        break;  // the context and the old 16-bit fields
    }
  }
  if (open) return error = "the last message has no end", false;
  return true;
}

}  // namespace

namespace {

// The file's sections; false with `error` when the file is not a translation file or is damaged.
bool decodesections(const std::uint8_t* bytes, std::size_t size, Ttranslations& out, std::string& error) {
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
    return error = "not a translation file (no .qm signature)", false;
  bool found = false;
  for (std::size_t at = sizeof kMagic; at < size;) {
    if (size - at < 5) return error = "a section header is cut short", false;
    const std::uint8_t tag = bytes[at];
    const std::uint32_t length = loadu32be(bytes + at + 1);
    at += 5;
    if (length > size - at) return error = "a section runs past the end of the file", false;
    if (tag == kMessagesSection) {
      if (found) return error = "two message sections", false;
      found = true;
      if (!decodemessages(bytes + at, length, out, error)) return false;
    }
    at += length;
  }
  if (!found) return error = "no message section", false;
  return true;
}

// The misspelt words of the Italian catalogues, as whole words, and their spelling: "Amasso" in three cluster
// names, "Nebulosa Taratola" for the Tarantula Nebula.
constexpr struct {
  const char *misspelt, *spelt;
} kMisspellings[] = {{"Amasso", "Ammasso"}, {"Taratola", "Tarantola"}};

// A name with the misspelt words of the table spelt right.
std::string spelt(std::string name) {
  const auto letter = [&](std::size_t at) { return std::isalpha(static_cast<unsigned char>(name[at])) != 0; };
  for (const auto& m : kMisspellings) {
    const std::size_t length = std::strlen(m.misspelt);
    for (std::size_t at = name.find(m.misspelt); at != std::string::npos; at = name.find(m.misspelt, at + 1)) {
      if ((at > 0 && letter(at - 1)) || (at + length < name.size() && letter(at + length))) continue;
      name.replace(at, length, m.spelt);
    }
  }
  return name;
}

}  // namespace

int decodetranslations(const std::uint8_t* bytes, std::size_t size, Ttranslations& out, std::string& error) {
  Ttranslations decoded;
  const bool ok = decodesections(bytes, size, decoded, error);
  out = ok ? std::move(decoded) : Ttranslations{};
  return ok ? 0 : -1;
}

int readtranslations(const std::string& path, Ttranslations& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!readwholefile(path, bytes, error, std::size_t{64} << 20)) return -1;
  if (decodetranslations(bytes.data(), bytes.size(), out, error) != 0) return error = path + ": " + error, -1;
  return 0;
}

std::string translatedname(const std::vector<const Ttranslations*>& catalogues, const std::string& english) {
  for (const Ttranslations* c : catalogues) {
    if (!c) continue;
    const auto it = c->names.find(english);
    if (it == c->names.end()) continue;
    const std::string& t = it->second;
    const bool blank = std::all_of(t.begin(), t.end(), [](char ch) { return ch == ' ' || ch == '\t'; });
    if (blank || t == english) return {};
    // A translation holding a tab or another control character is a damaged message ("Ammasso \t January
    // Salt-and-Pepper"): the next catalogue is asked.
    if (hascontrolcharacter(t)) continue;
    // Runs of blanks made one, as in every name: the sky package translates "Cartwheel Galaxy" as "Galassia Ruota
    // di Carro" and "Cartwheel Ring Galaxy" as "Galassia  Ruota di Carro", one name of the same object.
    const std::string plain = spelt(plainname(t));
    return plain == english ? std::string() : plain;
  }
  return {};
}
