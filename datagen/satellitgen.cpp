// Build step: writes the element file "dati\satellit.txt" (three lines per satellite: name, element line 1,
// element line 2) from a satellite database in the key=value block form of gpredict's satellites.dat:
//
//   [25544]
//   NAME=ISS (ZARYA)
//   TLE1=1 25544U ...
//   TLE2=2 25544 ...
//
//   satellitgen <satellites.dat> <output file>
//
// Blocks keep their order. A block without a name or without both element lines, or whose element lines
// fail the line-number and checksum test, is left out and counted. A run of blanks in a name becomes one (the
// database pads some names to a column: "GPS BIIR-3  (PRN 11)"); names are cut to 63 characters and characters
// outside printable ASCII become '?'. The output replaces the target whole or not at all.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/wholefile.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "satellitgen: %s\n", message.c_str());
  return 1;
}

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

// The element line's own number and the modulo-10 checksum of column 69.
bool goodline(const std::string& line, char number) {
  if (line.size() < 69 || line[0] != number || line[1] != ' ') return false;
  int sum = 0;
  for (int i = 0; i < 68; ++i) {
    const char c = line[static_cast<std::size_t>(i)];
    if (c < ' ' || c > 'z') return false;
    if (c >= '0' && c <= '9') sum += c - '0';
    if (c == '-') sum += 1;
  }
  const char check = line[68];
  return check >= '0' && check <= '9' && sum % 10 == check - '0';
}

struct Tblock {
  std::string name, line1, line2;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: satellitgen <satellites.dat> <output file>");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string("cannot read ") + argv[1]);

  std::vector<Tblock> blocks;
  bool open = false;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = trim(raw);
    if (!line.empty() && line[0] == '[') {
      blocks.push_back({});
      open = true;
      continue;
    }
    if (!open) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = trim(line.substr(eq + 1));
    if (key == "NAME") blocks.back().name = value;
    if (key == "TLE1") blocks.back().line1 = value;
    if (key == "TLE2") blocks.back().line2 = value;
  }

  std::string out;
  int written = 0, skipped = 0;
  for (Tblock& b : blocks) {
    if (b.name.empty() || !goodline(b.line1, '1') || !goodline(b.line2, '2')) {
      ++skipped;
      continue;
    }
    for (std::size_t at; (at = b.name.find("  ")) != std::string::npos;) b.name.erase(at, 1);
    if (b.name.size() > 63) b.name.resize(63);
    for (char& c : b.name)
      if (c < ' ' || c > '~') c = '?';
    out += b.name + "\n" + b.line1 + "\n" + b.line2 + "\n";
    ++written;
  }
  if (written == 0) return fail(std::string("no usable element set in ") + argv[1]);

  const std::string target = argv[2];
  if (writefileatomically(target, out) != 0) return fail("cannot write " + target);
  std::printf("satellitgen: %d element sets written, %d left out\n", written, skipped);
  return 0;
}
