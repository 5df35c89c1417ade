// Bodies of the sky fuzz targets, shared by the libFuzzer executables and by the replay test of the
// ordinary suite. Each takes arbitrary bytes and checks its invariants with FUZZCHECK (tests/fuzzcheck.h);
// AddressSanitizer reports any read outside the input.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/fuzzcheck.h"

#include "datagen/sky/skywriter.h"
#include "sky/corrections.h"
#include "sky/designations.h"
#include "sky/names.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"

namespace skyfuzz {

// Walks the bytes as a block of star records and again as a block of deep-sky records. Every record the
// walk accepts lies inside the block, its present fields lie inside the record, and it decodes and
// re-encodes to the very same bytes.
inline void walkrecords(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* end = data + size;
  std::vector<std::uint8_t> again;
  // Each step advances by at least the head size, so the walks end.
  for (const std::uint8_t* p = data; p < end;) {
    const std::uint8_t* next = starfieldptr(p, starfieldcount, end);
    if (next == nullptr) break;
    FUZZCHECK(next >= p + starheadsize && next <= end);
    for (int bit = 0; bit < starfieldcount; ++bit) {
      const std::uint8_t* start = starfieldptr(p, bit, end);
      FUZZCHECK(start != nullptr && start >= p + starheadsize && start <= next);
      if (const std::uint8_t* f = starfield(p, bit, end)) FUZZCHECK(f == start && f < next + (starfields[bit].size == 0));
    }
    Tstarrecord r;
    const int n = decodestarrecord(p, end, r);
    FUZZCHECK(n == next - p);
    again.clear();
    FUZZCHECK(encodestarrecord(r, again) == n && std::memcmp(again.data(), p, static_cast<std::size_t>(n)) == 0);
    p = next;
  }
  for (const std::uint8_t* p = data; p < end;) {
    const std::uint8_t* next = deepskyfieldptr(p, deepskyfieldcount, end);
    if (next == nullptr) break;
    FUZZCHECK(next >= p + deepskyheadsize && next <= end);
    for (int bit = 0; bit < deepskyfieldcount; ++bit) {
      const std::uint8_t* start = deepskyfieldptr(p, bit, end);
      FUZZCHECK(start != nullptr && start >= p + deepskyheadsize && start <= next);
      if (const std::uint8_t* f = deepskyfield(p, bit, end)) FUZZCHECK(f == start);
    }
    Tdeepskyrecord r;
    const int n = decodedeepskyrecord(p, end, r);
    FUZZCHECK(n == next - p);
    again.clear();
    FUZZCHECK(encodedeepskyrecord(r, again) == n && std::memcmp(again.data(), p, static_cast<std::size_t>(n)) == 0);
    p = next;
  }
}

// A valid header file image: the mesh with growing level counts and consecutive offsets.
inline const std::vector<std::uint8_t>& validheaderimage() {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<Tsectorheader> mesh = buildsectormesh();
    std::int32_t staroffset[sectordepthcount] = {}, deepskyoffset = 0;
    for (int s = 0; s < sectorcount; ++s) {
      Tsectorheader& h = mesh[static_cast<std::size_t>(s)];
      for (int i = 0; i < sectorlevelcount; ++i) {
        h.starlevelbytes[i] = 30 * i;
        h.deepskylevelbytes[i] = h.depth < 3 ? 25 * i : 0;
      }
      h.staroffset = staroffset[h.depth];
      staroffset[h.depth] += h.starlevelbytes[19];
      h.deepskyoffset = deepskyoffset;
      deepskyoffset += h.deepskylevelbytes[19];
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectorcount) * sectorheadersize);
    for (int s = 0; s < sectorcount; ++s)
      encodesectorheader(mesh[static_cast<std::size_t>(s)], bytes.data() + static_cast<std::size_t>(s) * sectorheadersize);
    return bytes;
  }();
  return image;
}

// Whether byte i (0..271) of a header is one the reader ignores (run-time words, pointers, unused).
inline bool ignoredheaderbyte(std::size_t i) {
  static const auto table = [] {
    std::array<bool, sectorheadersize> t{};
    for (std::size_t word : {56, 60, 64, 76, 80, 84, 88, 92, 176, 180, 184, 188})
      for (std::size_t k = 0; k < 4; ++k) t[word + k] = true;
    return t;
  }();
  return table[i % sectorheadersize];
}

// The input patches a valid header image: the first four bytes choose where, bit 0 of the fifth whether
// the image is cut there, the rest is written over the image. The reader either accepts the image, and
// then every header is consistent and re-encodes to the image's bytes, or rejects it and leaves nothing.
// Every whole 272 bytes of the input also decode and re-encode to themselves.
inline void readheaders(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + sectorheadersize <= size; at += sectorheadersize) {
    Tsectorheader h;
    decodesectorheader(data + at, h);
    std::uint8_t back[sectorheadersize];
    encodesectorheader(h, back);
    for (std::size_t i = 0; i < sectorheadersize; ++i) FUZZCHECK(ignoredheaderbyte(i) ? back[i] == 0 : back[i] == data[at + i]);
  }

  // Buffers kept across calls: large allocations per input would dominate the run time.
  static std::vector<std::uint8_t> image;
  static Tsectorheaders headers;
  image.assign(validheaderimage().begin(), validheaderimage().end());
  std::size_t first = 0, last = 0;  // the headers the patch touched
  if (size >= 5) {
    const std::size_t offset = loadu32le(data) % image.size();
    if (data[4] & 1) image.resize(offset);
    for (std::size_t i = 5; i < size && offset + i - 5 < image.size(); ++i) image[offset + i - 5] = data[i];
    first = offset / sectorheadersize;
    last = std::min<std::size_t>((offset + size) / sectorheadersize + 1, sectorcount);
  }
  const int result = readsectorheaders(image.data(), image.size(), headers);
  FUZZCHECK(headers.size() == static_cast<std::size_t>(sectorcount));
  if (result != sector_ok) {
    FUZZCHECK(result == sector_badheader);
    for (const Tsectorheader& h : headers) FUZZCHECK(h.depth == 0 && h.starlevelbytes[19] == 0 && h.deepskyoffset == 0);
    return;
  }
  for (int s = 0; s < sectorcount; ++s) {
    const Tsectorheader& h = headers[static_cast<std::size_t>(s)];
    FUZZCHECK(checksectorheader(h, s) == 0 && h.depth == sectordepthof(s));
    FUZZCHECK(h.starlevel == 0 && h.deepskylevel == 0 && h.starbytes == 0 && h.age == 0 && h.visible == 0);
  }
  std::uint8_t back[sectorheadersize];
  for (std::size_t s = first; s < last; ++s) {
    encodesectorheader(headers[s], back);
    const std::uint8_t* original = image.data() + s * sectorheadersize;
    for (std::size_t i = 0; i < sectorheadersize; ++i) FUZZCHECK(ignoredheaderbyte(i) || back[i] == original[i]);
  }
}

// Name tables and designations: the first 32 bytes give the spans of sectors 0..3 (the other sectors have
// none), the rest is the blob. A table is accepted only when every span lies in the blob and every entry ends
// in it; every name found lies in the blob. The same bytes, read as a star and as a deep-sky record, give
// designations of every mode without reading outside them.
inline void nametablesanddesignations(const std::uint8_t* data, std::size_t size) {
  const std::size_t headbytes = std::min<std::size_t>(size, 32);
  std::vector<std::uint8_t> header(static_cast<std::size_t>(sectorcount) * nameheaderentrysize, 0);
  std::copy(data, data + headbytes, header.begin());
  std::vector<std::uint8_t> blob(data + headbytes, data + size);
  Tnametable table;
  if (makenametable(header, blob, table).ok()) {
    FUZZCHECK(table.loaded());
    for (int s = 0; s < 4; ++s) {
      const Tnamespan span = table.spans[static_cast<std::size_t>(s)];
      if (span.length <= 0) continue;
      FUZZCHECK(span.offset >= 0 && static_cast<std::size_t>(span.offset) + static_cast<std::size_t>(span.length) <= table.blob.size());
      std::vector<Tnameentry> entries;
      FUZZCHECK(decodenameentries(table.blob.data(), table.blob.size(), span, entries));
      for (const Tnameentry& e : entries) {
        const std::string_view found = table.find(s, e.key);
        if (found.empty()) continue;
        const auto* p = reinterpret_cast<const std::uint8_t*>(found.data());
        FUZZCHECK(p >= table.blob.data() && p + found.size() < table.blob.data() + table.blob.size());
      }
    }
  }
  std::vector<std::uint8_t> exact(data, data + size);
  for (int mode = 0; mode <= 4; ++mode) {
    const std::string a = stardesignation(exact.data(), exact.data() + exact.size(), mode, " ", -1, -1);
    const std::string b = deepskydesignation(exact.data(), exact.data() + exact.size(), mode, " ", -1, -1, 3);
    FUZZCHECK(a.size() < 64 * size + 64 && b.size() < 64 * size + 64);
  }
}

// Object streams: objects are read one after another until the reader refuses. A refused object leaves the
// empty reference; an accepted one is written back to exactly the bytes it was read from (no lists are
// loaded, so every object but a body is known by its copy), and its copy has the length its kind gives it.
inline void readobjects(const std::uint8_t* data, std::size_t size) {
  Tbytereader r(data, size);
  std::vector<std::uint8_t> back;
  while (r.remaining() > 0) {
    const std::size_t from = r.at;
    Object o = Object::body(1);
    if (!readobject(r, o).ok()) {
      FUZZCHECK(r.bad && !o.valid() && o.record.empty());
      return;
    }
    FUZZCHECK(!r.bad && r.at > from);
    if (o.valid() && o.kind != Objectkind::body)
      FUZZCHECK(objectrecordsize(o.kind, o.record.data(), o.record.size()) == static_cast<int>(o.record.size()));
    back.clear();
    FUZZCHECK(writeobject(back, o).ok());
    FUZZCHECK(back.size() == r.at - from && std::memcmp(back.data(), data + from, back.size()) == 0);
  }
}

// Correction overlays and user names. The first byte splits the rest into the counts of sectors 0..3 (16
// bytes), the pair file and the record file. An accepted overlay has every sector's pairs ascending and ended
// by the terminator, and every replacement a whole record inside the record file; a refused one has every
// list empty. The whole input read as a user-name file is refused or, when it holds at most 2048 names,
// written back to the very bytes it was read from.
inline void readcorrections(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> header(static_cast<std::size_t>(sectorcount) * 8, 0);
  const std::size_t counts = std::min<std::size_t>(size > 0 ? size - 1 : 0, 16);
  for (std::size_t i = 0; i < counts; ++i) header[(i / 4) * 8 + 4 + i % 4] = data[1 + i];
  const std::size_t rest = size > 17 ? size - 17 : 0;
  const std::size_t split = rest == 0 ? 0 : (data[0] * rest) / 255;
  std::vector<std::uint8_t> pairs(data + size - rest, data + size - rest + split);
  std::vector<std::uint8_t> records(data + size - rest + split, data + size);
  for (bool star : {true, false}) {
    Tcorrections c;
    const bool ok = makecorrections(star, header, pairs, records, c).ok();
    FUZZCHECK(c.loaded());
    const std::uint8_t* end = c.records.data() + c.records.size();
    for (int s = 0; s < sectorcount; ++s) {
      const std::int32_t* p = c.sectorpairs(s);
      FUZZCHECK(p != nullptr);
      if (!ok) {
        FUZZCHECK(p[0] == -1 && p[1] == -1);
        continue;
      }
      std::int64_t previous = -1;
      for (; p[0] != -1; p += 2) {
        FUZZCHECK(p[0] > previous);
        previous = p[0];
        if (p[1] != -1) {
          FUZZCHECK(p[1] >= 0 && static_cast<std::size_t>(p[1]) < c.records.size());
          const std::uint8_t* r = c.records.data() + p[1];
          FUZZCHECK((star ? starrecordlength(r, end) : deepskyrecordlength(r, end)) > 0);
        }
      }
      FUZZCHECK(p[1] == -1);
    }
  }
  std::vector<Tusername> names;
  if (decodeusernames(std::span(data, size), names)) {
    FUZZCHECK(names.size() <= static_cast<std::size_t>(usernamemax));
    if (loadi32le(data) <= usernamemax) {
      std::vector<std::uint8_t> back;
      encodeusernames(names, back);
      FUZZCHECK(back.size() <= size && std::memcmp(back.data(), data, back.size()) == 0);
    }
  } else {
    FUZZCHECK(names.empty());
  }
}

}  // namespace skyfuzz
