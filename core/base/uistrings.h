// The UI string table: every user-visible text of the program, addressed by its index in the table, which the
// resource file numbers from 40000 (ids 40000..43998). Texts are Windows-1252. An id without a text gives the
// empty text.
//
// The texts live in the resource text core/base/uistrings.txt (UTF-8, "id<TAB>text" lines, escapes \n \t \r,
// \\ and \xNN for the Windows-1252 byte NN); the build turns it into a constant table in Windows-1252
// (core/gen/uistringgen.cpp), so nothing is loaded at run time. The table ends before the id whose text is
// "EndEndEndEnd". A text may hold embedded NULs and bytes after them (the deep-sky type groups 42500..42513:
// name, NUL, type bytes, 0xFF); the pointer that uistring returns reaches all of them.
//
// Code names the texts it shows: a comment line "#: name" before a resource line makes the constant
// ui::name (a Tuitext) for that id, and a run of texts is reached from its first one plus an offset. A number
// read from a file or a table of the resource file's numbering becomes a text through uitextofid.
#pragma once

#include <cstddef>

// A text of the UI table, by its index.
struct Tuitext {
  int index;
  // The text `k` places further on in a range of texts (month names, body names...).
  constexpr Tuitext operator+(int k) const { return {index + k}; }
};

#include "core/base/uitexts.h"  // generated: uistringtextcount, uistringoffsets, the ui:: names

// The resource file numbers the texts from 40000: the text of an id read from a table or a file of that numbering.
inline constexpr int uitextfirstid = 40000;
constexpr Tuitext uitextofid(int id) { return {id - uitextfirstid}; }

// Every text followed by a NUL, at the offsets uistringoffsets gives.
extern const char uistringbytes[uistringbytecount];

// The lookups by bare index, for the named forms below only: the rest of the program names its texts.
namespace uistringdetail {
constexpr const char* text(int index) {
  if (index < 0 || index >= uistringtextcount) return "";
  return uistringbytes + uistringoffsets[index];
}
constexpr std::size_t length(int index) {
  if (index < 0 || index >= uistringtextcount) return 0;
  const std::size_t next = index + 1 < uistringtextcount ? uistringoffsets[index + 1] : uistringbytecount;
  return next - uistringoffsets[index] - 1;
}
}  // namespace uistringdetail

// The text, valid until the program ends. A text outside the table gives the empty text.
constexpr const char* uistring(Tuitext text) { return uistringdetail::text(text.index); }

// Bytes of the text before its final NUL (embedded NULs count); 0 for an empty text or a text outside the
// table.
constexpr std::size_t uistringlength(Tuitext text) { return uistringdetail::length(text.index); }

// The same text with every '$' and every '|' turned into NUL (file-dialog filter lists such as
// "File .TGA|*.tga|": the result is a sequence of NUL-terminated texts, description and pattern in turn,
// ended by an empty one). A filtered copy is returned, made once per index and kept until the program ends;
// the shared text is untouched.
const char* uistringfilter(Tuitext text);

// Number of texts in the table.
constexpr int uistringcount() { return uistringtextcount; }
