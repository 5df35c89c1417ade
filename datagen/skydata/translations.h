// The Italian names of the sky package's translation catalogues, compiled Qt translation files (".qm"):
// "translations/stellarium-skycultures/it.qm" (star, constellation and deep-sky names) and
// "translations/stellarium/it.qm" (the rest), read without Qt.
//
// Layout (big-endian): the 16 magic bytes 3C B8 64 18 CA EF 9C 95 CD 21 1C BF 60 A1 BD DD, then sections, each
// a tag byte, a uint32 length and that many bytes (0x42 hashes, 0x69 messages, 0x2F contexts, 0x88 plural
// rules, 0x96 dependencies, 0xA7 language; only the messages are read). The messages section is a run of
// messages, each a run of fields ended by the tag 1:
//   3        translation: uint32 byte length and UTF-16 text (0xFFFFFFFF: none); a plural message repeats it
//   6, 7, 8  source text, context, comment: uint32 length and UTF-8 bytes
//   2, 4     the old 16-bit source text and context: uint32 length and bytes (not used)
//   5        obsolete: 4 bytes skipped
// Every length is checked against the section; an unknown tag, a cut field, a message without its end tag or
// an odd UTF-16 length makes the file unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One catalogue: the translation of every message that has a source text and no comment (the disambiguation
// the catalogues give to homonyms of other kinds: "asterism", "minor planet", "moon", "compass direction"),
// source text -> translation, both UTF-8; of several messages with one source text the first.
struct Ttranslations {
  std::unordered_map<std::string, std::string> names;
};

// Decodes a file image; -1 with a sentence in `error` (and `out` emptied) when it is not a translation file or
// is damaged.
int decodetranslations(const std::uint8_t* bytes, std::size_t size, Ttranslations& out, std::string& error);
// Reads a file; -1 with a sentence naming it in `error` when it is missing or damaged.
int readtranslations(const std::string& path, Ttranslations& out, std::string& error);

// The translation of an English name (UTF-8) in the first catalogue that has one, else empty; empty too when
// it is the name itself or blank. A translation holding a control character (a tab) is damaged and not taken:
// the next catalogue is asked. Runs of blanks become one, and the words the catalogues misspell are spelt right
// ("Amasso": "Ammasso", "Taratola": "Tarantola").
std::string translatedname(const std::vector<const Ttranslations*>& catalogues, const std::string& english);
