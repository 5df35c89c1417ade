// Where the program's Windows-1252 texts meet Qt: UI table texts and conversions both ways.
#pragma once

#include <QString>
#include <cstdio>
#include <string>

#include "core/base/uistrings.h"

// A named text of the UI table as a QString: the one way a window shows a text of the table. A text whose id comes
// from a table or a file of the resource file's numbering is named by uitextofid (core/base/uistrings.h).
QString uitext(Tuitext text);

// Windows-1252 text to QString and back (characters outside Windows-1252 become '?').
QString fromcp1252(const std::string& text);
std::string tocp1252(const QString& text);

// A text of the UI table used as a printf format with the program's own values (Windows-1252 in, QString out; the
// result is cut at 511 bytes).
template <class... A>
QString formatuitext(Tuitext format, A... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, uistring(format), args...);
  return fromcp1252(buffer);
}
