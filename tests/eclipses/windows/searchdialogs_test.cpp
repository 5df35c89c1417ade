// The eclipse search dialogs and result lists, driven by their control ids (offscreen).
#include <QCheckBox>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

#include "eclipses/searchyears.h"
#include "eclipses/windows/circumstancesdialogs.h"
#include "eclipses/windows/mapwindows.h"
#include "eclipses/windows/searchdialogs.h"
#include "tests/eclipses/windows/eclipsewindowstest.h"

namespace {

using namespace eclipsewindowstest;

class SearchDialogs : public EclipseWindowTest {
 protected:
  // A click on the up (code 0) or down (code 1) arrow of a spin.
  static void spin(THelpDialog& dialog, int id, int code) {
    const QList<QToolButton*> arrows = dialog.control(id)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    arrows[code]->click();
  }
  static std::string years(const THelpDialog& dialog) {
    return dialog.text(101).toStdString() + "/" + dialog.text(102).toStdString();
  }
  static std::vector<std::string> lines(const TEclipseListDialog& dialog) {
    std::vector<std::string> out;
    const QListWidget* box = dialog.eclipselist();
    for (int i = 0; i < box->count(); ++i) out.push_back(box->item(i)->text().toStdString());
    return out;
  }
};

TEST_F(SearchDialogs, YearsStartAtTheChartsYearAndSpin) {
  TSolarEclipseDialog dialog(nullptr, host);
  dialog.setupdialog();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Eclissi di Sole");
  EXPECT_EQ(years(dialog), "2024/2024");
  EXPECT_EQ(dialog.text(801).toStdString(), "Anni validi: da -1400 a 3000");
  EXPECT_EQ(dialog.excludepenumbralbox(), nullptr);  // no penumbral option for the Sun
  spin(dialog, 901, 1);
  EXPECT_EQ(years(dialog), "2023/2024");
  spin(dialog, 902, 1);
  spin(dialog, 902, 1);
  EXPECT_EQ(years(dialog), "2022/2022");  // the last year pushed the first down with it
  dialog.settext(101, "2010");
  dialog.settext(102, "2000");
  spin(dialog, 901, 0);
  EXPECT_EQ(years(dialog), "2011/2001");
  // A text that is no number stays as it is.
  dialog.settext(101, "abc");
  spin(dialog, 901, 0);
  EXPECT_EQ(years(dialog), "abc/2001");
}

TEST_F(SearchDialogs, ChartYearOutsideTheSpanStartsAtItsEnd) {
  currentjd = 625000.5;  // -3001
  TEclipseDialog dialog(nullptr, host);
  dialog.setupdialog();
  EXPECT_EQ(years(dialog), "-1400/-1400");
  EXPECT_NE(dialog.excludepenumbralbox(), nullptr);
}

// Texts that are no year of the span are refused with a message owned by the search dialog, and nothing is
// searched.
TEST_F(SearchDialogs, YearsAreValidated) {
  int shown = 0;
  host.run = [&](THelpDialog&) { return ++shown, 1; };
  for (const char* typed : {"abc", "", "-2999", "3001", "12x"}) {
    SCOPED_TRACE(typed);
    messages.clear();
    owners.clear();
    TEclipseDialog dialog(nullptr, host);
    dialog.setupdialog();
    dialog.settext(101, typed);
    dialog.click(idok);
    EXPECT_EQ(dialog.result(), 0);  // still open
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "L'anno deve essere compreso tra -1400 e 3000");
    EXPECT_EQ(owners[0], &dialog);
  }
  EXPECT_EQ(shown, 0);
}

// The lunar search of 2019: two eclipses, listed in order with their UTC dates; the button opens the selected
// one's circumstances, nothing without a selection.
TEST_F(SearchDialogs, LunarSearchListsTheYearAndOpensAnEclipse) {
  std::vector<std::string> listed, opened;
  host.run = [&](THelpDialog& dialog) {
    if (auto* result = dynamic_cast<TEclipseDataDialog*>(&dialog)) {
      result->setupdialog();
      listed = lines(*result);
      EXPECT_EQ(result->selection(501), 0);
      result->select(501, -1);
      result->click(601);
      EXPECT_TRUE(opened.empty());
      result->select(501, 1);
      result->click(601);
      // The record keeps what the circumstances computed.
      EXPECT_EQ(result->list()[1].contactscomputed, 1);
      EXPECT_EQ(result->list()[0].contactscomputed, 0);
    } else if (auto* circumstances = dynamic_cast<TMoonEclipseCircumstancesDialog*>(&dialog)) {
      circumstances->setupdialog();
      opened.push_back(circumstances->text(801).toStdString());
    }
    return 1;
  };
  TEclipseDialog dialog(nullptr, host);
  dialog.setupdialog();
  dialog.settext(101, "2019");
  dialog.settext(102, " 2019");
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], "2019-01-21  05:12 UTC  - totale");
  EXPECT_EQ(listed[1], "2019-07-16  21:30 UTC  - parziale");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("Eclisse parziale\nGrandezza\t= 0.6", 0), 0u) << opened[0];
  EXPECT_TRUE(messages.empty());
}

// Penumbral eclipses left out: 2020 has only penumbral ones, so nothing is found. The message is owned by the
// window the search dialog was opened from.
TEST_F(SearchDialogs, NothingFoundSaysSo) {
  int shown = 0;
  host.run = [&](THelpDialog&) { return ++shown, 1; };
  QWidget frame;
  TEclipseDialog lunar(&frame, host);
  lunar.setupdialog();
  lunar.settext(101, "2020");
  lunar.settext(102, "2020");
  lunar.setcheck(201, 1);
  lunar.click(idok);
  // A reversed range finds nothing either.
  TSolarEclipseDialog solar(&frame, host);
  solar.setupdialog();
  solar.settext(101, "2020");
  solar.settext(102, "2010");
  solar.click(idok);
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& m : messages) EXPECT_EQ(m, "Nessuna eclisse trovata");
  for (QWidget* owner : owners) EXPECT_EQ(owner, &frame);
}

TEST_F(SearchDialogs, SolarListLines) {
  std::vector<std::string> listed;
  host.run = [&](THelpDialog& dialog) {
    if (auto* result = dynamic_cast<TSolarEclipseDataDialog*>(&dialog)) {
      result->setupdialog();
      listed = lines(*result);
    }
    return 1;
  };
  TSolarEclipseDialog dialog(nullptr, host);
  dialog.setupdialog();
  dialog.settext(101, "2023");
  dialog.settext(102, "2024");
  dialog.click(idok);
  // 2023-04-20 hybrid, 2023-10-14 annular, 2024-04-08 total, 2024-10-02 annular.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0], "2023-04-20  04:16 UTC  - ibrida");
  EXPECT_EQ(listed[1].substr(0, 10), "2023-10-14");
  EXPECT_EQ(listed[1].substr(listed[1].size() - 7), "anulare");
  EXPECT_EQ(listed[2], "2024-04-08  18:17 UTC  - totale");
  EXPECT_EQ(listed[3].substr(0, 10), "2024-10-02");
}

}  // namespace
