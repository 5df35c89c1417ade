// Writes "dati\default.clr", the colour set read at start-up, from the chart's built-in colour tables.
//   defaultclr <output file>
#include <cstdio>
#include <string>

#include "chart/view/colours.h"
#include "core/base/datafiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: defaultclr <output file>\n");
    return 2;
  }
  const std::string bytes = encodecolorset(defaultscreencolours, defaultprintcolours);
  if (replacefile(argv[1], [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }) !=
      0) {
    std::fprintf(stderr, "defaultclr: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
