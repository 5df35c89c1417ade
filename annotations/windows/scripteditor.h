// The script editor ("Creazione script"): the one modeless editor of the slide-show script in memory. It stands
// beside the chart, which always shows the state of the current slide just before the selected action; every
// button records one action at that place after asking for its parameters.
//
// Layout: 601 "Fissa nuova diapositiva", 613 "Sostituisci situazione iniziale", 608 "Cancella diapositiva"; the
// slide list 502 ("-- Inizio script --", "%3d- title" per slide, "-- Fine script --") with its in-place title
// edit 101; the separator 802 and the placement hint 801; the action buttons 602 text, 612 delete text, 603
// movie, 609 interpolation, 610 sound, 611 picture, 615 clip, 604 pause, 614 jump, 605 delete action; the action
// list 501 (the current slide's actions, then "[Fine diapositiva]"); "Annulla" (2, only while placing), OK (1)
// and "Aiuto" (9).
//
// Placing: a text callout needs two confirmations (the box, then the anchor of its reference line), a picture
// one; meanwhile the chart moves the callout with the mouse (annotations/callouts.h) and hands Enter (also a
// left click) and Esc on the chart to this editor's OK and Cancel. A clip (a video form of the shell's media
// layer) is placed the same way with one confirmation.
//
// The two lists have clipboards of their own (the Windows-style keys Ctrl+C/Ctrl+Insert, Ctrl+X/Shift+Delete on
// the actions, Ctrl+V/Shift+Insert): scriptstate.actionclipboard and scriptstate.clipboard (annotations/script.h).
//
// Everything runs on the user-interface thread.
#pragma once

#include <QListWidget>
#include <QLineEdit>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

#include "widgets/helpdialog.h"

class QFrame;
class QLabel;
class QPushButton;

class TDiaPopup;

// The slide list and the action list: typed characters do nothing (no type-ahead); Enter and the clipboard keys
// go to the editor.
class TDiaListBox : public QListWidget {
  Q_OBJECT

 public:
  TDiaListBox(TDiaPopup* editor, bool slides);
  void keyboardSearch(const QString&) override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TDiaPopup* editor;
  bool slides;
};

// The in-place title edit: Enter gives the focus back to the slide list; losing the focus commits the title.
class TReturnEdit : public QLineEdit {
  Q_OBJECT

 public:
  TReturnEdit(TDiaPopup* editor, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TDiaPopup* editor;
};

class TDiaPopup : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaPopup(QWidget* parent);
  ~TDiaPopup() override;

  // The lists (Part of every flow): refill the action list and the buttons' states; refill the slide list.
  void refreshactionlist();
  void refreshslidelist();
  // Edits the selected action (double click, Enter on the action list, OK with the focus on it).
  void editscriptaction();
  // OK and Cancel of the editor (also Enter/left click and Esc on the chart while something is placed).
  void cmok();
  void cmcancel();
  // Something is being placed (the placement layout is shown).
  bool placing() const { return placinglayout; }

  // The lists' clipboard keys and the title edit.
  void copyaction();
  void cutaction();
  void pasteaction();
  void copyslide();
  void pasteslide();
  void starttitleedit();
  void committitle();
  int titleslide() const { return editedslide; }
  // Gives the focus to the slide list (Enter in the title edit).
  void focusslides();

  // Controls by name (tests): the lists; the in-place title edit; the buttons "Fissa nuova diapositiva",
  // "Aggiungi testo" and "Cancella azione"; the other buttons, which record actions or change slides.
  QListWidget* slidelist() const { return slides; }
  QListWidget* actionlist() const { return actions; }
  TReturnEdit* titleedit() const { return title; }
  QPushButton* newslidebutton() const;
  QPushButton* addcalloutbutton() const;
  QPushButton* deleteactionbutton() const;
  std::vector<QPushButton*> recordingbuttons() const;

 protected:
  void setupwindow() override;
  void command(int id) override;

 private:
  friend class TDiaListBox;
  void actionselected();
  void slideselected();
  // The selected row of the action list is a line of the slide (not "[Fine diapositiva]").
  bool onslideaction();
  // The flows of the buttons; true when an action was recorded (or a placement started).
  bool flow(int id);
  bool calloutflow();
  bool delcalloutflow();
  bool movieflow();
  bool pauseflow();
  bool interpolationflow();
  bool soundflow();
  bool pictureflow();
  bool clipflow();
  void slideflows(int id);
  void jumpflow();
  void deleteactionflow();
  void placementlayout(bool on, const std::string& hint = std::string());
  void recordplacedcallout();
  void removeplacedcallout();
  void closeeditor(int result);
  void replay();
  void updatecaption();
  bool placinglayout = false;
  bool closed = false;
  int editedslide = -1;
  // A text or picture line being edited while its new box is placed: the line is replaced when the placement
  // is confirmed and kept when it is cancelled. Its place in the script (-1: none) and, for a text, the text
  // that a DELCALLOUT of its slide names.
  int editedline = -1;
  std::string editedstored;
  bool reselecting = false;
  bool committing = false;

  // The buttons that record actions or change slides, by id (their command).
  std::map<int, QPushButton*> buttons;
  QListWidget* slides = nullptr;
  QListWidget* actions = nullptr;
  TReturnEdit* title = nullptr;  // the slide title being edited, over its line
  QFrame* separator = nullptr;
  QLabel* hintlabel = nullptr;  // what to do while something is placed
  QPushButton* cancelbutton = nullptr;
  QPushButton* helpbutton = nullptr;
};

// The editor in use (null before the first opening; the shell deletes an earlier one when it opens a new one).
extern QPointer<TDiaPopup> diapopup;
// Deletes the editor in use and opens a new one modeless under `parent` (the sky view).
TDiaPopup* openscripteditor(QWidget* parent);
// Deletes the editor in use (the program's end, tests).
void deletescripteditor();
// While a callout is placed, 1303 (Enter, also a left click on the chart) and 1304 (Esc) go to the editor's OK
// and Cancel and 0 comes back (consumed); any other command, and every command when nothing is placed, comes
// back unchanged.
int calloutplacekey(int command);
