// Bodies of the fuzz targets of the field-of-view frame and object-mark readers, shared by the libFuzzer
// executables and the replay test of the ordinary suite. Each takes arbitrary bytes and checks its invariants
// with FUZZCHECK (tests/fuzzcheck.h); AddressSanitizer reports any read outside the input.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fuzzcheck.h"

#include "core/base/bytes.h"
#include "sky/fovframes.h"
#include "sky/marks.h"
#include "sky/objectrecords.h"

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

// A list of marks: a refused input leaves nothing; an accepted one holds no two marks of one object and is
// written back to bytes that read back to the same marks and are written again unchanged.
inline void marks(const std::uint8_t* data, std::size_t size) {
  Tbytereader r(data, size);
  std::vector<TObjMark> list;
  if (!decodeobjectmarks(r, list)) {
    FUZZCHECK(list.empty() && r.bad);
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j) FUZZCHECK(!sameobject(list[i].object, list[j].object));
  std::vector<std::uint8_t> again;
  appendobjectmarks(again, list);
  Tbytereader r2(again.data(), again.size());
  std::vector<TObjMark> back;
  FUZZCHECK(decodeobjectmarks(r2, back) && r2.remaining() == 0 && back.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    FUZZCHECK(sameobject(back[i].object, list[i].object) && back[i].object.record == list[i].object.record &&
              back[i].shape == list[i].shape && back[i].colour == list[i].colour && back[i].text == list[i].text);
  std::vector<std::uint8_t> third;
  appendobjectmarks(third, back);
  FUZZCHECK(third == again);
}

}  // namespace markfuzz
