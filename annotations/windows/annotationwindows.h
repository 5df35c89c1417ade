// The windows of the annotations: the placement popup base (TInfoPopup), the text label dialog and its
// placement popup, the field-of-view frame popup, and the annotation chooser of the delete and move commands.
//
// TInfoPopup never takes the activation: it is a tool window that accepts no focus, is shown without being
// activated, and hands an activation straight back to the window that had it, so the keys that steer a
// placement (Enter, Esc, PageUp/PageDown) keep reaching the chart window as its commands.
//
// The placement popups end their placement once, whichever way they close: "Annulla" drops the annotation being
// placed, the hidden OK (Enter, a click on the chart) and the close box keep it. When the placement ends first
// (a key or a click on the chart, a situation loaded), the popup is closed after the frame that follows
// (closeendedplacementpopups).
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "widgets/helpdialog.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TInfoPopup : public THelpDialog {
  Q_OBJECT

 public:
  TInfoPopup(QWidget* parent, int resourceid);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// What a placement popup places: a field of view (its end: endfieldplacement) or a text label
// (endtextlabelplacement).
enum class Tplacement { field, textlabel };

// A placement popup: an instruction, "Annulla" (2), "Aiuto" (9) and a hidden OK (1). The placement's end runs
// once, with true to keep the annotation, false to drop it.
class TPlacementPopup : public TInfoPopup {
  Q_OBJECT

 public:
  TPlacementPopup(QWidget* parent, int resourceid, const QString& title, const QString& text,
                  Tplacement placement);
  // Closes the popup without ending the placement again (the placement ended elsewhere).
  void closequietly();

 protected:
  void command(int id) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(bool keep);
  Tplacement placement;
  bool ended = false;
};

// The popups of the current placements (null when none), for the sky view and tests.
TPlacementPopup* textlabelpopup();
TPlacementPopup* fieldpopup();
// Opens the frame popup for the frame being placed (after the field dialog's OK or the move command).
void openfieldpopup(QWidget* chart);
// Closes, without ending anything again, the popup of a label or a frame whose placement has ended elsewhere
// (the window calls it after every chart frame).
void closeendedplacementpopups();

// ---- Text labels --------------------------------------------------------------------------------------------------

// The text dialog (4035): the text (101), the mode (701 map, 702 horizon, 703 screen), the colour (601) and
// the font (602). Its OK adds the label at the chart's centre as the label being placed and opens the label
// popup.
class TTextlabelDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TTextlabelDialog(QWidget* parent);
  // The text (tests).
  QPlainTextEdit* textedit() const { return edit; }

 protected:
  void setupwindow() override;

 private:
  void showswatch();  // the colour of new labels on the "Colore..." button

  QPlainTextEdit* edit = nullptr;
  QRadioButton* skymode = nullptr;
  QRadioButton* horizonmode = nullptr;
  QRadioButton* screenmode = nullptr;
  QPushButton* colourbutton = nullptr;
};
// Runs the dialog modally over the chart window; its result (1 OK).
int runtextlabeldialog(QWidget* chart);

// ---- The annotation chooser ------------------------------------------------------------------------------------------

// The chooser (4056 "Cancella annotazione" or 4057 "Sposta campo di vista"): the annotations of the kinds in the
// mask, sorted by their texts, in list 501. The frame under the selection is highlighted on the chart while the
// dialog is open.
class TSelectAnnotationDialog : public THelpDialog {
  Q_OBJECT

 public:
  TSelectAnnotationDialog(QWidget* parent, int resourceid, std::uint32_t mask);
  // The list of annotations (tests).
  QListWidget* annotationlist() const { return list; }

 protected:
  void setupwindow() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::uint32_t selectedcode() const;
  void unhighlight();
  std::uint32_t mask;
  QListWidget* list = nullptr;
};

// The code of the entry selected when the chooser last closed with OK or "Annulla" (annotationnone when none).
extern std::uint32_t annotationchoice;

// "Cancella annotazione": the chooser of every kind; OK deletes the chosen annotation.
void deleteannotationcommand(QWidget* chart);
// "Muove campo di vista": the chooser of frames; OK takes the chosen frame up to be moved with the frame popup.
void movefieldcommand(QWidget* chart);
