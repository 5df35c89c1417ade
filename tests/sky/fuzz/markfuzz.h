// Bodies of the fuzz targets of the field-of-view frame and object-mark readers, shared by the libFuzzer
// executables and the replay test of the ordinary suite. Each takes arbitrary bytes and checks its invariants
// with FUZZCHECK (tests/fuzzcheck.h); AddressSanitizer reports any read outside the input.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fuzzcheck.h"

#include "core/base/bytes.h"
#include "sky/fovframes.h"

namespace markfuzz {

// A list of frames: a refused input leaves nothing; an accepted one is written back to bytes that read back
// to the same frames and are written again unchanged.
inline void fields(const std::uint8_t* data, std::size_t size) {
  Tbytereader r(data, size);
  std::vector<Tfield> frames;
  if (!readfieldlist(r, frames)) {
    FUZZCHECK(frames.empty() && r.bad);
    return;
  }
  FUZZCHECK(r.at <= size);
  std::vector<std::uint8_t> again;
  appendfieldlist(again, frames);
  Tbytereader r2(again.data(), again.size());
  std::vector<Tfield> back;
  FUZZCHECK(readfieldlist(r2, back) && r2.remaining() == 0);
  FUZZCHECK(back == frames);
  std::vector<std::uint8_t> third;
  appendfieldlist(third, back);
  FUZZCHECK(third == again);
}

}  // namespace markfuzz
