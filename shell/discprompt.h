// The question for a missing data disc. The data-file locator only reports that a disc may be missing
// (datafilemedianeeded, core/base/datafiles.h); the window asks for it here and the caller looks again.
#pragma once

#include <cstdio>

// "Inserire il CD di Quilmar" with the caption "CD richiesto", OK/Cancel, through the window services (never inside a
// frame: there it is Cancel). OK: the media mounted since are added to the CD folders and the result is true
// (look again). Cancel: `cdsearch` is cleared, so that no later lookup searches or asks for the discs until
// it is set again; false.
bool askforcd();
// opendatafileat, asking for the disc while the locator reports that one may be missing. Null when the file
// is not found and the user gave up.
std::FILE* opendatafileasking(const char* name, const char* mode, int* fromcd, int* index);
