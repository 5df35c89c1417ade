// Bodies of the minor-body fuzz targets, shared by the libFuzzer executables and by the replay test of the
// ordinary suite. Each takes arbitrary bytes and checks its invariants with FUZZCHECK (tests/fuzzcheck.h);
// AddressSanitizer reports any access outside a buffer. The imports save their tables in the per-user data
// folder: the caller points XDG_DATA_HOME somewhere harmless first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/solarsystem/columns.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/mpcimport.h"
#include "tests/fuzzcheck.h"

namespace minorbodyfuzz {

// The texts of a record end inside their fields.
inline void checktexts(const Tminorbody& body) {
  FUZZCHECK(std::memchr(body.name, 0, sizeof body.name) != nullptr);
  FUZZCHECK(std::memchr(body.designation, 0, sizeof body.designation) != nullptr);
}

// Every line of the input (cut at LF, at most 1023 characters as the importers read them) through every
// line parser, a user column format made of the input's first bytes, and the text helpers.
inline void parselines(const std::uint8_t* data, std::size_t size) {
  Tcolumnformat format;
  const auto byte = [&](std::size_t i) { return i < size ? static_cast<std::int32_t>(data[i]) : 0; };
  for (std::size_t i = 0; i < format.elements.size(); ++i)
    format.elements[i] = {byte(2 * i), byte(2 * i + 1)};
  format.name = {byte(10), byte(11) * 4};  // widths above 63 are cut by the preparation
  format.number = {byte(12), byte(13)};
  format.epochkind = byte(14) % 3;
  format.epoch = {byte(15), byte(16)};
  format.month = {byte(17), byte(18)};
  format.day = {byte(19), byte(20)};
  format.hasmeananomaly = static_cast<std::uint8_t>(byte(21) & 1);
  format.meananomaly = {byte(22), byte(23)};
  format.hasmagnitude = static_cast<std::uint8_t>(byte(24) & 1);
  format.magnitude = {byte(25), byte(26)};
  format.hasslope = static_cast<std::uint8_t>(byte(27) & 1);
  format.slope = {byte(28), byte(29)};
  format.angleunit = byte(30) & 1;
  format.semimajoraxis = static_cast<std::uint8_t>(byte(31) & 1);
  preparecolumnformat(format);
  FUZZCHECK(format.name.width <= 63 && format.number.width <= 63);

  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    std::string line(reinterpret_cast<const char*>(data + start), std::min<std::size_t>(end - start, 1023));
    line = line.c_str();  // as a C text: up to the first NUL
    for (int (*parse)(const char*, Tminorbody&) : {parseastorbline, parsempcorbline, parsempccometline}) {
      Tminorbody body{};
      const int result = parse(line.c_str(), body);
      FUZZCHECK(result >= -1 && result <= 1);
      checktexts(body);
    }
    for (bool comet : {false, true}) {
      Tminorbody body{};
      const int result = parsecolumnline(format, comet, line.c_str(), body);
      FUZZCHECK(result == -1 || result == 1);
      checktexts(body);
    }
    packeddatejd(line.c_str());
    unpackminorplanetnumber(line.c_str());
    std::string text = line;
    trimspaces(text.data());
    FUZZCHECK(std::strlen(text.c_str()) <= line.size());
    char target[8] = "old";
    std::string source = line;
    splitparenthesis(target, sizeof target, source.data());
    FUZZCHECK(std::memchr(target, 0, sizeof target) != nullptr);
    start = end + 1;
  }
}

// The input as a file given to every importer: as a table (when the first byte is odd, the asteroid tag
// takes its place, so that the record reader is reached), then as ASTORB, MPCORB and MPC comet text.
// Results are 0 or -3; a table import never yields more records than the file could hold.
inline void importfile(const std::uint8_t* data, std::size_t size, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size > 0 && (data[0] & 1)) {
    std::fwrite("ASTERTABLE1", 1, 11, f);
    std::fwrite(data + 1, 1, size - 1, f);
  } else if (size > 0) {
    std::fwrite(data, 1, size, f);
  }
  std::fclose(f);

  int result = importasteroidtable(path.c_str(), {}).code;
  FUZZCHECK(result == 0 || result == importbadformat);
  if (result == 0) FUZZCHECK(asteroidlist.records.size() * minorbodytablerecordbytes <= size);
  for (const Tminorbody& body : asteroidlist.records) checktexts(body);

  for (Tstatus (*import)(const char*, const Timportmonitor&) : {importastorb, importmpcasteroids, importmpccomets}) {
    result = import(path.c_str(), {}).code;
    FUZZCHECK(result == 0 || result == importbadformat);
  }
  for (const Tminorbodylist* list : {&asteroidlist, &cometlist})
    for (const Tminorbody& body : list->records) checktexts(body);
  freeminorbodies();
}

}  // namespace minorbodyfuzz
