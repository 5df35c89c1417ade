// The small dialogs of the script editor: the callout text dialog ("Inserimento testo") and the callout
// deletion dialog ("Cancella testo"), the pause dialog ("Pausa script") and the movie dialog ("Animazione
// script"). Each keeps its values in the globals below between uses: it opens with the values last confirmed,
// and the editor loads an edited action's values into the same globals first.
//
// Everything runs on the user-interface thread.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "annotations/script.h"
#include "widgets/helpdialog.h"

#include <QPushButton>

class QCheckBox;
class QFont;
class QFontDialog;
class QLabel;
class QListWidget;
class QRadioButton;
class TEdit;
class TSpinArrows;
class QPlainTextEdit;

// ---- Values kept between uses ------------------------------------------------------------------------------------

// The callout dialog's choices: colours 0x00RRGGBB, the two switches, the font record OK confirmed and the
// text. The font the dialog shows and chooses is the text labels' font (annotationfont, annotations/
// textlabels.h): a font chosen in either dialog becomes the other's too; the first opening of either makes it
// (here: the all-zero record, the system default font). Colours and font chosen in the dialog stay even when
// it is cancelled, so they become the next callout's.
struct Tcalloutdefaults {
  std::uint32_t textcolour = 0x000000;
  std::uint32_t backgroundcolour = 0xFFFFFF;
  std::uint32_t bordercolour = 0x00FF00;
  bool backgroundswitch = true;
  bool borderswitch = true;
  Tlogfont font;             // the font record OK confirmed (what the callout is made with)
  std::string text;          // the text confirmed by OK (Windows-1252, real line breaks)
  std::string initialtext;   // put into the dialog when it opens (the editor sets it to edit a CALLOUT line)
  void reset() { *this = Tcalloutdefaults{}; }
};
extern Tcalloutdefaults calloutdefaults;

// The pause dialog: 1 wait for a key, 0 a timed pause of interpolationchoice.durationtext (the text the
// interpolation dialog shares).
extern int pausewaitkey;

// The movie dialog's values; "Cancella i testi presenti" is interpolationchoice.deletecallouts, shared with
// the interpolation dialog.
struct Tmoviedefaults {
  int mode = 1;           // 0 "Passo fisso" (STEP), 1 "Moviola" (CONT)
  bool realtime = false;  // "Usa ora interna del computer": REALTIME, else SIMTIME
  bool cycle = false;     // "Cicla animazione": CYCLE, else SINGLE
  std::string steptext = "1 s";
  std::string waittext = "1 s";
  std::string durationtext = "15 s";
  void reset() { *this = Tmoviedefaults{}; }
};
extern Tmoviedefaults moviedefaults;

// Puts every value above (and the interpolation dialog's) back to the start-up state (tests).
void resetscriptdialogvalues();

// The colour buttons of the callout dialog: a push button with a swatch of its colour (0xRRGGBB) beside its text.
class TCalloutColourButton : public QPushButton {
  Q_OBJECT

 public:
  TCalloutColourButton(const QString& text, QWidget* parent);
  std::uint32_t colour() const { return colour_; }
  void setcolour(std::uint32_t rgb);

 private:
  std::uint32_t colour_ = 0;
};

// A font record as a Qt font and back: height (negative: character height, positive: cell height, 0 the
// default size) in pixels, weight, italic byte and the face name (32 bytes from byte 28, Windows-1252).
QFont logfonttoqfont(const Tlogfont& font);
Tlogfont qfonttologfont(const QFont& font);

// ---- The font chooser -------------------------------------------------------------------------------------------
// "Carattere": the face, style and size (101, Qt's font chooser in the dialog) and the text colour (601
// "Colore...", the callout dialog's colour chooser).
class TCalloutFontDialog : public THelpDialog {
  Q_OBJECT

 public:
  TCalloutFontDialog(QWidget* parent, const Tlogfont& font, std::uint32_t rgb);
  Tlogfont font() const;
  std::uint32_t colour() const;
  // The font chooser (tests).
  QFontDialog* fontchooser() const { return fonts; }

 private:
  void choosecolour();

  QFontDialog* fonts = nullptr;
  TCalloutColourButton* colourbutton = nullptr;
};

// ---- The callout text dialog -----------------------------------------------------------------------------------
// 101 the text (multi-line; Enter makes a new line, Tab leaves it), 601 "Colore carattere...", 602 "Colore
// sfondo...", 603 "Colore bordo...", 604 "Carattere...", 201 "Sfondo", 202 "Bordo". OK copies the text and the
// font into calloutdefaults; OK and Cancel both store the two check boxes.
class TDiaCalloutDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaCalloutDialog(QWidget* parent);
  QPlainTextEdit* textedit() const { return edit; }
  // The colour of the colour button with that id (tests).
  std::uint32_t buttoncolour(int id) const;

 protected:
  void setupwindow() override;

 private:
  // Asks for the colour of a colour button, starting from target; a choice goes to target and the button.
  void choosecolourof(TCalloutColourButton* button, std::uint32_t& target);
  void choosefont();
  void storeswitches();
  QPlainTextEdit* edit = nullptr;
  TCalloutColourButton* textcolour = nullptr;
  TCalloutColourButton* backgroundcolour = nullptr;
  TCalloutColourButton* bordercolour = nullptr;
  QCheckBox* backgroundswitch = nullptr;
  QCheckBox* borderswitch = nullptr;
};

// ---- The callout deletion dialog -------------------------------------------------------------------------------
// 801 "Scegli quale testo cancellare", sorted list 501 of the callouts on screen (line breaks shown as spaces;
// each item holds its callout's index). With no callout on screen it closes by itself with Cancel. After OK
// result() is the chosen callout's index, or -1.
class TDiaDelCalloutDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaDelCalloutDialog(QWidget* parent);
  int result() const { return chosen; }
  int Execute();
  // The list of callouts (tests).
  QListWidget* calloutlist() const { return list; }

 protected:
  void setupwindow() override;

 private:
  int chosen = -1;
  QListWidget* list = nullptr;
};

// ---- The pause dialog ---------------------------------------------------------------------------------------------
// 201 "Attendi tasto", 801 "Pausa per", 101 the duration with its spin arrows 901 (non-negative steps); the edit
// and arrows are greyed while 201 is checked.
class TDiaPauseDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaPauseDialog(QWidget* parent);
  // The duration field (tests).
  TEdit* durationfield() const { return duration; }
  // The spin arrows: code 0 a line up, 1 a line down.
  void spin(int code);

 protected:
  void setupwindow() override;

 private:
  void follow();

  QCheckBox* waitkey = nullptr;
  TEdit* duration = nullptr;
  TSpinArrows* arrows = nullptr;
};

// ---- The movie dialog ----------------------------------------------------------------------------------------------
// 701 "Passo fisso", 702 "Moviola"; 801/802 the step sentence with edit 101 and arrows 901; 201 "Usa ora interna
// del computer" (greys 101 and 901); 803, edit 102 and arrows 902, 804 the wait (shown in "Passo fisso" only);
// 805 and edit 103 with arrows 903 the duration; 202 "Cancella i testi presenti"; 203 "Cicla animazione"
// (hidden). The arrows step through the signed list of time spans.
class TDiaAnimationDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TDiaAnimationDialog(QWidget* parent);
  // The step and the wait fields (tests).
  TEdit* stepfield() const { return steptext; }
  TEdit* waitfield() const { return waittext; }
  // The spin arrows of edit 101, 102 or 103 (by its id): code 0 a line up, 1 a line down.
  void spin(int edit, int code);

 protected:
  void setupwindow() override;

 private:
  // The spin arrows of the step, wait or duration edit.
  void spinedit(TEdit* edit, int code);
  void showmode();
  void followclock();

  QRadioButton* stepmode = nullptr;
  QRadioButton* moviemode = nullptr;
  QLabel* stepsentence = nullptr;
  TEdit* steptext = nullptr;
  TSpinArrows* steparrows = nullptr;
  QCheckBox* realtime = nullptr;
  QLabel* waitsentence = nullptr;
  TEdit* waittext = nullptr;
  TSpinArrows* waitarrows = nullptr;
  QLabel* waitafter = nullptr;
  TEdit* durationtext = nullptr;
  QCheckBox* deletecallouts = nullptr;
  QCheckBox* cycle = nullptr;
};
