#include "sky/galaxy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "datagen/sky/skywriter.h"
#include "skytestsupport.h"

namespace {

namespace fs = std::filesystem;
using skytest::readbytes;
using skytest::writebytes;

class Galaxy : public skytest::SkyFolders {
 protected:
  void SetUp() override {
    SkyFolders::SetUp();
    resetgalaxyindex();
  }
  void TearDown() override {
    resetgalaxyindex();
    SkyFolders::TearDown();
  }
  static std::vector<std::uint8_t> record(std::int32_t pgc, bool withpgc = true) {
    Tdeepskyrecord d;
    d.mask = withpgc ? 1u << deepsky_pgc : 0;
    d.type = 5;
    d.position = {1, 0, 0};
    d.pgc = pgc;
    return skytest::encoded(d);
  }
  const Tgalaxyinfo* lookup(std::int32_t pgc, bool withpgc = true) {
    const std::vector<std::uint8_t> r = record(pgc, withpgc);
    return galaxyinfo(r.data(), r.data() + r.size());
  }
};

TEST_F(Galaxy, RecordLayout) {
  Tgalaxyinfo g;
  g.pgc = 0x01020304;
  g.classification = {'S', 'B', 'b', 0};
  g.surfacebrightness = 2215;
  g.peculiarity = galaxy_barred | galaxy_ring;
  g.luminosityclass = 0xA3;
  g.spare = {9, 8, 7, 6};
  std::uint8_t b[16];
  encodegalaxyinfo(g, b);
  const std::uint8_t want[16] = {4, 3, 2, 1, 'S', 'B', 'b', 0, 0xA7, 0x08, 0x11, 0xA3, 9, 8, 7, 6};
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16), std::vector<std::uint8_t>(want, want + 16));
  Tgalaxyinfo back;
  decodegalaxyinfo(b, back);
  EXPECT_EQ(back, g);
}

TEST_F(Galaxy, LookupByPgcNumber) {
  std::vector<Tgalaxyinfo> table;
  for (std::uint32_t pgc : {2557u, 17u, 0xFFFFFFF0u, 5818u}) {
    Tgalaxyinfo g;
    g.pgc = pgc;
    g.surfacebrightness = static_cast<std::uint16_t>(pgc & 0xFFFF);
    table.push_back(g);
  }
  ASSERT_EQ(writegalaxyfile((datafolder() / "galaxy.dat").string(), table), 0);
  ASSERT_TRUE(loadgalaxyindex());
  EXPECT_EQ(galaxyindex.records.size(), 4u);
  ASSERT_NE(lookup(2557), nullptr);
  EXPECT_EQ(lookup(2557)->surfacebrightness, 2557);
  ASSERT_NE(lookup(17), nullptr);
  // PGC numbers compare as unsigned 32-bit values.
  ASSERT_NE(lookup(static_cast<std::int32_t>(0xFFFFFFF0u)), nullptr);
  EXPECT_EQ(lookup(18), nullptr);
  // A deep-sky record without the PGC field has no galaxy data even with the table loaded.
  EXPECT_EQ(lookup(2557, false), nullptr);
}

TEST_F(Galaxy, PartialTrailingRecordIsIgnored) {
  std::vector<std::uint8_t> bytes(33, 0);
  storeu32le(bytes.data(), 10);
  storeu32le(bytes.data() + 16, 20);
  bytes[32] = 0x55;
  writebytes(datafolder() / "galaxy.dat", bytes);
  ASSERT_TRUE(loadgalaxyindex());
  EXPECT_EQ(galaxyindex.records.size(), 2u);
  EXPECT_NE(lookup(20), nullptr);
}

TEST_F(Galaxy, MissingFileIsRememberedUntilReset) {
  EXPECT_FALSE(loadgalaxyindex());
  EXPECT_EQ(lookup(10), nullptr);
  writebytes(datafolder() / "galaxy.dat", std::vector<std::uint8_t>(16, 0));
  EXPECT_FALSE(loadgalaxyindex());  // not tried again during the run
  resetgalaxyindex();
  EXPECT_TRUE(loadgalaxyindex());
}

// ---- File helpers ----

class FileHelpers : public skytest::SkyFolders {
 protected:
  std::string path(const char* name) const { return (root / name).string(); }
  static std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
  }
};

TEST_F(FileHelpers, EmbedThenExtractRoundTrips) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{8193}, std::size_t{20000}}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> content = pattern(size);
    writebytes(path("in.bin"), content);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fputs("head", stream);
    ASSERT_TRUE(embedfile(path("in.bin").c_str(), stream));
    std::fputs("tail", stream);
    EXPECT_EQ(std::ftell(stream), static_cast<long>(4 + 4 + size + 4));

    std::rewind(stream);
    char head[5] = {};
    ASSERT_EQ(std::fread(head, 1, 4, stream), 4u);
    fs::remove(path("out.bin"));
    ASSERT_TRUE(extractfile(stream, path("out.bin").c_str()));
    char tail[5] = {};
    ASSERT_EQ(std::fread(tail, 1, 4, stream), 4u);  // the stream is left right after the file
    EXPECT_STREQ(tail, "tail");
    std::fclose(stream);
    EXPECT_EQ(readbytes(path("out.bin")), content);
  }
  EXPECT_FALSE(embedfile(path("absent.bin").c_str(), stdout));
}

TEST_F(FileHelpers, ExtractNeverOverwritesAndReadsNothingThen) {
  writebytes(path("existing.bin"), {1, 2, 3});
  std::FILE* stream = std::tmpfile();
  const std::uint8_t length[4] = {2, 0, 0, 0};
  std::fwrite(length, 1, 4, stream);
  std::fwrite("xy", 1, 2, stream);
  std::rewind(stream);
  EXPECT_FALSE(extractfile(stream, path("existing.bin").c_str()));
  EXPECT_EQ(std::ftell(stream), 0L);
  EXPECT_EQ(readbytes(path("existing.bin")), (std::vector<std::uint8_t>{1, 2, 3}));
  std::fclose(stream);
}

TEST_F(FileHelpers, ExtractFailuresLeaveNoFile) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
  };
  const Case cases[] = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"stream shorter than its length", {10, 0, 0, 0, 'a', 'b', 'c'}},
      {"no length at all", {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* stream = std::tmpfile();
    std::fwrite(c.stream.data(), 1, c.stream.size(), stream);
    std::rewind(stream);
    EXPECT_FALSE(extractfile(stream, path("new.bin").c_str()));
    EXPECT_FALSE(fs::exists(path("new.bin")));
    std::fclose(stream);
  }
}

// An extraction killed while its file is half written leaves nothing under the file's name, so the next one
// is not refused.
TEST_F(FileHelpers, AnExtractionKilledHalfWayDoesNotBlockTheNext) {
  int pipefds[2];
  ASSERT_EQ(::pipe(pipefds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipefds[1]);
    std::FILE* in = ::fdopen(pipefds[0], "rb");
    extractfile(in, path("killed.bin").c_str());
    ::_exit(0);
  }
  ::close(pipefds[0]);
  // A length of 65536 bytes and the first 10000 of them; the rest never comes.
  const std::uint8_t length[4] = {0, 0, 1, 0};
  const std::vector<std::uint8_t> part = pattern(10000);
  ASSERT_EQ(::write(pipefds[1], length, 4), 4);
  ASSERT_EQ(::write(pipefds[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
  // Once the child has written what it got (its file, whatever its name, holds 8192 bytes), it is killed.
  const auto written = [&] {
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().filename().string().rfind("killed.bin", 0) == 0 && entry.is_regular_file() &&
          entry.file_size() >= 8192)
        return true;
    return false;
  };
  for (int i = 0; i < 500 && !written(); ++i) ::usleep(10000);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(pipefds[1]);
  EXPECT_TRUE(written());
  EXPECT_FALSE(fs::exists(path("killed.bin")));

  std::FILE* stream = std::tmpfile();
  const std::uint8_t small[4] = {3, 0, 0, 0};
  std::fwrite(small, 1, 4, stream);
  std::fwrite("abc", 1, 3, stream);
  std::rewind(stream);
  EXPECT_TRUE(extractfile(stream, path("killed.bin").c_str()));
  std::fclose(stream);
  EXPECT_EQ(readbytes(path("killed.bin")), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(FileHelpers, CopyFileNewNeverOverwrites) {
  const std::vector<std::uint8_t> content = pattern(8193);
  writebytes(path("a.bin"), content);
  EXPECT_TRUE(copyfilenew(path("a.bin").c_str(), path("b.bin").c_str()));
  EXPECT_EQ(readbytes(path("b.bin")), content);
  writebytes(path("c.bin"), {9});
  EXPECT_FALSE(copyfilenew(path("a.bin").c_str(), path("c.bin").c_str()));
  EXPECT_EQ(readbytes(path("c.bin")), (std::vector<std::uint8_t>{9}));
  EXPECT_FALSE(copyfilenew(path("absent.bin").c_str(), path("d.bin").c_str()));
  EXPECT_FALSE(fs::exists(path("d.bin")));
  EXPECT_TRUE(fileexists(path("a.bin").c_str()));
  EXPECT_FALSE(fileexists(path("absent.bin").c_str()));
}

TEST(StringHelpers, Duplicates) {
  const Tcbuffer<char[]> a = dupstring("Nebulosa");
  EXPECT_STREQ(a.get(), "Nebulosa");
  const std::unique_ptr<char[]> b = dupstringcrt("");
  EXPECT_STREQ(b.get(), "");
  EXPECT_EQ(dupstring(nullptr), nullptr);
  EXPECT_EQ(dupstringcrt(nullptr), nullptr);
}

}  // namespace
