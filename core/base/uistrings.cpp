// The UI string table.
#include "core/base/uistrings.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

extern const unsigned char uistrings_resource[];
extern const unsigned long uistrings_resource_size;

namespace {

constexpr int kFirstId = 40000;
constexpr int kMaxTexts = 25535;  // ids up to 65534

// The loaded texts, element k for id 40000 + k. Filled once; never changed afterwards, so the pointers
// handed out stay valid until the program ends.
std::vector<std::string>& table() {
  static std::vector<std::string> texts;
  return texts;
}

// Filtered copies made by uistringfilter, by index.
std::map<int, std::string>& filtered() {
  static std::map<int, std::string> copies;
  return copies;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expands \n, \t, \r and \xNN (the byte NN, two hex digits, e.g. \x00 for an embedded NUL); any other
// escaped character stands for itself. Runs on the Windows-1252 text, so \xNN gives exactly that byte.
std::string unescape(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const char c = raw[++i];
      if (c == 'x' && i + 2 < raw.size() && hexdigit(raw[i + 1]) >= 0 && hexdigit(raw[i + 2]) >= 0) {
        out += static_cast<char>(hexdigit(raw[i + 1]) * 16 + hexdigit(raw[i + 2]));
        i += 2;
        continue;
      }
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += raw[i];
    }
  }
  return out;
}

}  // namespace

void loaduistrings() {
  auto& texts = table();
  if (!texts.empty()) return;

  // Resource lines: "id<TAB>text". Lines starting with '#' and blank lines are not texts.
  std::map<int, std::string> byid;
  const std::string resource(reinterpret_cast<const char*>(uistrings_resource), uistrings_resource_size);
  std::size_t pos = 0;
  while (pos < resource.size()) {
    std::size_t end = resource.find('\n', pos);
    if (end == std::string::npos) end = resource.size();
    std::string line = resource.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    char* stop = nullptr;
    const long id = std::strtol(line.c_str(), &stop, 10);
    if (stop != line.c_str() + tab || id < kFirstId || id >= kFirstId + kMaxTexts) continue;
    byid[static_cast<int>(id)] = unescape(platform::utf8tocp1252(line.substr(tab + 1)));
  }

  for (int k = 0; k < kMaxTexts; ++k) {
    const auto it = byid.find(kFirstId + k);
    std::string text = it == byid.end() ? std::string() : it->second;
    if (text == "EndEndEndEnd") break;
    texts.push_back(std::move(text));
  }
  if (texts.empty()) texts.emplace_back();  // keep "loaded" distinguishable from "not loaded"
}

int uistringcount() { return static_cast<int>(table().size()); }

const char* uistring(int index) {
  loaduistrings();
  const auto& texts = table();
  if (index < 0 || index >= static_cast<int>(texts.size())) return "";
  return texts[static_cast<std::size_t>(index)].c_str();
}

const char* uistringfilter(int index) {
  auto& copies = filtered();
  auto it = copies.find(index);
  if (it == copies.end()) {
    std::string text = uistring(index);
    text += '\0';  // the list ends with an empty text
    for (char& c : text)
      if (c == '$' || c == '|') c = '\0';  // the filter texts separate their parts with '|'
    it = copies.emplace(index, std::move(text)).first;
  }
  return it->second.c_str();
}
