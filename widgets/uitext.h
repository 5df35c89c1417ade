// Where the program's Windows-1252 texts meet Qt: UI table texts and conversions both ways.
#pragma once

#include <QString>
#include <string>

#include "core/base/uistrings.h"

// Text of UI id (40000..43999) as a QString; the empty text for an id without one.
QString uitext(int id);
// A named text of the UI table as a QString.
QString uitext(Tuitext text);

// Windows-1252 text to QString and back (characters outside Windows-1252 become '?').
QString fromcp1252(const std::string& text);
std::string tocp1252(const QString& text);
