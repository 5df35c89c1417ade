// Whole streams read at once: files from any position, the size limit to the byte, and streams that cannot
// seek.
#include "raster/cachefiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  return bytes;
}

// A temporary file holding the bytes, positioned at `at`.
std::FILE* filewith(const std::vector<std::uint8_t>& bytes, long at) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fseek(f, at, SEEK_SET);
  return f;
}

TEST(ReadWholeStream, FilesFromAnyPositionAndTheLimitToTheByte) {
  struct Tcase {
    std::size_t size;
    long at;
    std::size_t limit;
    int result;
  };
  // Sizes around the 64 KiB read chunk; a limit of exactly the bytes left is enough, one less is not.
  const Tcase cases[] = {
      {0, 0, 0, 0},           {1, 0, 1, 0},           {65535, 0, 65535, 0},       {65536, 0, 65536, 0},
      {65537, 0, 65537, 0},   {300000, 0, 300000, 0}, {300000, 0, 299999, -1},    {300000, 100000, 200000, 0},
      {300000, 100000, 199999, -1}, {65536, 0, 65535, -1},
  };
  for (const Tcase& c : cases) {
    const std::vector<std::uint8_t> bytes = pattern(c.size);
    std::FILE* f = filewith(bytes, c.at);
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> out = {1, 2, 3};
    EXPECT_EQ(raster::readwholestream(f, c.limit, out), c.result) << c.size << " from " << c.at << ", limit " << c.limit;
    if (c.result == 0) {
      EXPECT_EQ(out, std::vector<std::uint8_t>(bytes.begin() + c.at, bytes.end())) << c.size << " from " << c.at;
    }
    std::fclose(f);
  }
}

TEST(ReadWholeStream, AStreamThatCannotSeekIsReadWholeAndLimited) {
  std::signal(SIGPIPE, SIG_IGN);  // the writer of the refused stream meets a closed pipe
  const std::vector<std::uint8_t> bytes = pattern(150000);
  for (const std::size_t limit : {bytes.size(), bytes.size() - 1}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than a pipe holds: a writer thread feeds it while the reader reads, and stops when the reader
    // has closed its end.
    std::thread writer([&bytes, fd = fds[1]] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    std::FILE* f = ::fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> out;
    const int result = raster::readwholestream(f, limit, out);
    std::fclose(f);
    writer.join();
    if (limit == bytes.size()) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(out, bytes);
    } else {
      EXPECT_EQ(result, -1);
    }
  }
}

}  // namespace
