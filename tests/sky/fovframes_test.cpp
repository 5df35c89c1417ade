// Field-of-view frames: the value type, the stream form byte by byte, round trips (composite members kept),
// frames of older files and damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/base/bytes.h"
#include "sky/fovframes.h"

namespace {

using Tbytes = std::vector<std::uint8_t>;

// Gives the list form: a 32-bit count followed by the frames, each a fixed 44-byte part and a
// label ended by NUL.
Tbytes listbytes(const std::vector<Tfield>& frames) {
  Tbytes b;
  appendfieldlist(b, frames);
  return b;
}

// True only if the list parses and nothing is left over, so a reader that stops short of the last
// entry fails here too.
bool readlist(const Tbytes& b, std::vector<Tfield>& out) {
  Tbytereader r(b.data(), b.size());
  return readfieldlist(r, out) && r.remaining() == 0;
}

// Builds a composite with no size of its own. The members are set after construction because the
// constructor takes none.
Tfield composite(std::vector<Tfield> members, const char* label = nullptr) {
  Tfield g(fieldshape_composite, fieldmode_view, 0, 0, 0, label, T3fvector(0, 0, 1));
  g.children = std::move(members);
  return g;
}

TEST(FieldFrames, ConstructorNormalisesTheDirectionAndCopiesTheLabel) {
  const char text[] = "CCD";
  const Tfield f(fieldshape_rectangle, fieldmode_horizon, 0.01, 0.02, 0.5, text, T3fvector(0, 0, 2));
  EXPECT_EQ(f.direction, T3fvector(0, 0, 1));
  EXPECT_EQ(f.label, "CCD");
  // The label must own its characters; if it pointed at the caller's buffer, it would dangle once
  // that buffer was gone.
  EXPECT_NE(static_cast<const void*>(f.label.c_str()), static_cast<const void*>(text));
  EXPECT_TRUE(Tfield(0, 0, 0, 0, 0, nullptr, T3fvector(0, 0, 0)).label.empty());
  // A zero vector has no length to divide by. It must stay zero, since a NaN from 0/0 would
  // compare unequal here.
  EXPECT_EQ(Tfield(0, 0, 0, 0, 0, nullptr, T3fvector(0, 0, 0)).direction, T3fvector(0, 0, 0));
  // Length 5, so the result is (0.6, 0.8, 0). Neither value is exact in binary, hence the tolerant
  // comparison, whereas (0, 0, 2) above halves exactly.
  const Tfield three(0, 0, 0, 0, 0, nullptr, T3fvector(3, 4, 0));
  EXPECT_FLOAT_EQ(three.direction.x, 0.6f);
  EXPECT_FLOAT_EQ(three.direction.y, 0.8f);
}

// The 44 bytes of a frame at their offsets, written by hand from the layout.
TEST(FieldFrames, StreamFormByteByByte) {
  const Tfield f(fieldshape_rectangle, fieldmode_view, 0.25, -1.5, 2.0, "Oculare 25 mm", T3fvector(0, 1, 0));
  Tbytes got;
  appendfield(got, f);
  Tbytes want;
  // Offsets: shape at 0, mode at 2, three doubles from 4, three direction floats from 28, the
  // reserved word at 40, the label from 44.
  appendi16le(want, 1);
  appendi16le(want, 2);
  appendf64le(want, 0.25);
  appendf64le(want, -1.5);
  appendf64le(want, 2.0);
  appendf32le(want, 0.0f);
  appendf32le(want, 1.0f);
  appendf32le(want, 0.0f);
  appendu32le(want, 0);
  // 13 characters plus the terminating NUL.
  appendbytes(want, "Oculare 25 mm", 14);
  EXPECT_EQ(got, want);
  EXPECT_EQ(want.size(), fieldfixedbytes + 14);

  // No label: a single NUL; read back as an empty text.
  Tbytes bare;
  appendfield(bare, Tfield(fieldshape_circle, fieldmode_sky, 0.1, 0, 0, nullptr, T3fvector(1, 0, 0)));
  ASSERT_EQ(bare.size(), fieldfixedbytes + 1);
  EXPECT_EQ(bare.back(), 0);
}

TEST(FieldFrames, RoundTripsKeepEveryFieldBitForBit) {
  // Sizes that would not survive a detour through float: 1e-300 would become 0, and the neighbour
  // of 0.3 would lose its last bit.
  Tfield odd(fieldshape_rectangle, fieldmode_horizon, 1e-300, std::nextafter(0.3, 1.0), -7.25, "x", T3fvector(0, 0, 1));
  odd.direction = T3fvector(0.1f, -0.2f, 0.97467943f);  // not normalised again on reading
  // This row passes only if the equality of Tfield accepts a NaN against the same NaN, which plain
  // == on doubles does not.
  Tfield nan(fieldshape_circle, fieldmode_sky, std::nan(""), 0, 0, "", T3fvector(1, 0, 0));
  struct Row {
    const char* what;
    std::vector<Tfield> frames;
  };
  const Row rows[] = {
      {"no frames", {}},
      {"a circle and a rectangle", {Tfield(0, 0, 0.0087, 0, 0, "a", T3fvector(1, 2, 3)), odd}},
      {"a NaN size", {nan}},
      {"a composite with three members",
       {composite({Tfield(0, 0, 0.01, 0, 0, "m1", T3fvector(0.1f, 0, 1)),
                   Tfield(1, 0, 0.02, 0.01, 0.4, "m2", T3fvector(0, 0.1f, 1)),
                   Tfield(0, 0, 0.03, 0, 0, nullptr, T3fvector(-0.1f, 0, 1))},
                  "gruppo"),
        Tfield(0, 0, 0.05, 0, 0, "after", T3fvector(0, 1, 0))}},
      {"composites inside a composite",
       {composite({composite({Tfield(0, 0, 0.01, 0, 0, "deep", T3fvector(0, 0, 1))}), composite({}),
                   Tfield(0, 0, 0.02, 0, 0, "side", T3fvector(0, 0, 1))})}},
      {"an empty composite", {composite({})}},
  };
  for (const Row& row : rows) {
    const Tbytes bytes = listbytes(row.frames);
    std::vector<Tfield> back;
    ASSERT_TRUE(readlist(bytes, back)) << row.what;
    EXPECT_EQ(back, row.frames) << row.what;
    // Writing the result again compares raw bytes, so this check does not depend on how Tfield
    // defines equality.
    EXPECT_EQ(listbytes(back), bytes) << row.what;
  }
}

// The count at the head of a list counts every entry, members included, and a member-less reader (one that
// skips the reserved word) walks the same number of 44-byte entries with labels.
TEST(FieldFrames, ListCountCountsMembersSoEveryEntryStaysAFrame) {
  const std::vector<Tfield> frames = {
      composite({Tfield(0, 0, 0.01, 0, 0, "m1", T3fvector(0, 0, 1)), composite({Tfield(0, 0, 0.02, 0, 0, "m2", T3fvector(0, 0, 1))})}),
      Tfield(0, 0, 0.03, 0, 0, "top", T3fvector(0, 0, 1))};
  const Tbytes b = listbytes(frames);
  // Five entries, each parent before its members: the composite, m1, the inner composite, m2, top.
  ASSERT_EQ(loadi32le(b.data()), 5);
  Tbytereader r(b.data(), b.size());
  r.skip(4);
  std::vector<std::uint32_t> reserved;
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t* fixed = r.take(fieldfixedbytes);
    ASSERT_NE(fixed, nullptr);
    reserved.push_back(loadu32le(fixed + 40));
    // Steps over the label up to its NUL; r.bad ends the loop if the data runs out first.
    while (r.u8() != 0 && !r.bad) {
    }
  }
  EXPECT_EQ(r.remaining(), 0u);
  // A composite's word is 0xF1 in the top byte and its direct members below: the outer one counts
  // 2 (m1 and the inner composite), not m2 as well.
  EXPECT_EQ(reserved, (std::vector<std::uint32_t>{0xF1000002u, 0, 0xF1000001u, 0, 0}));
}

// A file of an older program: a composite whose reserved word holds anything but the marker is read back
// without members, and the entries after it stay frames of the list.
TEST(FieldFrames, CompositeWithoutTheMarkerReadsWithoutMembers) {
  // The last word carries a believable count of 1 under the wrong top byte. Taken as a marker, it
  // would swallow "next" as a member and leave one frame instead of two.
  for (std::uint32_t word : {0u, 0x00A31F40u, 0x7FFFFFFFu, 0xF2000001u}) {
    Tbytes b;
    appendi32le(b, 2);
    appendfield(b, composite({}, "old"));
    // Skips the 4-byte count and the 40 bytes before the reserved word, replacing what appendfield
    // wrote there.
    storeu32le(b.data() + 4 + 40, word);
    appendfield(b, Tfield(0, 0, 0.01, 0, 0, "next", T3fvector(0, 0, 1)));
    std::vector<Tfield> back;
    ASSERT_TRUE(readlist(b, back)) << std::hex << word;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].shape, fieldshape_composite);
    EXPECT_TRUE(back[0].children.empty());
    EXPECT_EQ(back[1].label, "next");
  }
}

TEST(FieldFrames, DamagedStreamsAreRefusedWhole) {
  const std::vector<Tfield> frames = {composite({Tfield(0, 0, 0.01, 0, 0, "m", T3fvector(0, 0, 1))}, "g"),
                                      Tfield(1, 0, 0.01, 0.02, 0, "r", T3fvector(0, 0, 1))};
  const Tbytes good = listbytes(frames);
  // Every cut.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Tbytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    // Starts out filled, so that the emptiness check proves a failed read clears the output.
    std::vector<Tfield> back = frames;
    Tbytereader r(cut.data(), cut.size());
    // Calls the reader directly: the refusal must come from readfieldlist itself, not from the
    // leftover-bytes check in readlist.
    EXPECT_FALSE(readfieldlist(r, back)) << n;
    EXPECT_TRUE(back.empty()) << n;
  }
  struct Row {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The intact stream has 3 entries in 142 bytes. The rows claim -1 entries, then 16777216
  // entries, then 3 members where only 2 entries follow, then 16777215 members.
  const Row rows[] = {
      {"negative count", 0, 0xFFFFFFFFu},
      {"count beyond the bytes", 0, 0x01000000u},
      {"more members than entries", 4 + 40, 0xF1000003u},
      {"members the bytes cannot hold", 4 + 40, 0xF1FFFFFFu},
  };
  for (const Row& row : rows) {
    Tbytes b = good;
    storeu32le(b.data() + row.at, row.value);
    std::vector<Tfield> back;
    EXPECT_FALSE(readlist(b, back)) << row.what;
    EXPECT_TRUE(back.empty()) << row.what;
  }
  // A label without its NUL at the end of the stream.
  Tbytes open = listbytes({Tfield(0, 0, 0.01, 0, 0, "abc", T3fvector(0, 0, 1))});
  // Drops the final NUL, so the label "abc" runs into the end of the data.
  open.pop_back();
  std::vector<Tfield> back;
  EXPECT_FALSE(readlist(open, back));
}

TEST(FieldFrames, NestingDeeperThanTheLimitIsRefused) {
  // The root holds depth further composites, one inside the other. The pointer f stays valid
  // because each composite receives a single child, so no vector grows again after f points into
  // it.
  const auto chain = [](int depth) {
    Tfield root = composite({});
    Tfield* f = &root;
    for (int i = 0; i < depth; ++i) {
      f->children.push_back(composite({}));
      f = &f->children.back();
    }
    return listbytes({root});
  };
  std::vector<Tfield> back;
  EXPECT_TRUE(readlist(chain(fieldnestingmax), back));
  EXPECT_FALSE(readlist(chain(fieldnestingmax + 1), back));
}

}  // namespace
