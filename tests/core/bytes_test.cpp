#include "core/base/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fields of a hand-written block come out in file order, low byte first.
TEST(ByteReader, ReadsFieldsInFileOrder) {
  const std::uint8_t block[] = {0x7F,                                            // u8
                                0x34, 0x12,                                      // u16 0x1234
                                0xFE, 0xFF,                                      // i16 -2
                                0x01, 0x02, 0x03,                                // skipped
                                0x78, 0x56, 0x34, 0x12,                          // u32 0x12345678
                                0xFB, 0xFF, 0xFF, 0xFF,                          // i32 -5
                                0x00, 0x00, 0x60, 0x40,                          // f32 3.5
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  // f64 -1.0
                                0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};  // u64
  Tbytereader in(block, sizeof block);
  EXPECT_EQ(in.u8(), 0x7F);
  EXPECT_EQ(in.u16(), 0x1234);
  EXPECT_EQ(in.i16(), -2);
  EXPECT_TRUE(in.skip(3));
  EXPECT_EQ(in.u32(), 0x12345678u);
  EXPECT_EQ(in.i32(), -5);
  EXPECT_EQ(in.f32(), 3.5f);
  EXPECT_EQ(in.f64(), -1.0);
  EXPECT_EQ(in.u64(), 0x0102030405060708ull);
  EXPECT_FALSE(in.bad);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_NE(in.take(0), nullptr);  // an empty field at the very end is still inside the block
}

// A field cut short by the end reads nothing and yields zero, and so does every field after it.
TEST(ByteReader, PastTheEndYieldsZeroAndStaysBad) {
  const std::uint8_t block[] = {1, 2, 3, 4, 5, 6};
  Tbytereader in(block, sizeof block);
  EXPECT_EQ(in.u32(), 0x04030201u);
  EXPECT_EQ(in.u32(), 0u);  // only two bytes left
  EXPECT_TRUE(in.bad);
  EXPECT_EQ(in.remaining(), 2u);
  EXPECT_EQ(in.u8(), 0);  // a byte remains, but the reader has gone bad
  EXPECT_EQ(in.take(0), nullptr);
  EXPECT_FALSE(in.skip(0));
}

TEST(ByteReader, EmptyBlock) {
  Tbytereader in(nullptr, 0);
  EXPECT_EQ(in.f64(), 0.0);
  EXPECT_TRUE(in.bad);
}

// NUL-ended texts: the text without its NUL, the cursor past the NUL; a text longer than the limit or with
// no NUL before the end reads nothing and turns the reader bad.
TEST(ByteReader, TextsEndedByNul) {
  const std::uint8_t block[] = {'a', 'b', 0, 0, 'x', 'y', 'z', 0, 'q'};
  Tbytereader in(block, sizeof block);
  std::string t = "old";
  EXPECT_TRUE(in.text(t));
  EXPECT_EQ(t, "ab");
  EXPECT_TRUE(in.text(t, 0));  // the empty text fits any limit
  EXPECT_EQ(t, "");
  EXPECT_EQ(in.at, 4u);
  t = "kept";
  EXPECT_FALSE(in.text(t, 2));  // "xyz" is longer than 2
  EXPECT_TRUE(in.bad);
  EXPECT_EQ(t, "kept");
  EXPECT_EQ(in.at, 4u);

  Tbytereader exact(block + 4, 4);
  EXPECT_TRUE(exact.text(t, 3));
  EXPECT_EQ(t, "xyz");
  EXPECT_EQ(exact.remaining(), 0u);
  EXPECT_FALSE(exact.text(t));  // nothing left
  EXPECT_TRUE(exact.bad);

  Tbytereader unended(block + 8, 1);  // "q" and the end of the block
  EXPECT_FALSE(unended.text(t));
  EXPECT_TRUE(unended.bad);
  EXPECT_EQ(unended.at, 0u);
  Tbytereader empty(nullptr, 0);
  EXPECT_FALSE(empty.text(t));
}

// The appenders write the bytes the loads read back, into either kind of container.
TEST(ByteAppenders, WriteWhatTheLoadsRead) {
  std::vector<std::uint8_t> v;
  appendu16le(v, 0xBEEF);
  appendi32le(v, -2);
  appendf64le(v, 0.25);
  ASSERT_EQ(v.size(), 14u);
  EXPECT_EQ(v[0], 0xEF);
  EXPECT_EQ(v[1], 0xBE);
  EXPECT_EQ(loadi32le(v.data() + 2), -2);
  EXPECT_EQ(loadf64le(v.data() + 6), 0.25);

  std::string s;
  appendu32le(s, 0x44434241);
  appendu8(s, 0x45);
  EXPECT_EQ(s, "ABCDE");

  std::uint8_t three[3];
  storeu24le(three, 0xFFABCDEF);  // the high byte is dropped
  EXPECT_EQ(loadu24le(three), 0xABCDEFu);
}

}  // namespace
