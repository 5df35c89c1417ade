// Build step of an installation: writes the desktop's files of the program under OUT/ as they go below the
// installation's share folder (applications/, mime/packages/, icons/), for the program started by its name from
// the PATH ("quilmar").
//
//   quilmardesktopfiles OUT
#include <cstdio>
#include <string>

#include "shell/fileassoc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quilmardesktopfiles OUT\n");
    return 2;
  }
  return registerfiletypes("quilmar", std::string(argv[1]) + "/", false) == 0 ? 0 : 1;
}
