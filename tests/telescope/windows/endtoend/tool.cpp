// The helper of the telescope's end-to-end run.
//
//   telescopeendtoend menu   prints how many Down keys take the settings menu, opened from the keyboard (its
//                            first enabled item chosen), to "Controllo telescopio...": the enabled items before
//                            it in the program's command table.
//   telescopeendtoend mount  the simulated LX200 mount as a process of its own: it opens its pseudo-terminal,
//                            prints the terminal's path on the first line, then answers one request per line
//                            on its standard input until the input ends:
//                              state      "ra dec" of the mount's position, radians of date
//                              commands   the number of commands received, then the last one ("-": none)
//                              seen X     the number of commands received that are X or start with X and a
//                                         blank
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "shell/dispatcher.h"
#include "tests/telescope/simmount.h"

namespace {

int menu() {
  int enabled = 0;
  for (const Tcommandrow& row : commandtable()) {
    if (row.menu != Tmenu::settings) continue;
    if (row.id == Tcommand::telescopecontrol) {
      std::printf("%d\n", enabled);
      return 0;
    }
    if (row.run && querycommand(row.id).enabled) ++enabled;
  }
  std::fprintf(stderr, "no telescope command in the settings menu\n");
  return 1;
}

int mountprocess() {
  Tsimmount mount(Tprotocol::lx200);
  if (!mount.ok()) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  std::printf("%s\n", mount.path().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string request;
    in >> request;
    if (request == "state") {
      double ra = 0, dec = 0;
      mount.state([&](Tmountstate& s) {
        ra = s.ra;
        dec = s.dec;
      });
      std::printf("%.9f %.9f\n", ra, dec);
    } else if (request == "commands") {
      const auto c = mount.commands();
      std::printf("%zu %s\n", c.size(), c.empty() ? "-" : c.back().c_str());
    } else if (request == "seen") {
      std::string name;
      in >> name;
      std::size_t n = 0;
      for (const std::string& c : mount.commands())
        if (c == name || c.rfind(name + " ", 0) == 0) ++n;
      std::printf("%zu\n", n);
    } else {
      std::printf("?\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "menu") == 0) return menu();
  if (argc == 2 && std::strcmp(argv[1], "mount") == 0) return mountprocess();
  std::fprintf(stderr, "telescopeendtoend menu | mount\n");
  return 2;
}
