// The generated data folder beside the executables for the sky benchmarks that read real catalogues (the
// full sky in a Release build: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
// -DQUILMAR_FETCH_DATA=ON): the sector store loaded once, the per-user folders in a temporary folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "sky/sectors.h"

namespace skybench {

struct Tdatafolder {
  std::filesystem::path root;
  bool ok = false;
  Tdatafolder() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(QUILMAR_BIN_DIR) / "dati";
    if (!fs::exists(data / "sectors.hdr")) return;
    root = fs::temp_directory_path() / ("quilmar-sky-data-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    platform::setprogramfolder(std::string(QUILMAR_BIN_DIR) + "/");
    setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    cdsearch = 0;
    ok = allocsectorstore() == 0 && loadsectorstore() == 0;
  }
  ~Tdatafolder() {
    freesectorstore();
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

inline Tdatafolder& datafolder() {
  static Tdatafolder d;
  return d;
}

}  // namespace skybench
