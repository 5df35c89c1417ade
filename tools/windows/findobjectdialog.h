// The find-object dialog "Punta oggetto", TSearchObjectDialog: the user picks a sky object by kind, from a list
// or by typing a catalogue designation, and OK (or a double click on a list item) centres the chart on it. The
// dialog warns when the object is not drawn with the present settings ("non visibile") or lies below the
// horizon ("sotto l'orizzonte"), then closes; it stays open only when a list mode has no selection or the
// Flamsteed number is refused.
//
// Thirteen radio buttons 701..713 choose the mode (0..12): 0 star by proper name (list 503), 1 Bayer letter
// (lists 501 letters and 502 constellations), 2 Flamsteed number (edit 102, list 502), 3 star catalogue number
// (buttons 601..609 insert a prefix into edit 101; static 801 the hint), 4 constellation by Italian name (503),
// 5 body (503), 6 asteroid (504), 7 comet (504), 8 deep-sky object by proper name (503), 9 Messier object (503),
// 10 deep-sky catalogue number (as 3), 11 artificial satellite (503), 12 constellation by Latin name (503).
#pragma once

#include <array>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "widgets/helpdialog.h"
#include "widgets/typeahead.h"
#include "sky/catalogs.h"

class TSearchObjectDialog : public THelpDialog {
 public:
  explicit TSearchObjectDialog(QWidget* parent);

  static constexpr int modecount = 13;   // the search modes, one radio button each
  static constexpr int prefixcount = 9;  // the catalogue prefix buttons of the number modes

  int mode() const { return mode_; }
  // What the last OK found (object empty when nothing was found or centred).
  const Tfound& found() const { return found_; }
  // Switches to a mode as a click on its radio button does.
  void choosemode(int mode);
  // Controls by name (tests).
  QLabel* hintlabel() const { return hint; }
  TEdit* designationfield() const { return designation; }
  TEdit* flamsteedfield() const { return flamsteed; }
  TIncrementalListBox* letterslist() const { return letters; }
  TIncrementalListBox* constellationslist() const { return constellations; }
  TIncrementalListBox* nameslist() const { return names; }
  TIncrementalListBox* minorbodieslist() const { return minorbodies; }
  QPushButton* prefixbutton(int k) const { return prefixes[static_cast<std::size_t>(k)]; }

 protected:
  void setupwindow() override;
  void command(int id) override;

 private:
  void refreshmode();
  // The search of the current mode: true when the dialog may close.
  bool search();
  bool centre(const Tfound& found);
  void notfound(bool deepsky);
  void insertprefix(const QPushButton* button);
  // The list a mode chooses from (null for the modes that take typed text).
  TIncrementalListBox* listofmode(int mode) const;

  int mode_ = -1;
  Tfound found_;
  std::array<QRadioButton*, modecount> modes{};
  std::array<QPushButton*, prefixcount> prefixes{};
  QLabel* hint = nullptr;                         // the hint of the number modes
  TEdit* designation = nullptr;                   // the catalogue number typed
  TEdit* flamsteed = nullptr;                     // the Flamsteed number
  TIncrementalListBox* letters = nullptr;         // the Bayer letters
  TIncrementalListBox* constellations = nullptr;  // the constellations (Bayer and Flamsteed modes)
  TIncrementalListBox* names = nullptr;           // the names of the other list modes
  TIncrementalListBox* minorbodies = nullptr;     // the asteroids or the comets
};

// Runs the dialog modally over `parent`; returns its result (1 OK, 2 Cancel).
int runfindobject(QWidget* parent);
