// The guide-star search's windows: the options dialog TGuideStar (template 4027, "Cerca stella di guida") and
// the modeless list of the stars found, TGuideStarList (template 4028, "Stelle trovate"), from which the user
// centres the chart on one star after another. Each list owns the results it shows, so that a second search
// with the first list still open leaves the first list as it was.
#pragma once

#include <array>
#include <vector>

#include "widgets/helpdialog.h"
#include "telescope/guidestars.h"

class QListWidget;
class QRadioButton;
class TEdit;

class TGuideStar : public THelpDialog {
  Q_OBJECT

 public:
  explicit TGuideStar(QWidget* parent);
  // A spin control (by its id, 901..904) moved one line up (code 0) or down (1).
  void EvVScroll(int id, int code);
  // The options, one row each: magnitude limit, minimum magnitude, maximum and minimum distance.
  static constexpr std::size_t optioncount = 4;
  // The field of option k, in that order (tests).
  TEdit* optionfield(std::size_t k) const { return edits[k]; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  // The spin arrows of a row moved.
  void spinrow(std::size_t row, int code);

  std::array<TEdit*, optioncount> edits{};
  QRadioButton* bymagnitude = nullptr;
  QRadioButton* bydistance = nullptr;
};

class TGuideStarList : public THelpDialog {
  Q_OBJECT

 public:
  TGuideStarList(QWidget* parent, std::vector<Tguidestar> stars);
  const std::vector<Tguidestar>& stars() const { return stars_; }
  // The list of stars (tests).
  QListWidget* starlist() const { return list; }
  // Centres the chart on the selected star (nothing without a selection).
  void point();

 protected:
  void setupwindow() override;

 private:
  std::vector<Tguidestar> stars_;
  QListWidget* list = nullptr;
};

// Menu command 2060: the options, the search, and the list (or the notice that nothing was found). The list
// shown, or null.
TGuideStarList* findguidestars(QWidget* parent);
