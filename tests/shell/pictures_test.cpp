// The program's pictures: the windows that draw pictures of their own (the projection previews by day and at
// night, the quick location pad, the script bar, the star styles, the object icons) leave every face of the
// toolbar as the toolbar draws it. Projection previews once took the numbers of the pressed and night faces, and
// the pressed "Stelle" and "Pianeti" buttons showed previews for the rest of the run.
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "annotations/windows/scriptwindows.h"
#include "settings/windows/padglyphs.h"
#include "settings/windows/projectiondialog.h"
#include "settings/windows/stylepictures.h"
#include "tests/shell/testsupport.h"
#include "tools/windows/objecticons.h"
#include "widgets/bitmaps.h"
#include "widgets/toolbar.h"

namespace {

// Every face of the toolbar as a button paints it, enabled, by day and at night.
std::map<std::pair<int, Tglyphface>, std::pair<QImage, QImage>> paintedfaces() {
  const QPalette palette;
  std::map<std::pair<int, Tglyphface>, std::pair<QImage, QImage>> faces;
  for (const auto& [glyph, face] : toolbarfaces()) {
    const Tglyphchoice choice{glyph, face, face == Tglyphface::night};
    faces[{glyph, face}] = {toolbarglyphimage(choice, true, false, palette),
                            toolbarglyphimage(choice, true, true, palette)};
  }
  return faces;
}

TEST(Pictures, TheWindowsPicturesLeaveEveryToolbarFaceItsOwn) {
  testapplication();
  registertoolbarglyphs();
  const auto before = paintedfaces();
  ASSERT_GE(before.size(), 27u);
  // The pressed faces the toolbar chooses for Down buttons are the plain glyphs, but for the padlock's own.
  for (const int glyph : {2001, 2003}) {
    const Tglyphchoice pressed = toolbarglyph(glyph, glyph, true, false, {});
    EXPECT_EQ(pressed.id, glyph);
    EXPECT_EQ(pressed.face, Tglyphface::plain);
  }

  // The windows with pictures of their own, as they open.
  registerprojectionpreviews();
  for (const bool night : {false, true}) {
    presentation.night = night;
    TProjectionDialog projection(nullptr);
    projection.setupdialog();
    for (int radio = 701; radio <= 705; ++radio) projection.click(radio);
  }
  presentation.night = false;
  registerpadglyphs();
  registerscriptbarpictures();
  registerstarstylepictures();
  registerobjecticons();

  const auto after = paintedfaces();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [key, images] : before) {
    SCOPED_TRACE(testing::Message() << "glyph " << key.first << " face " << static_cast<int>(key.second));
    EXPECT_EQ(after.at(key).first, images.first);
    EXPECT_EQ(after.at(key).second, images.second);
  }
  // The pressed "Stelle" and "Pianeti" buttons show their own glyphs, by day and at night.
  for (const int glyph : {2001, 2003})
    for (const bool night : {false, true}) {
      const Tglyphchoice shown = toolbarglyph(glyph, glyph, true, night, {});
      EXPECT_EQ(toolbarglyphimage(shown, true, night, QPalette()),
                night ? before.at({glyph, Tglyphface::plain}).second : before.at({glyph, Tglyphface::plain}).first);
    }
}

}  // namespace
