// Build step: turns the UI text resource core/base/uistrings.txt into the compiled-in table and the named
// text ids.
//
//   uistringgen <uistrings.txt> <output .cpp> <output header>
//
// The resource holds "id<TAB>text" lines (UTF-8, escapes \n \t \r \\ and \xNN for the Windows-1252 byte NN),
// ids in ascending order; '#' starts a comment line. A comment line "#: name" gives the next text line's id
// the name ui::name in the header (several such lines give it several names, for texts that windows share). The table ends before the id whose text is "EndEndEndEnd".
//
// The .cpp defines uistringbytes, every text in Windows-1252 followed by a NUL; the header gives the offset of
// each text in it and the named ids. A malformed line, an id out of order, a text that Windows-1252 cannot
// hold, or a name given twice stops the build with the line. Outputs are replaced only when their text changes.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/gen/tabletext.h"
#include "platform/platform.h"

namespace {

constexpr int kFirstId = 40000;
constexpr int kMaxTexts = 25535;  // ids up to 65534

int fail(const std::string& message) {
  std::fprintf(stderr, "uistringgen: %s\n", message.c_str());
  return 1;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expands \n, \t, \r and \xNN (the byte NN); any other escaped character stands for itself. Runs on the
// Windows-1252 text, so \xNN gives exactly that byte.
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

bool validname(const std::string& name) {
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Bytes as a C++ string literal: printable ASCII as it is, everything else as a three-digit octal escape.
void appendliteral(std::string& out, const std::string& bytes) {
  char escape[8];
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: uistringgen <uistrings.txt> <output .cpp> <output header>");
  const std::string inpath = argv[1], cpppath = argv[2], headerpath = argv[3];
  std::vector<std::string> lines;
  if (!readtablelines(inpath, lines)) return fail("cannot read " + inpath);

  std::map<int, std::string> byid;
  std::vector<std::pair<std::string, int>> names;  // in file order
  std::set<std::string> seen;
  std::vector<std::string> pendingnames;
  int previous = kFirstId - 1, lineno = 0;
  for (const std::string& line : lines) {
    ++lineno;
    const std::string where = inpath + ":" + std::to_string(lineno) + ": ";
    if (line.rfind("#:", 0) == 0) {
      std::string pendingname = line.substr(2);
      while (!pendingname.empty() && pendingname.front() == ' ') pendingname.erase(0, 1);
      if (!validname(pendingname)) return fail(where + "a name is lower-case letters, digits and '_'");
      if (!seen.insert(pendingname).second) return fail(where + "the name " + pendingname + " is given twice");
      pendingnames.push_back(pendingname);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    char* stop = nullptr;
    const long id = std::strtol(line.c_str(), &stop, 10);
    if (tab == std::string::npos || stop != line.c_str() + tab) return fail(where + "not an \"id<TAB>text\" line");
    if (id <= previous || id >= kFirstId + kMaxTexts) return fail(where + "id out of order or out of range");
    previous = static_cast<int>(id);
    const std::string utf8 = line.substr(tab + 1);
    const std::string cp1252 = platform::utf8tocp1252(utf8);
    if (platform::cp1252toutf8(cp1252) != utf8) return fail(where + "a character Windows-1252 cannot hold");
    byid[previous] = unescape(cp1252);
    for (const std::string& name : pendingnames) names.emplace_back(name, previous);
    pendingnames.clear();
  }
  if (!pendingnames.empty()) return fail(inpath + ": the name " + pendingnames.front() + " names no text");

  // Texts 40000.. up to the end marker; ids without a line are empty.
  std::vector<std::string> texts;
  for (int k = 0; k < kMaxTexts; ++k) {
    const auto it = byid.find(kFirstId + k);
    std::string t = it == byid.end() ? std::string() : it->second;
    if (t == "EndEndEndEnd") break;
    texts.push_back(std::move(t));
  }
  for (const auto& [name, id] : names)
    if (id - kFirstId >= static_cast<int>(texts.size())) return fail(inpath + ": " + name + " is after the end");

  std::string cpp = "// Generated by uistringgen from " + inpath + "; do not edit.\n";
  cpp += "#include \"core/base/uistrings.h\"\n\n";
  cpp += "const char uistringbytes[uistringbytecount] =\n";
  std::vector<std::size_t> offsets;
  std::size_t offset = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    offsets.push_back(offset);
    cpp += "    \"";
    appendliteral(cpp, texts[k]);
    // Every text but the last ends in an explicit NUL; the literal's own NUL ends the last one.
    cpp += k + 1 < texts.size() ? "\\000\"" : "\"";
    cpp += "  // " + std::to_string(kFirstId + k) + "\n";
    offset += texts[k].size() + 1;
  }
  if (texts.empty()) {
    offsets.push_back(0);
    cpp += "    \"\"\n";
    offset = 1;
  }
  cpp += ";\n";

  std::string header = "// Generated by uistringgen from " + inpath + "; do not edit.\n";
  header += "// Included by core/base/uistrings.h, which defines Tuitext.\n#pragma once\n\n#include <cstdint>\n\n";
  header += "inline constexpr int uistringtextcount = " + std::to_string(texts.size() ? texts.size() : 1) + ";\n";
  header += "inline constexpr std::size_t uistringbytecount = " + std::to_string(offset) + ";\n";
  header += "inline constexpr std::uint32_t uistringoffsets[uistringtextcount] = {";
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    header += k % 12 == 0 ? "\n    " : " ";
    header += std::to_string(offsets[k]) + ",";
  }
  header += "\n};\n\n// Named texts: ui::name is the text of the id the resource names.\nnamespace ui {\n";
  for (const auto& [name, id] : names) {
    std::string preview;
    appendliteral(preview, byid[id].substr(0, 60));
    header += "inline constexpr Tuitext " + name + "{" + std::to_string(id - kFirstId) + "};  // " +
              std::to_string(id) + " \"" + preview + "\"\n";
  }
  header += "}  // namespace ui\n";

  std::string error;
  if (!replaceifchanged(cpppath, cpp, error) || !replaceifchanged(headerpath, header, error)) return fail(error);
  return 0;
}
