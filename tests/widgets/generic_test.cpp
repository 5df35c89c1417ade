// Generic option dialogs: masks, shared words, radio groups, live apply and Cancel.
#include "widgets/generic.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "tests/widgets/widgettestsupport.h"

namespace {

// The tests build a dialog on local setting words, click its controls by id and read the words
// back after each click, since a click writes at once and not on OK. The chart member installs
// itself as the chart window and counts the redraws asked for. Each test gets a fresh fixture, so
// redraws starts at 0.
class GenericDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
  }
  Trecordingchart chart;
  const int& redraws = chart.invalidations;
};

TEST_F(GenericDialogs, MaskMinusOneSetsAndClearsTheWholeWord) {
  std::int32_t word = 0;
  TGenericDialog dialog(nullptr, 4101, "Pianeti", {Tsettingguard(&word)}, {"Mostra pianeti"}, true);
  dialog.setupdialog();
  // A word of 0 shows as unchecked. Checking then writes all bits of the mask, so the word becomes
  // -1 and not 1.
  EXPECT_EQ(dialog.checkstate(201), 0);
  dialog.click(201);
  EXPECT_EQ(word, -1);
  EXPECT_EQ(redraws, 1);
  dialog.click(201);
  EXPECT_EQ(word, 0);
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
}

TEST_F(GenericDialogs, GuardsSharingAWordChangeOnlyTheirBits) {
  std::int32_t overlays = 0b1010;  // bit 2 set, bit 8 set
  TGenericDialog dialog(nullptr, 4103, "Linee di riferimento",
                        {Tsettingguard(&overlays, 1), Tsettingguard(&overlays, 2), Tsettingguard(&overlays, 4)},
                        {"Scala", "Coordinate polari schermo", "Coordinate rettangolari schermo"}, true);
  dialog.setupdialog();
  EXPECT_EQ(dialog.checkstate(201), 0);
  EXPECT_EQ(dialog.checkstate(202), 1);
  EXPECT_EQ(dialog.checkstate(203), 0);
  // Checking ORs in bit 1 (1010 to 1011); unchecking 202 then clears bit 2 alone (1011 to 1001).
  dialog.click(201);
  EXPECT_EQ(overlays, 0b1011);
  dialog.click(202);
  EXPECT_EQ(overlays, 0b1001);  // bit 8 of no guard kept
}

TEST_F(GenericDialogs, CancelRestoresWhatTheClicksApplied) {
  std::int32_t planets = 1, names = 0;
  TGenericDialog dialog(nullptr, 4101, "Pianeti", {Tsettingguard(&planets), Tsettingguard(&names, 1)},
                        {"Mostra pianeti", "Nomi"}, true);
  planets = 1;
  dialog.setupdialog();
  dialog.click(201);
  dialog.click(202);
  EXPECT_EQ(planets, 0);  // the chart already showed the change
  EXPECT_EQ(names, 1);
  dialog.click(idcancel);
  EXPECT_EQ(dialog.result(), idcancel);
  // The saved word itself comes back: checking the box again through mask -1 would have left -1
  // here, not 1.
  EXPECT_EQ(planets, 1);
  EXPECT_EQ(names, 0);
}

TEST_F(GenericDialogs, ANullSettingIsIndeterminateAndIgnored) {
  std::int32_t word = 0;
  TGenericDialog dialog(nullptr, 4101, "Pianeti", {Tsettingguard(), Tsettingguard(&word, 4)}, {"?", "Bit 4"}, false);
  dialog.setupdialog();
  // State 2 is the indeterminate one, given to a guard without a word. Its click writes nothing,
  // while the neighbouring guard still works.
  EXPECT_EQ(dialog.checkstate(201), 2);
  dialog.click(201);
  dialog.click(202);
  EXPECT_EQ(word, 4);
  EXPECT_EQ(redraws, 0);  // redraw flag off
}

TEST_F(GenericDialogs, RadioGroupsAndChecksAreNumberedInTableOrder) {
  std::int32_t shown = 1, figures = 0, names = 2, mirror = 0;
  // Entries with a list of names become a group with radio buttons, the others check boxes. Each
  // kind counts on its own: the checks are 201 to 203, the group is 401, its radios 701 to 704.
  // The guard's last argument, 4, matches the number of names.
  TGenericDialog2 dialog(nullptr, 4102, "Costellazioni",
                         {Tsettingguard2(&shown), Tsettingguard2(&names, -1, 4), Tsettingguard2(&figures),
                          Tsettingguard2(&mirror, 1, 0)},
                         {{"Mostra costellazioni"},
                          {"Nomi", {"Nessuno", "Latini", "Sigle", "Italiani"}},
                          {"Figure"},
                          {"Scambia destra/sinistra"}},
                         true);
  dialog.setupdialog();
  EXPECT_NE(dialog.control<QGroupBox>(401), nullptr);
  for (int id = 701; id <= 704; ++id) ASSERT_NE(dialog.control<QRadioButton>(id), nullptr) << id;
  EXPECT_EQ(dialog.control<QRadioButton>(705), nullptr);
  EXPECT_EQ(dialog.text(202), "Figure");
  EXPECT_EQ(dialog.checkstate(201), 1);
  // The word holds the index of the chosen radio button: 2 selects 701 + 2 = 703, and clicking 704
  // writes 3.
  EXPECT_EQ(dialog.checkstate(703), 1);
  dialog.click(704);
  EXPECT_EQ(names, 3);
  dialog.click(203);
  EXPECT_EQ(mirror, 1);
  // OK does not apply again: a state set without a click is not written.
  dialog.setcheck(202, 1);
  dialog.click(idok);
  EXPECT_EQ(figures, 0);
  EXPECT_EQ(names, 3);
}

TEST_F(GenericDialogs, Dialog2CancelRestoresGroupsAndChecks) {
  std::int32_t mode = 1, mirror = 0;
  TGenericDialog2 dialog(nullptr, 4105, "Orientamento", {Tsettingguard2(&mirror, 1), Tsettingguard2(&mode, -1, 6)},
                         {{"Scambia destra/sinistra"},
                          {"Orientamento", {"Libero", "Orizzonte", "ICRS", "Eclittica", "Equatore", "Galattico"}}},
                         true);
  dialog.setupdialog();
  dialog.click(201);
  // Radio 706 is index 5, so mode goes from 1 to 5 until Cancel puts 1 back.
  dialog.click(706);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(mirror, 1);
  dialog.click(idcancel);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(mirror, 0);
}

}  // namespace
