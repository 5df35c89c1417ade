#include "sky/sectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "sky/records.h"
#include "sky/usno.h"
#include "core/base/checksum.h"
#include "skytestsupport.h"

namespace {

namespace fs = std::filesystem;
using skytest::encoded;
using skytest::readbytes;
using skytest::writebytes;

// ---- Header codec ------------------------------------------------------------------------------------------

TEST(SectorHeader, FileLayout) {
  Tsectorheader h;
  h.corner[0] = {1, 2, 3};
  h.corner[1] = {4, 5, 6};
  h.corner[2] = {7, 8, 9};
  h.centre = {10, 11, 12};
  h.spare48 = 0x12345678;
  h.depth = 3;
  h.staroffset = 0x01020304;
  h.deepskyoffset = 0x05060708;
  for (int i = 0; i < 20; ++i) {
    h.starlevelbytes[i] = 100 + i;
    h.deepskylevelbytes[i] = 200 + i;
  }
  // Run-time words must not reach the file.
  h.visible = h.starlevel = h.deepskylevel = h.age = h.starbytes = h.deepskybytes = -1;

  std::uint8_t b[sectorheadersize];
  std::memset(b, 0xAA, sizeof b);
  encodesectorheader(h, b);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(loadf32le(b + 4 * i), static_cast<float>(i + 1)) << i;
  EXPECT_EQ(loadi32le(b + 48), 0x12345678);
  EXPECT_EQ(loadi32le(b + 52), 3);
  EXPECT_EQ(loadi32le(b + 68), 0x01020304);
  EXPECT_EQ(loadi32le(b + 72), 0x05060708);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(loadi32le(b + 96 + 4 * i), 100 + i);
    EXPECT_EQ(loadi32le(b + 192 + 4 * i), 200 + i);
  }
  // Run-time words, the two 32-bit pointer slots and the unused words are 0.
  for (int offset : {56, 60, 64, 76, 80, 84, 88, 92, 176, 180, 184, 188})
    EXPECT_EQ(loadi32le(b + offset), 0) << offset;

  // Reading sets the run-time words to 0 whatever the file holds there.
  for (int offset : {56, 60, 64, 76, 80, 88, 176, 184}) storei32le(b + offset, 77);
  Tsectorheader back;
  decodesectorheader(b, back);
  EXPECT_EQ(back.depth, 3);
  EXPECT_EQ(back.centre, (T3fvector{10, 11, 12}));
  EXPECT_EQ(back.spare48, 0x12345678);
  EXPECT_EQ(back.deepskylevelbytes[19], 219);
  EXPECT_EQ(back.visible + back.starlevel + back.deepskylevel + back.age + back.starbytes + back.deepskybytes, 0);
}

TEST(SectorHeader, CheckRejectsInconsistentHeaders) {
  const auto good = [] {
    Tsectorheader h;
    h.depth = 2;
    for (int i = 0; i < 20; ++i) h.starlevelbytes[i] = 10 * i;
    return h;
  };
  struct Case {
    const char* name;
    void (*spoil)(Tsectorheader&);
    int index;
  };
  const Case cases[] = {
      {"good", [](Tsectorheader&) {}, 150},
      {"depth does not match the index", [](Tsectorheader& h) { h.depth = 1; }, 150},
      {"depth out of range", [](Tsectorheader& h) { h.depth = 9; }, 150},
      {"decreasing star counts", [](Tsectorheader& h) { h.starlevelbytes[7] = 5; }, 150},
      {"negative first count", [](Tsectorheader& h) { h.deepskylevelbytes[0] = -4; }, 150},
      {"block beyond the limit", [](Tsectorheader& h) { h.starlevelbytes[19] = sectorblocklimit + 1; }, 150},
      {"negative offset", [](Tsectorheader& h) { h.staroffset = -1; }, 150},
      {"offset + count past 2^31",
       [](Tsectorheader& h) { h.deepskyoffset = 0x7FFFFFF0, h.deepskylevelbytes[19] = 0x20; }, 150},
      {"a corner not a number", [](Tsectorheader& h) { h.corner[1] = {std::nanf(""), 0, 1}; }, 150},
      {"an infinite centre", [](Tsectorheader& h) { h.centre = {0, INFINITY, 0}; }, 150},
      {"a corner far off the sphere", [](Tsectorheader& h) { h.corner[2] = {3e38f, 0, 0}; }, 150},
  };
  for (const Case& c : cases) {
    Tsectorheader h = good();
    c.spoil(h);
    EXPECT_EQ(checksectorheader(h, c.index), std::string(c.name) == "good" ? 0 : -1) << c.name;
  }
  EXPECT_EQ(sectorexitcode(sector_noheader), 4);
  EXPECT_EQ(sectorexitcode(sector_badheader), 4);
  EXPECT_EQ(sectorexitcode(sector_nomemory), 2);
  EXPECT_EQ(sectorexitcode(sector_readerror), 0);
}

// ---- The store over skies written at test time --------------------------------------------------------------

class SectorStore : public skytest::SkyFolders {
 protected:
  // A sky of a few hundred stars over every depth and deep-sky objects with and without magnitude and size.
  void writerandomsky(unsigned seed = 1, int nstars = 400, int ndeepsky = 120) {
    std::mt19937 rng(seed);
    stars.clear();
    deepsky.clear();
    for (int i = 0; i < nstars; ++i) {
      const std::uint32_t mask = i % 7 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rng());
      stars.push_back(skytest::randomstar(rng, mask, static_cast<int>(rng() % 1600) - 150));
    }
    for (int i = 0; i < ndeepsky; ++i) {
      const std::uint32_t mask = (i % 5 == 0 ? 0xFFFFFu : static_cast<std::uint32_t>(rng())) & 0xFFFFFu;
      const int mag = i % 4 == 0 ? 9999 : static_cast<int>(rng() % 1400);
      deepsky.push_back(skytest::randomdeepsky(rng, mask, mag));
    }
    writesky(stars, deepsky);
  }

  // Stars within half a degree of the centre of depth-0 sector `root`, one per magnitude given.
  void writeclustersky(int root, const std::vector<int>& magnitudes, const std::vector<int>& roots2 = {}) {
    const std::vector<Tsectorheader> mesh = buildsectormesh();
    std::mt19937 rng(5);
    stars.clear();
    std::vector<int> all = {root};
    all.insert(all.end(), roots2.begin(), roots2.end());
    for (int r : all) {
      for (int m : magnitudes) {
        T3fvector c = mesh[static_cast<std::size_t>(r)].centre;
        c += skytest::scaled(skytest::randomdirection(rng), 0.008);
        Tstarrecord s = skytest::randomstar(rng, static_cast<std::uint32_t>(rng()), m);
        normalize(c);
        s.position = skytest::scaled(c, usnodistance);
        stars.push_back(s);
      }
    }
    writesky(stars, {});
  }

  // The expected block of a sector: the encoded members in ascending magnitude, ties in input order.
  template <typename Record>
  static std::vector<std::uint8_t> expectedblock(const std::vector<Record>& records, const std::vector<int>& sectors,
                                                 int s) {
    std::vector<int> members;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (sectors[i] == s) members.push_back(static_cast<int>(i));
    std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
      return records[static_cast<std::size_t>(a)].magnitude < records[static_cast<std::size_t>(b)].magnitude;
    });
    std::vector<std::uint8_t> block;
    for (int i : members) {
      const auto b = encoded(records[static_cast<std::size_t>(i)]);
      block.insert(block.end(), b.begin(), b.end());
    }
    return block;
  }

  std::vector<Tstarrecord> stars;
  std::vector<Tdeepskyrecord> deepsky;
};

TEST_F(SectorStore, RoundTripOfEveryRecordAndLevelCounts) {
  writerandomsky();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  int starsread = 0, deepskyread = 0;
  for (int s = 0; s < sectorcount; ++s) {
    ASSERT_EQ(ensuresector(s, 19, 19), sector_ok) << s;
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
    const auto block = sectorstars(s);
    ASSERT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), expectedblock(stars, report.starsector, s)) << s;

    // Walk and decode every record; the level counts cut the block between magnitudes.
    const std::uint8_t* begin = block.data();
    const std::uint8_t* end = begin + block.size();
    for (const std::uint8_t* p = begin; p < end;) {
      Tstarrecord r;
      const int n = decodestarrecord(p, end, r);
      ASSERT_GT(n, 0);
      EXPECT_EQ(encoded(r), std::vector<std::uint8_t>(p, p + n));
      const std::ptrdiff_t offset = p - begin;
      for (int level = 0; level < 19; ++level) {
        if (r.magnitude < (level + 1) * 100) {
          EXPECT_LE(offset + n, h.starlevelbytes[level]);
        } else {
          EXPECT_GE(offset, h.starlevelbytes[level]);
        }
      }
      p += n;
      ++starsread;
    }
    EXPECT_EQ(h.starlevelbytes[19], static_cast<std::int32_t>(block.size()));

    const auto dblock = sectordeepsky(s);
    ASSERT_EQ(std::vector<std::uint8_t>(dblock.begin(), dblock.end()), expectedblock(deepsky, report.deepskysector, s));
    for (const std::uint8_t* p = dblock.data(); p < dblock.data() + dblock.size();) {
      const std::ptrdiff_t n = deepskyrecordlength(p, dblock.data() + dblock.size());
      ASSERT_GT(n, 0);
      p += n;
      ++deepskyread;
    }
    if (h.depth >= 3) {
      EXPECT_EQ(h.deepskylevelbytes[19], 0);
    }
  }
  EXPECT_EQ(starsread, static_cast<int>(stars.size()));
  EXPECT_EQ(deepskyread, static_cast<int>(deepsky.size()));
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectorStore, StarsGoToTheDepthOfTheirMagnitude) {
  writerandomsky(3);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const int m = stars[i].magnitude;
    const int want = m < 600 ? 0 : m < 800 ? 1 : m < 900 ? 2 : m < 1100 ? 3 : 4;
    EXPECT_EQ(sectordepthof(report.starsector[i]), want) << m;
  }
  for (std::size_t i = 0; i < deepsky.size(); ++i) EXPECT_LE(sectordepthof(report.deepskysector[i]), 2);
}

TEST_F(SectorStore, GrowingReadsOnlyTheMissingBytes) {
  const int root = 7;
  writeclustersky(root, {-50, 20, 150, 220, 310, 330, 450, 520, 590});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const Tsectorheader& h = sectorstore.headers[root];
  const std::int32_t n2 = h.starlevelbytes[2], n5 = h.starlevelbytes[5];
  ASSERT_GT(n2, 0);
  ASSERT_GT(n5, n2);

  ASSERT_EQ(ensuresector(root, 2, 0), sector_ok);
  EXPECT_EQ(h.starlevel, 2);
  EXPECT_EQ(h.starbytes, n2);
  const std::vector<std::uint8_t> first(sectorstars(root).begin(), sectorstars(root).end());

  // Spoil the bytes already held on disk: a correct load never reads them again.
  const fs::path file = datafolder() / "sect_6.tab";
  std::vector<std::uint8_t> disk = readbytes(file);
  const std::vector<std::uint8_t> original = disk;
  std::fill_n(disk.begin() + h.staroffset, n2, 0xEE);
  writebytes(file, disk);

  ASSERT_EQ(ensuresector(root, 5, 0), sector_ok);
  EXPECT_EQ(h.starlevel, 5);
  ASSERT_EQ(h.starbytes, n5);
  const auto grown = sectorstars(root);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), grown.begin()));  // [0, n2) kept, not re-read
  EXPECT_TRUE(std::equal(grown.begin() + n2, grown.end(), original.begin() + h.staroffset + n2));
  EXPECT_EQ(sectorstore.totalstarbytes, n5);

  // Shrinking drops the tail and keeps the head.
  ASSERT_EQ(loadsectorstars(root, 2), sector_ok);
  EXPECT_EQ(h.starbytes, n2);
  EXPECT_EQ(sectorstore.totalstarbytes, n2);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), sectorstars(root).begin()));
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectorStore, EnsureSectorEdgeCases) {
  writerandomsky();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const int s = report.starsector[0];
  // (s, 0, 0) on an empty sector does nothing.
  EXPECT_EQ(ensuresector(s, 0, 0), sector_ok);
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  // Levels above 19 load level 19.
  EXPECT_EQ(ensuresector(s, 25, 25), sector_ok);
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  EXPECT_EQ(h.starlevel, 19);
  EXPECT_EQ(h.starbytes, h.starlevelbytes[19]);
  EXPECT_EQ(sectorstore.loadedsectors, 1);
  // Depths 3 and 4 never load deep-sky data.
  const int deep = sectordepthstart[3] + 17;
  EXPECT_EQ(ensuresector(deep, 0, 19), sector_ok);
  EXPECT_EQ(sectorstore.headers[deep].deepskylevel, 0);
  // Indexes outside the mesh are ignored.
  EXPECT_EQ(ensuresector(sectorcount, 19, 19), sector_ok);
  EXPECT_EQ(ensuresector(-1, 19, 19), sector_ok);
  EXPECT_EQ(loadsectorstars(-5, 3), sector_ok);
  // Level 0 frees the data, and the count of loaded sectors follows.
  EXPECT_EQ(loadsectorstars(s, 0), sector_ok);
  EXPECT_EQ(loadsectordeepsky(s, 0), sector_ok);
  EXPECT_EQ(h.starbytes + h.deepskybytes, 0);
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totalstarbytes, 0);
}

TEST_F(SectorStore, BudgetSmallerThanOneSectorEvictsTheOlderSector) {
  writeclustersky(3, {100, 200, 300}, {11});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  sectormemorybudget = 1;
  ASSERT_EQ(ensuresector(3, 19, 0), sector_ok);
  EXPECT_GT(sectorstore.headers[3].starbytes, 0);
  ASSERT_EQ(ensuresector(11, 19, 0), sector_ok);
  EXPECT_EQ(sectorstore.headers[3].starlevel, 0);
  EXPECT_EQ(sectorstore.headers[3].starbytes, 0);
  EXPECT_EQ(sectorstore.headers[11].starlevel, 19);
  EXPECT_EQ(sectorstore.loadedsectors, 1);
  EXPECT_EQ(sectorstore.totalstarbytes, sectorstore.headers[11].starbytes);
}

TEST_F(SectorStore, EvictionTakesTheLargestAgeAndOnTiesTheLowerIndex) {
  writeclustersky(2, {100, 300}, {5, 9, 14});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  for (int s : {2, 5, 9, 14}) ASSERT_EQ(ensuresector(s, 19, 0), sector_ok);
  ASSERT_EQ(sectorstore.loadedsectors, 4);
  sectorstore.headers[2].age = 5;
  sectorstore.headers[5].age = 7;
  sectorstore.headers[9].age = 7;
  sectorstore.headers[14].age = 1;
  const auto evictedorder = [] {
    std::vector<int> order;
    for (int step = 0; step < 4; ++step) {
      std::vector<bool> before(sectorcount);
      for (int s = 0; s < sectorcount; ++s) before[s] = sectorstore.headers[s].starlevel != 0;
      EXPECT_EQ(freeleastusedsector(0), 0);
      for (int s = 0; s < sectorcount; ++s)
        if (before[s] && sectorstore.headers[s].starlevel == 0) order.push_back(s);
    }
    return order;
  };
  EXPECT_EQ(evictedorder(), (std::vector<int>{5, 9, 2, 14}));
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totalstarbytes, 0);
  // Nothing left: -1 without fatal, no message.
  EXPECT_EQ(freeleastusedsector(0), -1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectorStore, TheSectorBeingLoadedIsNeverEvicted) {
  writeclustersky(4, {100, 300});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  ASSERT_EQ(ensuresector(4, 19, 0), sector_ok);
  sectorstore.loading = 4;
  EXPECT_EQ(freeleastusedsector(0), -1);
  EXPECT_EQ(sectorstore.headers[4].starlevel, 19);
  sectorstore.loading = -1;
}

TEST_F(SectorStore, FailedAllocationFreesAnotherSectorThenRetries) {
  writeclustersky(1, {100, 300}, {6});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  ASSERT_EQ(ensuresector(1, 19, 0), sector_ok);
  sectorallocationfailures = 1;
  ASSERT_EQ(ensuresector(6, 19, 0), sector_ok);
  EXPECT_EQ(sectorstore.headers[1].starlevel, 0);  // made room
  EXPECT_EQ(sectorstore.headers[6].starlevel, 19);
  EXPECT_TRUE(messages.empty());

  // Nothing else to free: the load fails with "out of memory" and the sector keeps its level.
  ASSERT_EQ(loadsectorstars(6, 1), sector_ok);
  const std::int32_t held = sectorstore.headers[6].starbytes;
  sectorallocationfailures = 1;
  EXPECT_EQ(ensuresector(6, 19, 0), sector_nomemory);
  EXPECT_EQ(sectorstore.headers[6].starlevel, 1);
  EXPECT_EQ(sectorstore.headers[6].starbytes, held);
  EXPECT_EQ(sectorstore.totalstarbytes, held);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], uistring(ui::outofmemory));
  EXPECT_EQ(sectorexitcode(sector_nomemory), 2);
}

TEST_F(SectorStore, TruncatedBandFileRollsBackToThePreviousLevel) {
  writeclustersky(8, {-20, 150, 350, 550});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const std::int32_t n1 = sectorstore.headers[8].starlevelbytes[1];
  ASSERT_GT(n1, 0);
  ASSERT_EQ(ensuresector(8, 1, 0), sector_ok);
  // Cut the file inside the sector's level-19 bytes.
  const fs::path file = datafolder() / "sect_6.tab";
  std::vector<std::uint8_t> disk = readbytes(file);
  disk.resize(static_cast<std::size_t>(sectorstore.headers[8].staroffset + sectorstore.headers[8].starlevelbytes[19] - 3));
  writebytes(file, disk);
  freesectorstore();  // drop the open file so that the cut file is read
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const Tsectorheader& h = sectorstore.headers[8];
  ASSERT_EQ(ensuresector(8, 1, 0), sector_ok);
  const std::vector<std::uint8_t> before(sectorstars(8).begin(), sectorstars(8).end());

  EXPECT_EQ(ensuresector(8, 19, 0), sector_readerror);
  EXPECT_EQ(h.starlevel, 1);
  EXPECT_EQ(h.starbytes, n1);
  EXPECT_EQ(sectorstore.totalstarbytes, n1);
  EXPECT_EQ(sectorstore.loadedsectors, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(sectorstars(8).begin(), sectorstars(8).end()), before);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Il file dati/sect_6.tab \xE8 danneggiato: le parti illeggibili non sono mostrate.");

  // From empty: the sector stays empty, the damaged block is not read again and nothing more is said.
  messages.clear();
  ASSERT_EQ(loadsectorstars(8, 0), sector_ok);
  EXPECT_EQ(ensuresector(8, 19, 0), sector_readerror);
  EXPECT_EQ(h.starlevel, 0);
  EXPECT_EQ(h.starbytes, 0);
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totalstarbytes, 0);
  EXPECT_TRUE(messages.empty());
}

// A whole sky read from files cut short, filled with random bytes or missing: every load fails quietly after
// one notice per file (the old program showed one box per sector and load, hundreds before the window), and
// what the damaged files hold is left out rather than read as records.
TEST_F(SectorStore, DamagedOrMissingFilesAreToldOnceAndTheirObjectsLeftOut) {
  writerandomsky(3, 600, 200);
  struct Tcase {
    const char* name;
    const char* file;  // in the data folder
    int damage;        // 0 cut to a tenth, 1 random bytes of the same length, 2 removed
    const char* notice;
  } cases[] = {
      {"truncated deepsky.tab", "deepsky.tab", 0,
       "Il file dati/deepsky.tab \xE8 danneggiato: le parti illeggibili non sono mostrate."},
      {"random sect_6.tab", "sect_6.tab", 1,
       "Il file dati/sect_6.tab \xE8 danneggiato: le parti illeggibili non sono mostrate."},
      {"missing deepsky.tab", "deepsky.tab", 2,
       "Il file dati/deepsky.tab non \xE8 stato trovato: quello che contiene non \xE8 mostrato."},
  };
  const std::vector<std::uint8_t> deepskyfile = readbytes(datafolder() / "deepsky.tab");
  const std::vector<std::uint8_t> starfile = readbytes(datafolder() / "sect_6.tab");
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    writebytes(datafolder() / "deepsky.tab", deepskyfile);
    writebytes(datafolder() / "sect_6.tab", starfile);
    const fs::path file = datafolder() / c.file;
    std::vector<std::uint8_t> bytes = readbytes(file);
    if (c.damage == 0) bytes.resize(bytes.size() / 10);
    if (c.damage == 1) {
      std::mt19937 rng(11);
      for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    }
    if (c.damage == 2)
      fs::remove(file);
    else
      writebytes(file, bytes);
    freesectorstore();
    platform::resetfilenotices();
    messages.clear();
    ASSERT_EQ(loadsectorstore(), sector_ok);
    // Three frames' worth of loads over every sector.
    const bool deep = std::string(c.file) == "deepsky.tab";
    int failed = 0;
    for (int frame = 0; frame < 3; ++frame)
      for (int s = 0; s < (deep ? sectordepthstart[3] : sectordepthstart[1]); ++s)
        if (ensuresector(s, deep ? 0 : 19, deep ? 19 : 0) != sector_ok) ++failed;
    EXPECT_GT(failed, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.notice);
    // What is held is whole records only.
    for (int s = 0; s < sectorcount; ++s) {
      for (const bool star : {true, false}) {
        const std::span<const std::uint8_t> block = star ? sectorstars(s) : sectordeepsky(s);
        const std::uint8_t* end = block.data() + block.size();
        for (const std::uint8_t* p = block.data(); p < end;) {
          const std::uint8_t* next = star ? starfieldptr(p, starfieldcount, end) : deepskyfieldptr(p, deepskyfieldcount, end);
          ASSERT_NE(next, nullptr) << "sector " << s;
          const T3fvector v = recordposition(p);
          ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "sector " << s;
          p = next;
        }
      }
    }
  }
}

TEST_F(SectorStore, MissingBandFileLeavesTheSectorWithoutStars) {
  writerandomsky();
  fs::remove(datafolder() / "sect8_9.tab");
  ASSERT_EQ(loadsectorstore(), sector_ok);
  int s = -1;
  for (int candidate : report.starsector)
    if (sectordepthof(candidate) == 2) s = candidate;
  ASSERT_GE(s, 0);
  EXPECT_EQ(ensuresector(s, 19, 0), sector_nofile);
  EXPECT_EQ(sectorstore.headers[static_cast<std::size_t>(s)].starlevel, 0);
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totalstarbytes, 0);
}

TEST_F(SectorStore, MissingOrDamagedHeaderFileIsAnError) {
  // Missing.
  EXPECT_EQ(loadsectorstore(), sector_noheader);
  EXPECT_EQ(sectorexitcode(sector_noheader), 4);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], uistring(ui::headerreaderror));

  writerandomsky();
  const fs::path file = datafolder() / "sectors.hdr";
  const std::vector<std::uint8_t> good = readbytes(file);
  struct Case {
    const char* name;
    void (*spoil)(std::vector<std::uint8_t>&);
  };
  const Case cases[] = {
      {"short by one byte", [](std::vector<std::uint8_t>& b) { b.pop_back(); }},
      {"empty", [](std::vector<std::uint8_t>& b) { b.clear(); }},
      {"depth of sector 500 wrong", [](std::vector<std::uint8_t>& b) { storei32le(b.data() + 272 * 500 + 52, 1); }},
      {"decreasing level counts",
       [](std::vector<std::uint8_t>& b) { storei32le(b.data() + 272 * 3 + 96 + 4 * 19, -1); }},
      {"huge block", [](std::vector<std::uint8_t>& b) { storei32le(b.data() + 272 * 9 + 192 + 4 * 19, 0x7FFFFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bad = good;
    c.spoil(bad);
    writebytes(file, bad);
    messages.clear();
    EXPECT_EQ(loadsectorstore(), sector_badheader);
    EXPECT_EQ(messages.size(), 1u);
    // The store holds no header afterwards; loads do nothing.
    EXPECT_TRUE(sectorstore.headers.empty());
    EXPECT_EQ(ensuresector(500, 19, 19), sector_ok);
    EXPECT_EQ(sectorstore.loadedsectors, 0);
    EXPECT_TRUE(sectorstars(500).empty());
  }
  writebytes(file, good);
  messages.clear();
  EXPECT_EQ(loadsectorstore(), sector_ok);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SectorStore, DeepskyOrderIsBuiltWrittenToTheCacheAndReadBack) {
  writerandomsky(11, 50, 300);
  ASSERT_EQ(loadsectorstore(), sector_ok);
  ASSERT_TRUE(fs::exists(ordercache()));
  EXPECT_FALSE(fs::exists(datafolder() / "sortdeep.tab"));
  EXPECT_FALSE(fs::exists(root / "user" / "quilmar" / "dati" / "sortdeep.tab"));
  // Building leaves no sector loaded.
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totaldeepskybytes, 0);

  std::vector<std::vector<std::int32_t>> built(sectorcount);
  std::vector<std::int32_t> magbytes = sectorstore.deepskymagbytes;
  int listed = 0;
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* list = deepskyorder(s);
    ASSERT_NE(list, nullptr);
    for (int i = 0; list[i] != -1; ++i) built[s].push_back(list[i]);
    listed += static_cast<int>(built[s].size());
    if (built[s].empty()) continue;

    // Every record listed once, largest apparent size first; magnitude part ends at the first 8999.
    ASSERT_EQ(ensuresector(s, 0, 19), sector_ok);
    const auto block = sectordeepsky(s);
    std::vector<std::int32_t> starts;
    std::int32_t firstnomag = static_cast<std::int32_t>(block.size());
    for (const std::uint8_t* p = block.data(); p < block.data() + block.size();) {
      Tdeepskyrecord r;
      const int n = decodedeepskyrecord(p, block.data() + block.size(), r);
      ASSERT_GT(n, 0);
      const auto offset = static_cast<std::int32_t>(p - block.data());
      if (r.magnitude >= 8999 && firstnomag == static_cast<std::int32_t>(block.size())) firstnomag = offset;
      starts.push_back(offset);
      p += n;
    }
    EXPECT_EQ(magbytes[static_cast<std::size_t>(s)], firstnomag);
    std::vector<std::int32_t> sorted = built[s];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, starts);
    const auto key = [&](std::int32_t offset) {
      Tdeepskyrecord r;
      decodedeepskyrecord(block.data() + offset, block.data() + block.size(), r);
      if (!r.has(deepsky_size)) return 0.0;
      return norm2(r.halfaxis[0]) / norm2(r.position);
    };
    for (std::size_t i = 1; i < built[s].size(); ++i) EXPECT_GE(key(built[s][i - 1]), key(built[s][i]));
  }
  EXPECT_EQ(listed, static_cast<int>(deepsky.size()));

  // Next start: read from the cache; the magnitude lengths stay 0.
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_EQ(loaddeepskyorder(), 0);
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* list = deepskyorder(s);
    std::vector<std::int32_t> read;
    for (int i = 0; list[i] != -1; ++i) read.push_back(list[i]);
    EXPECT_EQ(read, built[s]) << s;
    EXPECT_EQ(sectorstore.deepskymagbytes[static_cast<std::size_t>(s)], 0);
  }
}

TEST_F(SectorStore, DamagedOrStaleDeepskyOrderIsRebuilt) {
  writerandomsky(12, 20, 100);
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const fs::path cache = ordercache();
  const std::vector<std::uint8_t> good = readbytes(cache);

  // Damaged: cut short, or an offset outside the sector's block.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  writebytes(cache, cut);
  EXPECT_EQ(loaddeepskyorder(), 1);
  EXPECT_EQ(readbytes(cache), good);

  std::vector<std::uint8_t> wild = good;
  for (std::size_t i = 8; i + 4 <= wild.size(); i += 4)
    if (loadi32le(wild.data() + i) > 0) {  // the first positive list length or offset: far too large
      storei32le(wild.data() + i, 0x7FFFFFF0);
      break;
    }
  writebytes(cache, wild);
  EXPECT_EQ(loaddeepskyorder(), 1);
  EXPECT_EQ(readbytes(cache), good);

  // Stale: older than the headers it indexes.
  fs::last_write_time(cache, fs::last_write_time(datafolder() / "sectors.hdr") - std::chrono::hours(1));
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_GT(fs::last_write_time(cache), fs::last_write_time(datafolder() / "sectors.hdr") - std::chrono::minutes(1));
}

// The order of every sector as the store holds it.
std::vector<std::vector<std::int32_t>> heldorder() {
  std::vector<std::vector<std::int32_t>> out(sectorcount);
  for (int s = 0; s < sectorcount; ++s) {
    const std::int32_t* list = deepskyorder(s);
    if (list == nullptr) continue;
    for (int i = 0; list[i] != -1; ++i) out[static_cast<std::size_t>(s)].push_back(list[i]);
  }
  return out;
}

// Two data folders used by turns with one per-user cache folder: each start reads the order of its own data,
// never the other's, even when the other's cached order is newer than its headers.
TEST_F(SectorStore, TwoDataFoldersKeepTheirOwnDeepskyOrders) {
  writerandomsky(21, 30, 150);
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const auto first = heldorder();
  const fs::path firstcache = ordercache();
  // The second folder: another sky, its files given the first folder's modification times.
  const fs::path second = root / "prog2";
  fs::rename(root / "prog", second);
  fs::create_directories(datafolder());
  writerandomsky(22, 30, 150);
  for (const char* name : {"sectors.hdr", "deepsky.tab"})
    fs::last_write_time(datafolder() / name, fs::last_write_time(second / "dati" / name));
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const auto secondorder = heldorder();
  EXPECT_NE(secondorder, first);  // not read from the first folder's cache
  EXPECT_NE(ordercache(), firstcache);
  // It is the order built from the second folder's data.
  fs::remove(ordercache());
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_EQ(heldorder(), secondorder);
  // By turns again: each folder reads its own cached order.
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    platform::setprogramfolder((turn == 0 ? second : root / "prog").string());
    freesectorstore();
    ASSERT_EQ(loadsectorstore(), sector_ok);
    EXPECT_EQ(loaddeepskyorder(), 0);
    EXPECT_EQ(heldorder(), turn == 0 ? first : secondorder);
  }
}

// A data folder rebuilt in place with other data and its old modification times: the cached order of the old
// data is not taken.
TEST_F(SectorStore, AFolderRebuiltWithTheSameTimesGetsANewDeepskyOrder) {
  writerandomsky(31, 30, 150);
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const auto old = heldorder();
  std::map<std::string, fs::file_time_type> times;
  for (const auto& entry : fs::directory_iterator(datafolder())) times[entry.path().filename().string()] = entry.last_write_time();
  writerandomsky(32, 30, 150);
  for (const auto& [name, time] : times) fs::last_write_time(datafolder() / name, time);
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const auto rebuilt = heldorder();
  EXPECT_NE(rebuilt, old);
  // The order held is the one built from the new data.
  freesectorstore();
  fs::remove_all(root / "cache");
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_EQ(heldorder(), rebuilt);
}

// An installed order damaged but still well formed (its lists emptied, its offsets shifted inside their blocks,
// one bit flipped), or one made for other sky data, fails its checksum: the order is built as for a missing
// file and cached.
TEST_F(SectorStore, ADamagedInstalledDeepskyOrderIsBuiltAgain) {
  writerandomsky(41, 30, 200);
  ASSERT_EQ(loadsectorstore(), sector_ok);
  const auto built = heldorder();
  const std::vector<std::uint8_t> good = readbytes(ordercache());
  const std::vector<std::uint8_t> lists(good.begin(), good.end() - static_cast<std::ptrdiff_t>(checksumbytes));
  // Every list empty: the count of the lists' -1 only, then k = 1 and -1 per sector.
  std::vector<std::uint8_t> empty;
  appendi32le(empty, sectorcount);
  for (int s = 0; s < sectorcount; ++s) {
    appendi32le(empty, 1);
    appendi32le(empty, -1);
  }
  appendchecksum(empty);
  // Every offset one byte on (records are longer than that), the checksum kept.
  std::vector<std::uint8_t> shifted = good;
  int moved = 0;
  for (std::size_t at = 4; at < lists.size();) {
    const std::int32_t k = loadi32le(shifted.data() + at);
    for (std::int32_t i = 0; i + 1 < k; ++i, ++moved) {
      std::uint8_t* offset = shifted.data() + at + 4 + 4 * static_cast<std::size_t>(i);
      storei32le(offset, loadi32le(offset) + 1);
    }
    at += 4 + 4 * static_cast<std::size_t>(k);
  }
  ASSERT_GT(moved, 0);
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  std::vector<std::uint8_t> unkeyed = lists;  // the right lists with a checksum not made for these data
  appendchecksum(unkeyed);
  struct Tcase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"every list empty", empty}, {"every offset shifted", shifted}, {"one bit flipped", flipped},
               {"made for other data", unkeyed}, {"no checksum", lists}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    writebytes(datafolder() / "sortdeep.tab", c.bytes);
    fs::remove(ordercache());
    freesectorstore();
    ASSERT_EQ(loadsectorstore(), sector_ok);
    EXPECT_EQ(heldorder(), built);
    EXPECT_EQ(readbytes(ordercache()), good);  // built and cached
  }
  // The sound installed order is read as it is (nothing cached).
  writebytes(datafolder() / "sortdeep.tab", good);
  fs::remove(ordercache());
  freesectorstore();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_EQ(heldorder(), built);
  EXPECT_FALSE(fs::exists(ordercache()));
}

// The 6820 headers (1.7 MB) lie in whole large pages, which come into memory in one fault each, for the store
// made at start-up as for the one a header file is read into.
TEST_F(SectorStore, HeadersLieInWholeLargePages) {
  const auto inlargepages = [] {
    return reinterpret_cast<std::uintptr_t>(sectorstore.headers.data()) % platform::largepagebytes == 0;
  };
  ASSERT_EQ(allocsectorstore(), sector_ok);
  EXPECT_TRUE(inlargepages());
  writerandomsky();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  EXPECT_TRUE(inlargepages());
  Tsectorheaders read;
  const std::vector<std::uint8_t> image = readbytes(datafolder() / "sectors.hdr");
  ASSERT_EQ(readsectorheaders(image.data(), image.size(), read), sector_ok);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read.data()) % platform::largepagebytes, 0u);
}

TEST_F(SectorStore, UnloadAndFreeResetEverything) {
  writerandomsky();
  ASSERT_EQ(loadsectorstore(), sector_ok);
  for (int s = 0; s < 420; s += 7) ASSERT_EQ(ensuresector(s, 19, 19), sector_ok);
  EXPECT_GT(sectorstore.loadedsectors, 0);
  unloadsectors();
  EXPECT_EQ(sectorstore.loadedsectors, 0);
  EXPECT_EQ(sectorstore.totalstarbytes + sectorstore.totaldeepskybytes, 0);
  for (int s = 0; s < sectorcount; ++s) EXPECT_TRUE(sectorstars(s).empty() && sectordeepsky(s).empty());
  EXPECT_EQ(sectornearflags.size(), static_cast<std::size_t>(sectorcount + 1));
  freesectorstore();
  EXPECT_TRUE(sectorstore.headers.empty());
  EXPECT_TRUE(sectornearflags.empty());
  EXPECT_EQ(deepskyorder(0), nullptr);
  EXPECT_EQ(ensuresector(0, 19, 19), sector_ok);  // no store: nothing happens
}

TEST_F(SectorStore, DegreeTablesAndHooks) {
  writerandomsky(2, 10, 10);
  static int pumps;
  pumps = 0;
  sectorstorehooks.pumpmessages = [] { ++pumps; };
  const int result = loadsectorstore();
  sectorstorehooks = Tsectorstorehooks{};
  ASSERT_EQ(result, sector_ok);
  EXPECT_GT(pumps, 4);
  EXPECT_EQ(degreesincos.sin[0], 0.0);
  EXPECT_EQ(degreesincos.cos[0], 1.0);
  EXPECT_NEAR(degreesincos.sin[90], 1.0, 1e-15);
  EXPECT_NEAR(degreesincos.cos[360], 1.0, 1e-15);
  EXPECT_NEAR(degreesincos.sin[30], 0.5, 1e-15);
}

TEST_F(SectorStore, UnderBudgetABackgroundImageGoesFirstAndTheUsnoFieldWhenHidden) {
  writeclustersky(10, {100, 300});
  ASSERT_EQ(loadsectorstore(), sector_ok);
  ASSERT_EQ(ensuresector(10, 19, 0), sector_ok);
  static int images;
  images = 2;
  sectorstorehooks.releasebackgroundimage = [](int keep) { return keep == -1 && images > 0 ? --images : -1; };
  usnofield.raLo = 1, usnofield.raHi = 2, usnofield.decLo = 0, usnofield.decHi = 1;  // a field is held
  use_usno_stars = 1;
  EXPECT_EQ(freeleastusedsector(0), 0);  // an image, the sector stays
  EXPECT_EQ(images, 1);
  EXPECT_EQ(sectorstore.headers[10].starlevel, 19);
  sectormemorybudget = 1;  // over budget: images are not the first choice any more
  use_usno_stars = 0;
  EXPECT_EQ(freeleastusedsector(0), 0);
  EXPECT_EQ(sectorstore.headers[10].starlevel, 0);
  EXPECT_EQ(usnofield.raLo, -1) << "the hidden USNO field is freed";
  EXPECT_EQ(images, 1);
  EXPECT_EQ(freeleastusedsector(1), 0);  // under budget again: the last image
  EXPECT_EQ(images, 0);
  sectorstorehooks = Tsectorstorehooks{};
}

}  // namespace
