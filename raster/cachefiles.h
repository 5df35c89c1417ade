// Derived files of the raster library: the bitmap fonts, the star sprites and the blend tables. Each is
// either installed with the data or built at run time and kept in the per-user cache folder under its
// data name ("dati\...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/pages.h"

namespace raster {

// Opens a derived file for reading: the installed data folders without asking for a disc (derived files
// are never on the program's discs), then the per-user cache folder. Null when neither holds it.
std::FILE* openderivedfile(const char* name);
// The whole of a stream, at most `limit` bytes, into `out`. 0; -1 when the stream is longer or a read
// fails; -2 when memory runs out. The caller closes the stream.
int readwholestream(std::FILE* f, std::size_t limit, std::vector<std::uint8_t>& out);
int readwholestream(std::FILE* f, std::size_t limit, platform::Tlargebytes& out);
// Writes `size` bytes into the per-user cache folder under the data name, whole or not at all (replacefile).
// False when the file cannot be created or a write fails; nothing is then left behind.
bool writecachefile(const char* name, const void* bytes, std::size_t size);

}  // namespace raster
