// Writes the derived files of a data folder once the folder is built: what the program would otherwise make
// from the data alone at a user's first start, installed with the data and read as they are.
//   derivedgen <program folder>/dati
// Into the folder:
//   "shapes.bsh"   every "*.shp" shape file of the folder in binary form (raster/bodyshapes.h), by name;
//   "star00.dat", "star01.dat", "star02.dat"   the star sprites of the three star styles (raster/sprites.h);
//   "smallfnt.dat", "medfnt.dat", "splashfb.dat", "splashfn.dat"   the chart's fonts of the first font size and the
//                  splash window's, built from the system font (raster/fonts.h: installedfonts), when there is one;
//   "series.bin"   the ephemeris series of the folder's text files in binary form (core/solarsystem/ephemerides.h);
//   "sortdeep.tab" the deep-sky order of the sky data (sky/sectors.h), and "conlines.dat" the constellation
//                  figures resolved into the star blocks (chart/layers/constellations.h), when the folder
//                  holds sky data (the figures when their source list and the SAO index are there too).
// Each file is written whole or not at all. A shape file that cannot be parsed fails the run (the program would
// refuse it too); so does a sky folder whose headers cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/wholefile.h"
#include "chart/layers/constellations.h"
#include "core/solarsystem/ephemerides.h"
#include "platform/platform.h"
#include "raster/bodyshapes.h"
#include "raster/fonts.h"
#include "raster/sprites.h"
#include "sky/sectors.h"

namespace fs = std::filesystem;

namespace {

bool writewhole(const fs::path& target, const void* bytes, std::size_t size) {
  const auto write = [&](std::FILE* f) { return std::fwrite(bytes, 1, size, f) == size; };
  if (replacefile(target.string(), write) == 0) return true;
  std::fprintf(stderr, "derivedgen: cannot write %s\n", target.c_str());
  return false;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every shape file of the folder, by name, with the data name of its record ("dati\name", lower case) and
// date 0 (raster/bodyshapes.h: an installed record stands for a file not newer than the installed file).
bool writeshapes(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && lowercase(e.path().extension().string()) == ".shp") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::uint8_t> out = shapefileheader();
  for (const fs::path& file : files) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readwholefile(file.string(), bytes, error)) {
      std::fprintf(stderr, "derivedgen: %s\n", error.c_str());
      return false;
    }
    Tshape shape;
    std::string why;
    if (parseshapetext(std::string(bytes.begin(), bytes.end()), shape, why) != 0) {
      std::fprintf(stderr, "derivedgen: %s: %s\n", file.c_str(), why.c_str());
      return false;
    }
    const std::string name = "dati\\" + lowercase(file.filename().string());
    const std::vector<std::uint8_t> record = encodeshaperecord(name.c_str(), bytes.size(), 0, shape);
    if (record.empty()) {
      std::fprintf(stderr, "derivedgen: %s: too large for the binary form\n", file.c_str());
      return false;
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  return writewhole(folder / "shapes.bsh", out.data(), out.size());
}

bool writesprites(const fs::path& folder) {
  for (int style = 0; style < 3; ++style) {
    std::string error;
    if (createstarbitmaps(style, &error) != 0) {
      std::fprintf(stderr, "derivedgen: star style %d: %s\n", style, error.c_str());
      return false;
    }
    const std::string bytes = encodestarbitmaps();
    std::string name = starbitmapfile(style);
    name = name.substr(name.find('\\') + 1);
    if (!writewhole(folder / name, bytes.data(), bytes.size())) return false;
  }
  freestarbitmaps();
  return true;
}

// Without a system font the program builds the fonts at a user's first start: no reason to fail the build.
bool writefonts(const fs::path& folder) {
  for (const Tnamedfont& f : installedfonts()) {
    std::string bytes, error;
    const fs::path target = folder / f.name.substr(f.name.find('\\') + 1);
    std::error_code ec;
    fs::remove(target, ec);
    if (buildfontfile(f.request, bytes, &error) != 0) {
      std::fprintf(stderr, "derivedgen: no font %s written (%s)\n", target.c_str(), error.c_str());
      continue;
    }
    if (!writewhole(target, bytes.data(), bytes.size())) return false;
  }
  return true;
}

bool writeseries(const fs::path& folder) {
  std::string why;
  const std::vector<std::uint8_t> bytes = encodeseriesbinary(why);
  if (bytes.empty()) {
    std::fprintf(stderr, "derivedgen: %s\n", why.c_str());
    return false;
  }
  return writewhole(folder / "series.bin", bytes.data(), bytes.size());
}

// The deep-sky order, built by the sky's own loader from the folder's sectors, and the constellation figures
// resolved into them (files installed before are removed first, so that they are not read instead of built).
bool writeskyfiles(const fs::path& folder) {
  const fs::path order = folder / "sortdeep.tab";
  const fs::path figures = folder / "conlines.dat";
  std::error_code ec;
  fs::remove(order, ec);
  fs::remove(figures, ec);
  if (!fs::exists(folder / "sectors.hdr")) return true;  // no sky data in this folder
  cdsearch = 0;
  if (allocsectorstore() != 0 || loadsectorstore() != 0) {
    std::fprintf(stderr, "derivedgen: the sky data of %s cannot be read\n", folder.c_str());
    return false;
  }
  bool ok = writedeepskyorder(order.string());
  if (!ok) std::fprintf(stderr, "derivedgen: cannot write %s\n", order.c_str());
  // Without the figures' file the program resolves them at a user's first start, as it does for a data folder
  // whose files have changed since: no reason to fail the build.
  std::string note;
  if (ok && !writeconlinedata(figures.string(), &note))
    std::fprintf(stderr, "derivedgen: no constellation figures written for %s (%s)\n", folder.c_str(), note.c_str());
  else if (!note.empty())
    std::fprintf(stderr, "derivedgen: %s\n", note.c_str());
  freesectorstore();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: derivedgen <data folder>\n");
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  if (!fs::is_directory(folder) || lowercase(folder.filename().string()) != "dati") {
    std::fprintf(stderr, "derivedgen: %s is not a data folder \"dati\"\n", folder.c_str());
    return 1;
  }
  // The data are read from the folder's parent as the program folder; the per-user folders are a scratch
  // folder of this run's own, so that nothing of the user running the build is read or written.
  char scratch[] = "/tmp/derivedgen-XXXXXX";
  if (!mkdtemp(scratch)) {
    std::fprintf(stderr, "derivedgen: no scratch folder\n");
    return 1;
  }
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) setenv(variable, scratch, 1);
  platform::setprogramfolder(folder.parent_path().string() + "/");
  const bool ok = writeshapes(folder) && writesprites(folder) && writefonts(folder) && writeseries(folder) && writeskyfiles(folder);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return ok ? 0 : 1;
}
