// The guide-star windows by their control ids: the options dialog, and the lists of results over the build's
// sky data, each with its own copy of its results.
#include <QLineEdit>
#include <QListWidget>

#include "widgets/uitext.h"
#include "sky/records.h"
#include "telescope/windows/guidestarwindows.h"
#include "tests/chart/chartdatatest.h"
#include "widgets/validators.h"
#include "windowtestsupport.h"

namespace {

using namespace windowtest;

class GuideOptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    guideoptions.reset();
  }
  void TearDown() override { guideoptions.reset(); }
  Thost host;
};

TEST_F(GuideOptionsDialog, TheDefaultsTheSpinsAndTheSwap) {
  TGuideStar d(nullptr);
  d.setupdialog();
  grabwindow(&d, "guidestar_options");
  EXPECT_EQ(d.text(101), QStringLiteral("9.0"));
  EXPECT_EQ(d.text(102), QString());
  EXPECT_EQ(d.text(103), QStringLiteral("180"));
  EXPECT_EQ(d.text(104), QStringLiteral("0"));
  EXPECT_EQ(d.checkstate(701), 1);
  // Spinning the minimum up from empty gives 0.0; down again empties it.
  d.EvVScroll(902, 0);
  EXPECT_EQ(d.text(102), QStringLiteral("0.0"));
  d.EvVScroll(902, 1);
  EXPECT_EQ(d.text(102), QString());
  d.EvVScroll(901, 0);
  EXPECT_EQ(d.text(101), QStringLiteral("9.1"));
  d.settext(103, QStringLiteral("999"));
  d.EvVScroll(903, 0);
  EXPECT_EQ(d.text(103), QStringLiteral("999"));
  d.EvVScroll(904, 1);
  EXPECT_EQ(d.text(104), QStringLiteral("0"));
  // A minimum of 8 and a limit of 5 are swapped at OK.
  d.settext(101, QStringLiteral("5"));
  d.settext(102, QStringLiteral("8"));
  d.settext(104, QStringLiteral("20"));
  d.click(702);
  d.click(idok);
  EXPECT_EQ(d.result(), idok);
  EXPECT_EQ(guideoptions.maglimit, 80);
  EXPECT_EQ(guideoptions.magmin, 50);
  EXPECT_EQ(guideoptions.maxdist, 999);
  EXPECT_EQ(guideoptions.mindist, 20);
  EXPECT_EQ(guideoptions.sortbydistance, 1);
  // The options stay for the next opening.
  TGuideStar again(nullptr);
  again.setupdialog();
  EXPECT_EQ(again.text(101), QStringLiteral("8.0"));
  EXPECT_EQ(again.checkstate(702), 1);
  // The picture of a distance takes three digits, no more.
  QLineEdit* edit = again.optionfield(2);  // the maximum distance
  edit->clear();
  for (QChar c : QStringLiteral("12345")) edit->insert(c);
  EXPECT_EQ(edit->text(), QStringLiteral("123"));
}

class GuideLists : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped()) return;
    app();
    guideoptions.reset();
    headless::Tscene scene;
    scene.azimuth = 180;
    scene.altitude = 40;
    scene.width = 320;
    scene.height = 200;
    headless::set(scene);
    headless::frame();
  }
  void TearDown() override { guideoptions.reset(); }
  Thost host;
  std::vector<std::vector<std::uint8_t>>& centred = host.chart.stars;
};

TEST_F(GuideLists, EachListKeepsItsOwnResultsAndPointsAtThem) {
  // The first search, then a second one with other options while the first list stays open.
  whenmodal<TGuideStar>([](TGuideStar& d) { d.click(idok); });
  TGuideStarList* first = findguidestars(nullptr);
  ASSERT_NE(first, nullptr);
  const std::vector<Tguidestar> firststars = first->stars();
  ASSERT_GT(firststars.size(), 0u);
  ASSERT_LE(firststars.size(), 15u);
  QListWidget* list = first->starlist();
  ASSERT_EQ(list->count(), static_cast<int>(firststars.size()));
  EXPECT_EQ(list->currentRow(), -1);  // nothing chosen at first
  EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("dist. ")));
  grabwindow(first, "guidestar_list");
  whenmodal<TGuideStar>([](TGuideStar& d) {
    d.settext(101, QStringLiteral("6.5"));
    d.settext(103, QStringLiteral("600"));
    d.click(idok);
  });
  TGuideStarList* second = findguidestars(nullptr);
  ASSERT_NE(second, nullptr);
  // Point without a line chosen: nothing.
  first->click(601);
  EXPECT_TRUE(centred.empty());
  // The first list still shows and points at its own stars.
  ASSERT_EQ(first->stars().size(), firststars.size());
  first->select(501, 0);
  first->click(601);
  ASSERT_EQ(centred.size(), 1u);
  EXPECT_EQ(centred[0], firststars[0].record);
  second->close();
  pumpfor(0.02);
  first->select(501, static_cast<int>(firststars.size()) - 1);
  first->click(601);
  ASSERT_EQ(centred.size(), 2u);
  EXPECT_EQ(centred[1], firststars.back().record);
  first->close();
  pumpfor(0.02);
}

TEST_F(GuideLists, NoStarGivesTheNoticeAndNoList) {
  whenmodal<TGuideStar>([](TGuideStar& d) {
    d.settext(101, QStringLiteral("0.5"));
    d.settext(103, QStringLiteral("3"));
    d.click(idok);
  });
  EXPECT_EQ(findguidestars(nullptr), nullptr);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].text, "Nessuna stella rientra nei parametri specificati!");
  EXPECT_EQ(host.notices[0].caption, "Stella di guida non trovata");
  // Cancel: nothing at all.
  whenmodal<TGuideStar>([](TGuideStar& d) { d.click(idcancel); });
  EXPECT_EQ(findguidestars(nullptr), nullptr);
  EXPECT_EQ(host.notices.size(), 1u);
}

}  // namespace
