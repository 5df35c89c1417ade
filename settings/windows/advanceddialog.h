// "Configurazione avanzata" (TAdvancedConfig, template 4064): the settings kept as preferences rather than as
// display settings, on five pages of a tab bar (110) whose switch only shows and hides the controls:
//   0 "Stelle": contrast 105 and offset 106 of the star brightness ("Default" 601), maximum stars 101;
//   1 "Calendario": date format 704-706, start of the Gregorian calendar 102-104, always Gregorian 201;
//   2 "Mappa": chart fonts 707-712, symbols 713 "Trasparenti" / 714 "Sovrapposti", thickness 107, detached
//     constellation lines 202;
//   3 "Telescopio": 203-206;
//   4 "USNO": catalogue version 701-703, folder 108 with "Sfoglia..." 602.
// Spins 901-907 step their fields within the fields' limits. OK writes the settings (the maximum of stars held
// within 1000..10,000,000, the thickness within 1..4 and 1 for transparent symbols) and refuses a start of the
// Gregorian calendar that is no date. Annulla writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/helpdialog.h"

class QCheckBox;
class QRadioButton;
class QTabBar;
class TEdit;
class TSpinArrows;

// The program's preferences the dialog edits that live with the window (the shell copies them in and out).
struct Tadvancedpreferences {
  std::int32_t maxstars = 50000;
  std::int32_t usnoversion = 2;  // 1 USNO-A1.0, 2 USNO-A2.0, 0 the single-disc editions
  std::string usnofolder;        // UTF-8
  std::uint8_t closeinfo = 0;    // close the object windows after a telescope goto
};

// Kept for the run: the page shown last (the telescope options without a stored preference live with the
// telescope control: telescopeoptions).
struct Tadvancedconfigstate {
  int advancedconfigtab = 0;
  void reset() { *this = Tadvancedconfigstate{}; }
};
extern Tadvancedconfigstate advancedconfigstate;

// The days of a month of the Gregorian calendar; 0 for a month outside 1..12.
int gregoriandaysinmonth(int year, int month);

class TAdvancedConfig : public THelpDialog {
  Q_OBJECT

 public:
  TAdvancedConfig(QWidget* parent, Tadvancedpreferences& preferences);
  // Shows a page (as a click on its tab).
  void showpage(int page);
  int page() const;
  // One step of a spin (901-907): +1 the up arrow, -1 the down arrow.
  void spin(int spinid, int direction);
  // The working copy of the USNO folder.
  const std::string& folder() const { return workingfolder; }
  // Controls by name (tests).
  QTabBar* tabbar() const { return tabs; }
  TEdit* maxstarsfield() const { return maxstars; }
  TEdit* thicknessedit() const { return thickness; }
  TEdit* folderfield() const { return folderedit; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  // Enables or disables a field with its spin.
  void enablefield(TEdit* edit, bool on);
  void defaultbrightness();
  void datefields();
  void thicknessfield();
  void browse();
  void folderedited();
  void apply();

  Tadvancedpreferences& prefs;
  std::string workingfolder;
  QTabBar* tabs = nullptr;
  // The controls of each page, shown and hidden together.
  std::vector<QWidget*> pages[5];
  // Page "Stelle".
  TEdit* contrast = nullptr;
  TEdit* offset = nullptr;
  TEdit* maxstars = nullptr;
  // Page "Calendario": the date formats year-month-day, day-month-year, month-day-year.
  QRadioButton* dateformats[3] = {};
  TEdit* reformyear = nullptr;
  TEdit* reformmonth = nullptr;
  TEdit* reformday = nullptr;
  QCheckBox* alwaysgregorian = nullptr;
  // Page "Mappa": the font sizes from "Piccoli" (font_size -1) to "Enormi" (4).
  QRadioButton* fontsizes[6] = {};
  QRadioButton* transparentsymbols = nullptr;
  QRadioButton* overlappingsymbols = nullptr;
  TEdit* thickness = nullptr;
  QCheckBox* detachlines = nullptr;
  // Page "Telescopio".
  QCheckBox* settimeonconnect = nullptr;
  QCheckBox* keepcentred = nullptr;
  QCheckBox* closeaftergoto = nullptr;
  QCheckBox* closeaftersync = nullptr;
  // Page "USNO": the versions USNO-A1.0, USNO-A2.0, the single-disc editions.
  QRadioButton* usnoversions[3] = {};
  TEdit* folderedit = nullptr;
  // The spins and their fields.
  struct Tspin {
    int id;
    TSpinArrows* arrows;
    TEdit* edit;
    bool decimal;
    double step, low, high;
  };
  std::vector<Tspin> spins;
};

int runadvancedconfig(QWidget* parent, Tadvancedpreferences& preferences);
