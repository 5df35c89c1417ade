// The notices about the files the program reads: one per file and problem per run (platform::postfilenotice),
// in the program's words (UI texts 43800 to 43802 and 43850, with the file's name).
#pragma once

#include <string>

#include "platform/platform.h"

// Posts the notice that `file` (a data-file name such as "dati\\deepsky.tab", or a path) is missing, damaged or
// not a regular file, or (notwritable) that a save under that name was refused, unless it was posted before in this run. True when posted.
bool noticefile(const std::string& file, platform::Tfileproblem problem);
