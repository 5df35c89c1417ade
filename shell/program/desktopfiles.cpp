// Step of an installation: writes the desktop's files of the program under OUT/ as they go below the
// installation's share folder (applications/, mime/packages/, icons/), for the program at PROGRAM, the whole
// path it will have once installed.
//
//   quilmardesktopfiles OUT PROGRAM
#include <cstdio>
#include <string>

#include "shell/fileassoc.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: quilmardesktopfiles OUT PROGRAM (PROGRAM: the installed program's whole path)\n");
    return 2;
  }
  return registerfiletypes(argv[2], std::string(argv[1]) + "/", false) == 0 ? 0 : 1;
}
