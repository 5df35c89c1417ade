#include "core/base/fileview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A temporary file holding `size` bytes, byte i being (i * 7 + i / 251) & 255 (no period of a page).
std::FILE* patternfile(std::size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  for (std::size_t i = 0; i < size; ++i) std::fputc(static_cast<int>((i * 7 + i / 251) & 255u), f);
  std::fflush(f);
  return f;
}

std::uint8_t patternbyte(std::uint64_t i) { return static_cast<std::uint8_t>((i * 7 + i / 251) & 255u); }

struct Tviewcase {
  std::size_t filesize;
  std::uint64_t offset;
  std::size_t limit;
  std::size_t expected;  // bytes in the view
};

TEST(FileView, ViewsTheFileFromItsOffsetUpToTheLimit) {
  const std::size_t all = static_cast<std::size_t>(-1);
  const Tviewcase cases[] = {
      {10000, 0, all, 10000},   // the whole file
      {10000, 0, 4096, 4096},   // cut at the limit
      {10000, 5000, all, 5000}, // from inside the second page (mapped from its page boundary)
      {10000, 4096, 100, 100},  // from a page boundary, cut
      {10000, 9999, all, 1},    // the last byte
      {10000, 10000, all, 0},   // at the end: empty, and no failure
      {10000, 20000, all, 0},   // past the end
      {0, 0, all, 0},           // an empty file
      {1, 0, all, 1},
  };
  for (const Tviewcase& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << c.filesize << " offset " << c.offset << " limit " << c.limit);
    std::FILE* f = patternfile(c.filesize);
    ASSERT_NE(f, nullptr);
    std::fseek(f, 3, SEEK_SET);
    Tfileview view;
    ASSERT_TRUE(view.open(f, c.offset, c.limit));
    EXPECT_EQ(std::ftell(f), 3);  // the stream's position is its own
    ASSERT_EQ(view.size(), c.expected);
    ASSERT_EQ(view.bytes().size(), c.expected);
    for (std::size_t i = 0; i < view.size(); ++i)
      if (view.data()[i] != patternbyte(c.offset + i)) FAIL() << "byte " << i;
    if (c.expected > 0) {
      EXPECT_TRUE(view.mapped());  // a regular file is mapped, not copied
    }
    std::fclose(f);
  }
}

TEST(FileView, AMovedViewKeepsItsBytesAndTheOldOneIsEmpty) {
  std::FILE* f = patternfile(9000);
  ASSERT_NE(f, nullptr);
  Tfileview first;
  ASSERT_TRUE(first.open(f, 4100));
  std::fclose(f);  // the view outlives the stream
  Tfileview second = std::move(first);
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(first.data(), nullptr);
  ASSERT_EQ(second.size(), 4900u);
  EXPECT_EQ(second.data()[0], patternbyte(4100));
  EXPECT_EQ(second.data()[4899], patternbyte(8999));
  second.close();
  EXPECT_EQ(second.size(), 0u);
}

TEST(FileView, APipeIsReadOrRefusedButNeverMapped) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  std::FILE* f = ::fdopen(fds[0], "rb");
  ASSERT_NE(f, nullptr);
  Tfileview view;
  view.open(f);  // a pipe has no size: an empty view, nothing mapped
  EXPECT_FALSE(view.mapped());
  EXPECT_EQ(view.size(), 0u);
  std::fclose(f);
  Tfileview none;
  EXPECT_FALSE(none.open(nullptr));
}

}  // namespace
