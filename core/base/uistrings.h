// The UI string table: every user-visible text of the program, addressed by index = id - 40000
// (ids 40000..43998). Texts are Windows-1252. An id without a text gives the empty text.
//
// The texts live in the resource text core/base/uistrings.txt (UTF-8, "id<TAB>text" lines, escapes \n \t \r,
// \\ and \xNN for the Windows-1252 byte NN), compiled into the program and converted to Windows-1252 when
// the table is loaded. The table ends before the id whose text is "EndEndEndEnd". A text may hold embedded
// NULs and bytes after them (the deep-sky type groups 42500..42513: name, NUL, type bytes, 0xFF); the
// pointer that uistring returns reaches all of them.
#pragma once

// Text of UI id 40000 + index; loads the table on first use. Valid until the program ends. An index
// outside the table gives the empty text.
const char* uistring(int index);

// The same text with every '$' and every '|' turned into NUL (file-dialog filter lists such as
// "File .TGA|*.tga|": the result is a sequence of NUL-terminated texts, description and pattern in turn,
// ended by an empty one). A filtered copy is returned; the shared text is untouched.
const char* uistringfilter(int index);

// Fills the table unless it is loaded.
void loaduistrings();

// Number of texts in the table (0 until loaded).
int uistringcount();
