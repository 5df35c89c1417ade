// The notices about the files the program reads: one per file and problem per run (platform::postfilenotice),
// in the program's words (UI texts 43800 to 43802 and 43850, with the file's name).
#pragma once

#include <string>

#include "platform/platform.h"

// Posts the notice that `file` (a data-file name such as "dati\\deepsky.tab", or a path) is missing, damaged or
// not a regular file, or (notwritable, readonly) that a save under that name was refused, unless it was posted
// before in this run. True when posted.
bool noticefile(const std::string& file, platform::Tfileproblem problem);

// A failed save as its callers see it: savetold when the user has been told why (the caller adds nothing),
// saveuntold when not (the caller tells it in its own words: "Errore durante la scrittura del file").
inline constexpr int saveuntold = -1;
inline constexpr int savetold = -2;
// Whether a save's result is a failure still to be told (neither 0 nor savetold).
inline bool untoldsavefailure(int result) { return result != 0 && result != savetold; }
// What a result of the program's one writer (platform/safewrite.h) for `path` comes to: 0 saved; a name refused
// (not a regular file of the user's, or read-only) is told here, the first time in the run (noticefile), and
// gives savetold; any other failure, or a refusal told before, gives saveuntold.
int tellsaveresult(const std::string& path, int saveresult);
