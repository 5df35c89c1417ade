// "Imposta colori" (template 4038): the 48 colour items of the chart in a sorted list (501), the swatch of the
// selected item (601, a click chooses its colour), its option (201, shown only for the six items that have one),
// the set being edited, "Schermo" (701) or "Stampa" (702), and the colour-set files ("&Carica..." 602,
// "&Salva..." 603).
//
// The dialog always edits screencolours, the table the chart shows; while "Stampa" is chosen the two tables are
// exchanged (printcoloursshown), so the print set is edited and shown live. OK exchanges them back and writes
// the user's "dati\default.clr"; Cancel and the close button put both tables back exactly as they were.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/helpdialog.h"

class QCheckBox;
class QListWidget;
class QRadioButton;
class TColorButton;

// 1 while the colour dialog has exchanged the screen and print tables; 0 at every other time.
extern std::uint8_t printcoloursshown;

class TColorDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TColorDialog(QWidget* parent);
  // The item of the selected line (-1 when none).
  int selecteditem() const;
  // Selects the line of an item.
  void selectitem(int item);
  // Controls by name (tests): the list of items; the box of the selected item's option.
  QListWidget* itemlist() const { return list; }
  QCheckBox* optionbox() const { return option; }

 protected:
  void setupwindow() override;

 private:
  void showitem();
  void applycolourset();
  void unswap();
  void choose();
  void load();
  void save();
  void setchosen(QRadioButton* set);
  void optionchecked();
  void accepted();
  static void cancelled();

  QListWidget* list = nullptr;
  TColorButton* swatch = nullptr;
  QCheckBox* option = nullptr;
  QRadioButton* screenset = nullptr;
  QRadioButton* printset = nullptr;
};

int runcolourdialog(QWidget* parent);
// The file the dialog's OK writes: "dati\default.clr" in the per-user data folder (read first at start-up).
std::string usercolourfile();
