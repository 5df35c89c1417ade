// Filtered copies of the UI texts (the table itself is generated from uistrings.txt).
#include "core/base/uistrings.h"

#include <map>
#include <string>

const char* uistringfilter(Tuitext text) {
  static std::map<int, std::string> copies;  // by index, made on first use
  auto it = copies.find(text.index);
  if (it == copies.end()) {
    std::string copy = uistring(text);
    copy += '\0';  // the list ends with an empty text
    for (char& c : copy)
      if (c == '$' || c == '|') c = '\0';  // the filter texts separate their parts with '|'
    it = copies.emplace(text.index, std::move(copy)).first;
  }
  return it->second.c_str();
}
