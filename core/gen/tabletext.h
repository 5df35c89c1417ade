// Pieces shared by the build steps that turn the published text tables into compiled-in arrays or data
// files (frametablegen, moontablegen, satsatgen): reading the lines of a table, splitting them into fields,
// reading whole fields as numbers, and replacing a generated file only when its text changes.
#pragma once

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/wholefile.h"

// The lines of the text file at `path`, a CR before each LF dropped; false when it is not a regular file that
// can be read whole.
inline bool readtablelines(const std::string& path, std::vector<std::string>& lines) {
  std::string text, error;
  if (!readwholefile(path, text, error)) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The blank-separated fields of a line.
inline std::vector<std::string> tablefields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

// The whole field as a number (std::stod syntax); false when it is not one or characters are left over.
inline bool tablenumber(const std::string& text, double& value) {
  std::size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size();
}

// The whole field as an integer (std::stol syntax); false when it is not one or characters are left over.
inline bool tableinteger(const std::string& text, long& value) {
  std::size_t used = 0;
  try {
    value = std::stol(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size();
}

// The same within the range of int (as std::stoi).
inline bool tableinteger(const std::string& text, int& value) {
  long wide = 0;
  if (!tableinteger(text, wide) || wide < INT_MIN || wide > INT_MAX) return false;
  value = static_cast<int>(wide);
  return true;
}

// Writes `text` to the file at `path` unless the file already holds exactly that text, so that what is
// compiled from it is not rebuilt; the file is replaced whole or not at all. false, with `error` naming the
// file, when it cannot be written.
inline bool replaceifchanged(const std::string& path, const std::string& text, std::string& error) {
  std::string old, unread;
  if (readwholefile(path, old, unread) && old == text) return true;
  if (writefileatomically(path, text) != 0) {
    error = path + ": cannot write the output file";
    return false;
  }
  return true;
}
