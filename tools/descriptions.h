// Object descriptions: a free text and the name of a picture that the user keeps for any object, in the text
// file "dati\desc.dat", and the object's key in it.
//
// File (Windows-1252, one entry per line, lines ended by a line feed; a carriage return before it is read as the
// end of the line too):
//   key "@" text [ "@" picture ] LF
//   - key: the object's key (objectdescriptionkey); it never holds "@";
//   - text: the description, with every line feed stored as the byte 0xFF and every carriage return as 0xFE so
//     that an entry stays on one line. Four bytes are escaped with ESC (0x1B) so that any text comes back as it
//     was written: "@" as ESC "a", ESC as ESC "e", a real 0xFF as ESC "y", a real 0xFE as ESC "t". A text
//     without these bytes is stored exactly as before the escapes existed, and files written without them read
//     as they always did;
//   - picture: the file name of a picture in the folder "immagini", a plain name (no folder, no "..").
// The entries are in ascending order of their keys compared without regard to case (ASCII letters); a line
// without "@" is not an entry: it is skipped when reading and dropped when the file is written again. Lines
// may be of any length.
//
// The file is read where the data-file locator finds it (the per-user data folder first, then the installed
// data) and written whole into the per-user data folder: a temporary file renamed over the old one, so that a
// failed save leaves the file as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "core/base/object.h"

extern const char* const descriptionfile;  // "dati\desc.dat"
extern const char* const picturefolder;    // "immagini"

// Failure codes.
constexpr int description_writefailed = -1;  // the new file could not be written (the old one is unchanged)
constexpr int description_badpicture = -2;   // a picture name that is not a plain file name

// The key of an object: a star with a GSC or Tycho identifier "region-star-component", else with a Hipparcos,
// PPM or SAO number "HIP%u", "PPM%u", "SAO%u"; otherwise the object's first catalogue designation (bodies their
// fixed name, constellations their Italian name), cut at its first "@". Empty when the object has none.
std::string objectdescriptionkey(const Object& object);

// Keys compared as the file orders them: without regard to the case of ASCII letters.
int comparedescriptionkeys(std::string_view a, std::string_view b);

// A picture name the program accepts: not empty, no folder separator ('/', '\', ':'), no "..", no "@", no
// control character.
bool validpicturename(std::string_view name);

struct Tdescription {
  bool found = false;
  std::string text;     // line feeds and carriage returns restored
  std::string picture;  // empty when the entry names none
};

// One line of the file (without its line feed): key, text and picture. False when the line holds no "@".
bool decodedescriptionline(std::string_view line, std::string& key, Tdescription& out);
// The line of an entry, with its line feed.
std::string encodedescriptionline(std::string_view key, std::string_view text, std::string_view picture);

// The file's new contents from its old contents: the entry of `key` (its text and picture) put in its place in
// key order, replacing every line of that key; with `remove` every line of the key removed instead. Lines
// without "@" are dropped; the other lines stay as they were, in their order.
std::string rewritedescriptions(std::string_view old, std::string_view key, std::string_view text,
                                std::string_view picture, bool remove);

// The entry of `key` in the file (found false when the file or the entry is missing).
Tdescription loaddescription(std::string_view key);
// Saves the entry of `key`: an empty text without a picture deletes it instead. A picture name that is not
// valid is refused (description_badpicture, nothing written); a failed write leaves the file as it was.
Tstatus savedescription(std::string_view key, std::string_view text, std::string_view picture);
// Removes every entry of `key`; nothing is written when there is no file.
Tstatus deletedescription(std::string_view key);
