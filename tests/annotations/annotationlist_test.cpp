// The annotations as one list: entry codes and texts, clearing, deleting by code (later entries move down),
// taking a frame up again, and the range checks on codes.
#include <gtest/gtest.h>

#include <cmath>

#include "annotations/annotationlist.h"
#include "annotations/textlabels.h"
#include "annotations/tracks.h"
#include "chart/layers/fovframes.h"
#include "core/base/uistrings.h"

namespace {

// The names of the object tracks in their list.
std::vector<std::string> tracknames() {
  std::vector<std::string> names;
  for (const Ttrack& t : tracks) names.push_back(t.name);
  return names;
}

// Holds two entries of each kind, so that every kind has an index 0 and an index 1 to test. The
// lists are globals that outlive a test, hence the reset both before and after.
class AnnotationList : public ::testing::Test {
 protected:
  void SetUp() override {
    textlabels.reset();
    fieldsofview.reset();
    trackstate.reset();
    // The empty name checks that an unnamed track is still listed, with nothing after its prefix.
    for (const char* name : {"Marte", ""}) {
      Ttrack track;
      track.points.resize(3);
      track.name = name;
      tracks.push_back(track);
    }
    const Tlogfont font = makelogfont(16, 400, "");
    // M 31 (RA 0h43m, Dec +41 deg) in the J2000 frame (x to the equinox, y to the pole).
    const double ra = 10.7 * 3.14159265358979 / 180, dec = 41.3 * 3.14159265358979 / 180;
    // The pole is y, so the sine of the declination goes second: the result is about (0.74, 0.66,
    // 0.14).
    const T3fvector andromeda(static_cast<float>(std::cos(dec) * std::cos(ra)), static_cast<float>(std::sin(dec)),
                              static_cast<float>(std::cos(dec) * std::sin(ra)));
    // The line break is deliberate: the listing must show this label on one line, as "due righe".
    addtextlabel(labelmode_sky, 0, "due\nrighe", font, andromeda);
    addtextlabel(labelmode_screen, 0, "schermo", font, T3fvector(1, 2, 0));
    // Nothing may count as being placed when a test starts; the frames get the same treatment
    // below.
    textlabels.placing = -1;
    // The size is the tangent of the half angle: 0.25 degrees each side makes the 30' expected in
    // the entry's text.
    addfield(fieldshape_circle, fieldmode_sky, std::tan(0.25 * 3.14159265358979 / 180), 0, 0, nullptr, andromeda);
    addfield(fieldshape_rectangle, fieldmode_view, 0.01, 0.02, 0, nullptr, T3fvector(0, 0, 1));
    fieldsofview.placing = -1;
  }
  void TearDown() override {
    trackstate.reset();
    textlabels.reset();
    fieldsofview.reset();
  }
};

TEST_F(AnnotationList, EntriesCarryTheirCodesAndTexts) {
  const auto entries = annotationentries(annotationkinds_all);
  ASSERT_EQ(entries.size(), 6u);
  // The high bits give the kind (1 label, 2 frame, 4 track) and the low bits the index within it,
  // so 0x20000001 is the second frame.
  const std::uint32_t codes[] = {0x10000000, 0x10000001, 0x20000000, 0x20000001, 0x40000000, 0x40000001};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(entries[i].code, codes[i]) << i;
  EXPECT_EQ(entries[0].text, std::string("Testo: \"due righe\" in Andromeda"));
  EXPECT_EQ(entries[1].text, std::string("Testo: \"schermo\" "));
  EXPECT_EQ(entries[2].text, std::string("Campo oculare di 30' in Andromeda [Andromeda]"));
  EXPECT_EQ(entries[3].text.rfind("Campo di ", 0), 0u);
  EXPECT_EQ(entries[4].text, "Traccia di Marte");
  EXPECT_EQ(entries[5].text, "Traccia di ");
  // Asking for one kind leaves the codes as they are in the full list.
  const auto frames = annotationentries(annotationkind_field);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].code, 0x20000000u);
}

TEST_F(AnnotationList, ACompositeIsListedWithZeroAngles) {
  makecompositefield();
  const auto frames = annotationentries(annotationkind_field);
  // The two frames of the fixture must now show as a single entry.
  ASSERT_EQ(frames.size(), 1u);
  char expected[64];
  std::snprintf(expected, sizeof expected, uistring(ui::annotationframe), "0.00''", "0.00''");
  EXPECT_EQ(frames[0].text.substr(0, 9), std::string(expected).substr(0, 9));
}

TEST_F(AnnotationList, DeletingByCodeMovesLaterOnesDown) {
  struct Case {
    std::uint32_t code;
    bool deleted;
  };
  // The cases share the same lists, so order matters. The refused codes come first, while all six
  // entries exist: 0x10000002 is one past the last label, and 0x80000000 has no known kind. Then
  // index 0 of each kind goes.
  const Case cases[] = {{0, false},          {annotationnone, false}, {0x10000002, false}, {0x20000005, false},
                        {0x80000000, false}, {0x40000002, false},     {0x10000000, true},  {0x20000000, true},
                        {0x40000000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(deleteannotation(c.code), c.deleted);
  }
  // Fatal checks on the sizes, since the next lines index the lists.
  ASSERT_EQ(textlabels.labels.size(), 1u);
  EXPECT_EQ(textlabels.labels[0].text, "schermo");
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(fieldsofview.frames[0].shape, fieldshape_rectangle);
  ASSERT_EQ(tracknames().size(), 1u);
  // The next listing shows the new indexes.
  const auto entries = annotationentries(annotationkinds_all);
  ASSERT_EQ(entries.size(), 3u);
  // This is the rectangle, which was 0x20000001 before the circle ahead of it was deleted.
  EXPECT_EQ(entries[1].code, 0x20000000u);
}

TEST_F(AnnotationList, ClearAndPlacingState) {
  EXPECT_TRUE(hasannotations());
  EXPECT_FALSE(annotationplacing());
  EXPECT_TRUE(takeupfield(0x20000001));
  EXPECT_TRUE(annotationplacing());
  EXPECT_EQ(fieldsofview.placing, 1);
  // A label's code, an index past the end and the empty code are all refused.
  EXPECT_FALSE(takeupfield(0x10000000));
  EXPECT_FALSE(takeupfield(0x20000009));
  EXPECT_FALSE(takeupfield(annotationnone));
  // Frame 1 was being placed before the refused calls; after them no frame is.
  EXPECT_EQ(fieldsofview.placing, -1);
  clearannotations();
  EXPECT_FALSE(hasannotations());
  EXPECT_TRUE(tracknames().empty());
}

}  // namespace
