// Body of the fuzz target of the sky's lookup files, shared by the libFuzzer executable and the replay test of
// the ordinary suite. The first byte chooses what the rest of the input is: a numbered index (".SCH"), a
// sorted-number index ("PGCO.SCH"), a text list ("STAR.SCH", "DEEPSKY.SCH"), a Flamsteed or Bayer list
// (".LST"), the galaxy table ("dati\galaxy.dat") or the deep-sky order cache ("dati\sortdeep.tab", read
// against a valid set of sector headers from a file, with the checksum its reader expects appended, so that the
// fuzzer's changes reach the lists). Invariants are checked with FUZZCHECK (tests/fuzzcheck.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "sky/galaxy.h"
#include "sky/indexfiles.h"
#include "sky/sectors.h"
#include "tests/fuzzcheck.h"
#include "tests/fuzzfolder.h"
#include "tests/sky/fuzz/skyfuzz.h"

namespace indexfilesfuzz {

inline constexpr int kinds = 6;

// The bytes as a read-only stream (closed by the caller).
inline std::FILE* openbytes(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> copy;
  copy.assign(data, data + size);
  copy.push_back(0);  // fmemopen wants a buffer even for no bytes
  std::FILE* f = ::fmemopen(copy.data(), size, "rb");
  if (f == nullptr) std::abort();
  return f;
}

inline void numbered(std::FILE* f, const std::uint8_t* data, std::size_t size) {
  const long long count = static_cast<long long>(size / numberedentrysize);
  std::vector<long long> numbers = {0, 1, count - 1, count, count + 1, -1, std::numeric_limits<long long>::max(),
                                    std::numeric_limits<long long>::min()};
  for (std::size_t i = 0; i + 4 <= size && numbers.size() < 24; i += 23) numbers.push_back(loadi32le(data + i));
  for (long long n : numbers) {
    Tindexentry entry;
    if (!readnumberedentry(f, n, entry)) continue;
    FUZZCHECK(n >= 0 && n < count && entry.found());
    FUZZCHECK(entry == decodenumberedentry(data + n * numberedentrysize));
  }
}

inline void sorted(std::FILE* f, const std::uint8_t* data, std::size_t size) {
  const std::size_t count = size / sortedentrysize;
  bool ascending = true;
  for (std::size_t i = 1; i < count; ++i)
    ascending = ascending && decodesortedentry(data + i * sortedentrysize).number >
                                 decodesortedentry(data + (i - 1) * sortedentrysize).number;
  for (std::size_t i = 0; i < count && i < 40; ++i) {
    const Tsortedentry stored = decodesortedentry(data + i * sortedentrysize);
    Tindexentry entry;
    const bool found = readsortedentry(f, stored.number, entry);
    if (found) FUZZCHECK(entry.found());
    // In a well-formed index every listed number with a sector is found, at its own entry.
    if (ascending && stored.where.found()) FUZZCHECK(found && entry == stored.where);
  }
  for (std::uint32_t number : {0u, 1u, sortednumberlimit - 1, sortednumberlimit, 0xFFFFFFFFu}) {
    Tindexentry entry;
    if (readsortedentry(f, number, entry)) FUZZCHECK(entry.found());
  }
}

inline void textlist(std::FILE* f, const std::uint8_t* data, std::size_t size) {
  std::string first;
  for (std::size_t i = 0; i < size && data[i] != 0 && first.size() < 2 * textlisttextlimit; ++i)
    first.push_back(static_cast<char>(data[i]));
  for (const std::string& key : {first, std::string(), std::string("M31"), std::string(textlisttextlimit, 'A')}) {
    Tindexentry entry;
    std::rewind(f);
    if (readtextlistentry(f, key, entry)) FUZZCHECK(entry.found() && key.size() < textlisttextlimit);
  }
}

inline void listrecords(const std::uint8_t* data, std::size_t size) {
  const std::vector<Tlistrecord> records = decodelistrecords(data, size);
  FUZZCHECK(records.size() == size / listrecordsize);
  const std::vector<std::uint8_t> again = encodelistrecords(records);
  FUZZCHECK(again.size() == records.size() * listrecordsize);
  for (std::size_t i = 0; i < again.size(); ++i) FUZZCHECK(i % listrecordsize == 3 || again[i] == data[i]);
}

inline void galaxytable(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::write(fuzzfolder::userdata("galaxy.dat"), data, size);
  resetgalaxyindex();
  if (loadgalaxyindex()) {
    const std::vector<Tgalaxyinfo>& r = galaxyindex.records;
    FUZZCHECK(r.size() == size / galaxyrecordsize);
    for (std::size_t i = 1; i < r.size(); ++i) FUZZCHECK(r[i].pgc > r[i - 1].pgc);  // the lookup's binary search
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::uint8_t back[galaxyrecordsize];
      encodegalaxyinfo(r[i], back);
      for (int k = 0; k < galaxyrecordsize; ++k) FUZZCHECK(back[k] == data[i * galaxyrecordsize + k]);
    }
  } else {
    FUZZCHECK(galaxyindex.records.empty());
  }
  resetgalaxyindex();
}

// The order read against the headers of skyfuzz::validheaderimage: every list lies inside the order, ends with
// its -1 and names offsets inside its sector's deep-sky block.
inline void deepskyorderfile(std::FILE* f) {
  static const bool ready = [] {
    const std::vector<std::uint8_t>& image = skyfuzz::validheaderimage();
    return readsectorheaders(image.data(), image.size(), sectorstore.headers) == sector_ok;
  }();
  FUZZCHECK(ready);
  sectorstore.deepskyorderdata.clear();
  sectorstore.deepskyorderstart.clear();
  if (!readdeepskyorder(f)) {
    FUZZCHECK(sectorstore.deepskyorderdata.empty() && sectorstore.deepskyorderstart.empty());
    return;
  }
  const std::vector<std::int32_t>& order = sectorstore.deepskyorderdata;
  FUZZCHECK(sectorstore.deepskyorderstart.size() == static_cast<std::size_t>(sectorcount));
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t blockbytes = sectorstore.headers[static_cast<std::size_t>(s)].deepskylevelbytes[19];
    std::size_t i = static_cast<std::size_t>(sectorstore.deepskyorderstart[static_cast<std::size_t>(s)]);
    for (; i < order.size() && order[i] != -1; ++i) FUZZCHECK(order[i] >= 0 && order[i] < blockbytes);
    FUZZCHECK(i < order.size());
  }
}

inline void indexfiles(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::point();
  if (size == 0) return;
  const int kind = data[0] % kinds;
  ++data;
  --size;
  if (kind == 3) return listrecords(data, size);
  if (kind == 4) return galaxytable(data, size);
  if (kind == 5) {
    // A file (its reader needs the file's size), sealed as the writer seals it: the checksum of the bytes started
    // from that of the store's content key (sky/sectors.h).
    std::vector<std::uint8_t> sealed(data, data + size);
    std::uint8_t key[8];
    storeu64le(key, sectorstore.contentkey);
    appendu64le(sealed, checksum64(sealed.data(), sealed.size(), checksum64(key, sizeof key)));
    std::FILE* f = std::tmpfile();
    if (f == nullptr) std::abort();
    if (!sealed.empty() && std::fwrite(sealed.data(), 1, sealed.size(), f) != sealed.size()) std::abort();
    std::rewind(f);
    deepskyorderfile(f);
    std::fclose(f);
    return;
  }
  std::FILE* f = openbytes(data, size);
  if (kind == 0) numbered(f, data, size);
  if (kind == 1) sorted(f, data, size);
  if (kind == 2) textlist(f, data, size);
  std::fclose(f);
}

}  // namespace indexfilesfuzz
