// Bodies of the fuzz targets of the catalogue index readers and the USNO-A zone reader, shared by the
// libFuzzer executables and the replay test of the ordinary suite. Each takes arbitrary bytes as the
// contents of a file (an in-memory stream) and checks its invariants with FUZZCHECK (tests/fuzzcheck.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzzcheck.h"

#include "core/base/bytes.h"
#include "sky/catalogs.h"
#include "sky/indexfiles.h"
#include "sky/usno.h"

namespace catalogfuzz {

// The bytes as a read-only stream (a copy, so that nothing reads past the input); null for no bytes.
class Tmemoryfile {
 public:
  Tmemoryfile(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
    if (!bytes_.empty()) file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
  }
  ~Tmemoryfile() {
    if (file_) std::fclose(file_);
  }
  Tmemoryfile(const Tmemoryfile&) = delete;
  Tmemoryfile& operator=(const Tmemoryfile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::FILE* file_ = nullptr;
};

// The first 8 bytes choose the number looked up and the bucket; the rest is an index file read in every
// form. A found entry names a sector 0..6819; a bucket's sectors lie inside it and before its marker; a text
// list found under a key that the same stream then finds again (the reader starts from the beginning).
inline void indexreaders(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  const std::int64_t n = static_cast<std::int32_t>(loadu32le(data));
  const std::uint32_t choice = loadu32le(data + 4);
  Tmemoryfile file(data + 8, size - 8);
  std::FILE* f = file.get();
  if (!f) return;
  const long long filesize = static_cast<long long>(size - 8);

  Tindexentry e;
  if (readnumberedentry(f, n, e)) {
    FUZZCHECK(e.found() && n >= 0 && 6 * n + 6 <= filesize);
  } else {
    FUZZCHECK(e == Tindexentry{});
  }
  if (readsortedentry(f, static_cast<std::uint32_t>(n) & 0xFFFFFFu, e)) FUZZCHECK(e.found());

  // A key made of the first text of the file, so that the list search finds something now and then.
  std::string key;
  for (std::size_t i = 8; i < size && data[i] != 0 && key.size() < 40; ++i) key.push_back(static_cast<char>(data[i]));
  if (readtextlistentry(f, key, e)) {
    FUZZCHECK(e.found());
    Tindexentry again;
    FUZZCHECK(readtextlistentry(f, key, again) && again == e);
  }

  const int sizes[] = {32, 66, 64, 44};
  const int bucketsize = sizes[choice % 4];
  const long long position = static_cast<long long>((choice >> 2) % 64) * bucketsize;
  std::vector<int> sectors;
  if (readsectorbucket(f, position, bucketsize, sectors)) {
    FUZZCHECK(position < filesize);
    FUZZCHECK(static_cast<long long>(2 * sectors.size() + 2) <= bucketsize);
    FUZZCHECK(position + static_cast<long long>(2 * sectors.size() + 2) <= filesize);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      FUZZCHECK(sectors[i] >= 0 && sectors[i] < 0xFFFF);
      FUZZCHECK(loadu16le(data + 8 + position + 2 * i) == sectors[i]);
    }
  } else {
    FUZZCHECK(sectors.empty());
  }
}

// The first 4 bytes split the rest into an index file (.acc) and a record file (.cat) and choose the slice
// range and the field bounds. Every star kept lies inside the bounds, with a magnitude the words can give
// and no other mask bit than the blue flag; no more stars than records read.
inline void usnozone(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const std::uint32_t choice = loadu32le(data);
  const std::size_t rest = size - 4;
  const std::size_t split = rest == 0 ? 0 : (choice & 0xFFFF) % (rest + 1);
  Tmemoryfile acc(data + 4, split);
  Tmemoryfile cat(data + 4 + split, rest - split);

  usnofield.reset();
  const double tau = 6.283185307179586;
  const int firstslice = static_cast<int>((choice >> 16) % usnoslicecount);
  const int lastslice = static_cast<int>((choice >> 23) % usnoslicecount);
  usnofield.raLo = firstslice * tau / usnoslicecount - 0.1;
  usnofield.raHi = (lastslice + 1) * tau / usnoslicecount + (lastslice < firstslice ? tau : 0);
  usnofield.decLo = -0.6 + 0.1 * ((choice >> 30) & 1);
  usnofield.decHi = 1.2;

  long long first = 0, last = 0;
  if (!usnozonerange(acc.get(), firstslice, lastslice, first, last)) {
    // Without an index, read the whole record file as one range.
    first = 0;
    last = static_cast<long long>(rest - split) / usnorecordsize;
  }
  if (!cat.get()) return;
  long long steps = 0;
  const int result = readusnorecords(cat.get(), first, last, firstslice > lastslice, [&](long long done, long long total) {
    FUZZCHECK(done >= 0 && done <= total);
    ++steps;
    return true;
  });
  FUZZCHECK(result == 0);
  const std::span<const std::uint8_t> stars = usnostars();
  FUZZCHECK(stars.size() % starheadsize == 0);
  FUZZCHECK(static_cast<std::int64_t>(stars.size() / starheadsize) <= usnofield.recordsread);
  FUZZCHECK(usnofield.recordsread <= static_cast<std::int64_t>((rest - split) / usnorecordsize));
  for (std::size_t at = 0; at < stars.size(); at += starheadsize) {
    const std::uint8_t* r = stars.data() + at;
    const std::uint32_t mask = loadu32le(r);
    FUZZCHECK(mask == 0 || mask == (1u << star_bluemagnitude));
    const int magnitude = loadi16le(r + 16);
    FUZZCHECK(magnitude == 2599 || (magnitude >= 10 && magnitude <= 2490 && magnitude % 10 == 0));
    const double x = loadf32le(r + 4) / usnodistance, y = loadf32le(r + 8) / usnodistance,
                 z = loadf32le(r + 12) / usnodistance;
    FUZZCHECK(std::fabs(std::sqrt(x * x + y * y + z * z) - 1) < 1e-5);
    const double dec = std::asin(std::fmax(-1.0, std::fmin(1.0, y)));
    FUZZCHECK(dec >= usnofield.decLo - 1e-5 && dec <= usnofield.decHi + 1e-5);
  }
  usnofield.reset();
}

}  // namespace catalogfuzz
