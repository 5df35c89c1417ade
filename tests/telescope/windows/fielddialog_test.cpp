// The eyepiece, camera and CCD field dialog by its control ids: the first opening, the frames it adds, the
// databases it keeps in the per-user folder, and the values it refuses.
#include <QLineEdit>
#include <QListWidget>

#include <cmath>
#include <filesystem>

#include "chart/layers/fovframes.h"
#include "core/base/datafiles.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "telescope/optics.h"
#include "telescope/windows/fielddialog.h"
#include "tests/core/testsupport.h"
#include "widgets/validators.h"
#include "windowtestsupport.h"

namespace {

using namespace windowtest;

class FieldDialog : public coretest::DataFolderTest {
 protected:
  FieldDialog() : DataFolderTest("fielddialog") {}
  void SetUp() override {
    DataFolderTest::SetUp();
    app();
    clearfields();
    // The camera looks along +z of the scene.
    skycamera.view = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  }
  void TearDown() override {
    clearfields();
    DataFolderTest::TearDown();
  }
  QStringList items(TFieldDialog& d, int id) {
    QStringList out;
    auto* list = d.control<QListWidget>(id);
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  Thost host;
};

TEST_F(FieldDialog, TheFirstOpeningShowsTheBuiltInEntriesAndTheLastValues) {
  TFieldDialog d(nullptr);
  d.setupdialog();
  grabwindow(&d, "fielddialog_eyepiece");
  EXPECT_EQ(items(d, 501), QStringList{QStringLiteral("Definito dall'utente")});
  EXPECT_EQ(items(d, 502), QStringList{QStringLiteral("Definito dall'utente")});
  EXPECT_EQ(d.checkstate(701), 1);  // eyepiece
  EXPECT_EQ(d.checkstate(703), 1);  // fixed to the map
  EXPECT_EQ(d.text(101), QStringLiteral("1000"));
  EXPECT_EQ(d.text(102), QStringLiteral("10"));
  EXPECT_EQ(d.text(105), QStringLiteral("50"));
  EXPECT_FALSE(d.sensorwidthfield()->isVisibleTo(&d));
  EXPECT_FALSE(d.removetelescopebutton()->isEnabled());
  EXPECT_FALSE(d.removeopticsbutton()->isEnabled());
  // The camera shows the sensor's values instead.
  d.click(702);
  EXPECT_TRUE(d.sensorwidthfield()->isVisibleTo(&d));
  EXPECT_FALSE(d.opticsfocalfield()->isVisibleTo(&d));
  EXPECT_EQ(d.text(103), QStringLiteral("10"));
  EXPECT_EQ(d.text(104), QStringLiteral("50"));
  grabwindow(&d, "fielddialog_camera");
}

TEST_F(FieldDialog, OkAddsTheFrameOfAnEyepieceOrASensor) {
  struct Tcase {
    const char* name;
    bool camera;
    const char* F;
    const char* a;
    const char* b;
    int orientation;  // 703 + mode
    int shape;
    double size1, size2;
  } cases[] = {
      {"25 mm, 52 degrees on 1000 mm", false, "1000", "25", "52", 703, fieldshape_circle, std::tan(0.65 * degree), 0},
      {"an apparent field of 200 degrees counts as 180", false, "1000", "10", "200", 704, fieldshape_circle,
       std::tan(0.9 * degree), 0},
      {"36 x 24 mm on 500 mm", true, "500", "36", "24", 705, fieldshape_rectangle, 0.036, 0.024},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    clearfields();
    TFieldDialog d(nullptr);
    d.setupdialog();
    if (c.camera) d.click(702);
    d.settext(101, QString::fromUtf8(c.F));
    d.settext(c.camera ? 103 : 102, QString::fromUtf8(c.a));
    d.settext(c.camera ? 104 : 105, QString::fromUtf8(c.b));
    d.click(c.orientation);
    d.click(idok);
    EXPECT_EQ(d.result(), idok);
    ASSERT_EQ(fieldsofview.frames.size(), 1u);
    const Tfield& f = fieldsofview.frames[0];
    EXPECT_EQ(f.shape, c.shape);
    EXPECT_EQ(f.mode, c.orientation - 703);
    EXPECT_NEAR(f.size1, c.size1, 1e-15);
    EXPECT_NEAR(f.size2, c.size2, 1e-15);
    // At the chart's centre: the view direction, in the frame of the orientation.
    if (f.mode != fieldmode_horizon) {
      EXPECT_NEAR(f.direction.z, 1, 1e-6);
    }
  }
  // What was used last is kept.
  EXPECT_EQ(*telescopepreferences.lasttelescopefocal, 500);
  EXPECT_EQ(*telescopepreferences.lastsensorfldx, 36);
  EXPECT_EQ(*telescopepreferences.lastfieldfocustype, 1);
  EXPECT_EQ(*telescopepreferences.lastfieldrelative, 2);
  EXPECT_EQ(*telescopepreferences.lasteyefld, 180);
}

TEST_F(FieldDialog, ValuesThatAreNotPositiveMakeNoFrame) {
  for (const char* F : {"0", "-100", ""}) {
    SCOPED_TRACE(F);
    TFieldDialog d(nullptr);
    d.setupdialog();
    d.settext(101, QString::fromUtf8(F));
    d.click(idok);
    EXPECT_TRUE(fieldsofview.frames.empty());
    EXPECT_NE(d.result(), idok);
  }
  ASSERT_EQ(host.notices.size(), 3u);
  EXPECT_EQ(host.notices[0].text,
            "Le lunghezze focali, il campo apparente e le dimensioni del sensore devono essere maggiori di zero");
  EXPECT_EQ(*telescopepreferences.lasttelescopefocal, 1000);  // nothing kept
}

TEST_F(FieldDialog, TheDatabasesGrowInOrderAndAreSavedInThePerUserFolder) {
  TFieldDialog d(nullptr);
  d.setupdialog();
  // Telescopes: names sorted without regard to case after the built-in entry.
  d.settext(101, QStringLiteral("2032"));
  host.texts = {"Schmidt-Cassegrain"};
  d.click(601);
  d.settext(101, QStringLiteral("1000"));
  host.texts = {"", "newton"};  // an empty name is refused and asked again
  d.click(601);
  EXPECT_EQ(items(d, 501), (QStringList{QStringLiteral("Definito dall'utente"), QStringLiteral("newton"),
                                        QStringLiteral("Schmidt-Cassegrain")}));
  EXPECT_EQ(d.selection(501), 1);
  EXPECT_TRUE(d.removetelescopebutton()->isEnabled());
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "Nome non valido");
  // A name that differs only in case asks; Yes replaces the values and keeps the stored name.
  d.settext(101, QStringLiteral("1200"));
  host.texts = {"NEWTON"};
  host.answers = {true};
  d.click(601);
  EXPECT_EQ(host.questions.back(), "Questo nome \xE8 gi\xE0 presente, sostituisci il vecchio?");
  EXPECT_EQ(items(d, 501).size(), 3);
  EXPECT_EQ(d.databases().lists[optics_telescopes][1].name, "newton");
  EXPECT_EQ(d.databases().lists[optics_telescopes][1].first, 1200);
  // The files are in the per-user data folder, nowhere else.
  EXPECT_TRUE(std::filesystem::exists(makepath(platform::userdatafolder(), "dati\\telescop.dat")));
  EXPECT_FALSE(std::filesystem::exists(root / "prog" / "dati" / "telescop.dat"));
  // Typing a focal length belongs to the built-in entry.
  d.select(501, 2);
  EXPECT_EQ(d.text(101), QStringLiteral("2032"));
  d.telescopefocalfield()->insert(QStringLiteral("0"));
  EXPECT_EQ(d.selection(501), 0);
  EXPECT_FALSE(d.removetelescopebutton()->isEnabled());
  // Removing the last entry selects the one before.
  d.select(501, 2);
  host.answers = {true};
  d.click(603);
  EXPECT_EQ(items(d, 501).size(), 2);
  EXPECT_EQ(d.selection(501), 1);
  // The built-in entry cannot be removed.
  d.select(501, 0);
  d.click(603);
  EXPECT_EQ(items(d, 501).size(), 2);
  // OK remembers the choice; the next opening preselects it.
  d.select(501, 1);
  d.click(idok);
  EXPECT_EQ(*telescopepreferences.lasttelescope, "newton");
  TFieldDialog again(nullptr);
  again.setupdialog();
  EXPECT_EQ(items(again, 501).size(), 2);
  EXPECT_EQ(again.selection(501), 1);
  EXPECT_EQ(again.text(101), QStringLiteral("1200"));
}

}  // namespace
