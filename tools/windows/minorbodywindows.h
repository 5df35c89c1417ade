// The windows of the asteroid and comet databases: the import's progress window, the list filter, the user
// column format, the element editors and the two database dialogs ("Asteroidi", "Comete") that use them all.
//
// Everything runs on the user-interface thread. The imports themselves (core/solarsystem/mpcimport.h,
// minorbodies.h) show and ask nothing: runimport gives them a monitor through which this window shows their
// progress, lets the user stop them and asks their question.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "widgets/helpdialog.h"
#include "tools/minorbodyforms.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class TEdit;
class TIncrementalListBox;

// ---- Progress of an import ----------------------------------------------------------------------------------
// The "Conversione" window (template 4047): a two-line text and "Interrompi". While it is shown it is
// application-modal, so input reaches only it while the import runs.
class TWDialog : public THelpDialog {
  Q_OBJECT

 public:
  // cancel: the byte the dialog sets to 1 when the user stops the import (set to 0 here); owned by the caller.
  TWDialog(QWidget* parent, std::uint8_t* cancel);
  void SetText(const std::string& text);  // Windows-1252
  // Lets the dialog handle what waits for it (the import's loop calls it between two steps).
  void PumpMessages();

 protected:
  void setupwindow() override;
  void command(int id) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::uint8_t* cancelbyte;
  QLabel* message = nullptr;
};

// Runs an import under the progress window owned by `owner`: every report shows the counts (UI 42330) and
// answers whether the user stopped; the 10000-body question (UI 42331) and the 20000 notice (UI 42351) are
// asked and shown owned by the window.
Tstatus runimport(QWidget* owner, const std::function<Tstatus(const Timportmonitor&)>& import);

// ---- List filter ("Filtro per lista oggetti", template 4048) -------------------------------------------------
// Edits minorbodyfilter. "Continua" (1) stores the bounds (clamped) and the chart's centre; "Annulla" (2) keeps
// the filter as it was, check boxes included.
class TBodyFilterDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TBodyFilterDialog(QWidget* parent);
  // The lower bound field of a test (filterperihelion...), for tests.
  TEdit* minimumfield(std::size_t test) const { return minimums[test]; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  void readchecks();
  void enablerow(std::size_t test, bool on);
  // The edit of the distance from the centre (the last row has no minimum).
  TEdit* centre() const { return maximums[filtercentredistance]; }

  // One row a test: its check box, its minimum and maximum edits.
  std::array<QCheckBox*, filtertestcount> checks{};
  std::array<TEdit*, filtertestcount> minimums{};
  std::array<TEdit*, filtertestcount> maximums{};
};

// ---- User column format ("Formato di file utente", template 4049) --------------------------------------------
// Edits columnformat (its kind set by the caller). "Continua" only with a complete layout; "Annulla" puts back the
// format as it was when the dialog opened.
class TCustomFormatDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TCustomFormatDialog(QWidget* parent);
  // The fields of a format, one row each.
  static constexpr std::size_t formatrowcount = 13;
  // The position and the length field of a format row (tests): 0 size, 1 eccentricity, 2 perihelion, 3
  // inclination, 4 node, 5 name, 6 number, 7 mean anomaly, 8 year, 9 month, 10 day, 11 H, 12 G.
  TEdit* positionfield(std::size_t row) const { return positions[row]; }
  TEdit* lengthfield(std::size_t row) const { return lengths[row]; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  void readbuttons();
  void refresh();
  void showformat();
  void readedits();
  bool validate();
  void load();
  void save();

  QRadioButton* degrees = nullptr;
  QRadioButton* radians = nullptr;
  QRadioButton* perihelionsize = nullptr;
  QRadioButton* semimajoraxis = nullptr;
  QCheckBox* meananomalyperihelion = nullptr;
  QRadioButton* julianday = nullptr;
  QRadioButton* decimalyear = nullptr;
  QRadioButton* calendardate = nullptr;
  // One row a field of the format: its label, position and length edits.
  std::array<QLabel*, formatrowcount> formatlabels{};
  std::array<TEdit*, formatrowcount> positions{};
  std::array<TEdit*, formatrowcount> lengths{};
  TEdit* headerlines = nullptr;
};

// ---- Element editors ("Parametri asteroide" 4059, "Parametri cometa" 4058) ------------------------------------
// Edit one record in place: OK stores the edited values, Annulla leaves the record untouched. The asteroid
// editor refuses an eccentricity of 1 or more (an open orbit belongs in the comet database).
class TMinorBodyEdit : public THelpDialog {
  Q_OBJECT

 public:
  TMinorBodyEdit(QWidget* parent, Tminorbody& body, bool comet);
  // The field of an element (elementname...), null for one the kind lacks (tests).
  TEdit* elementfield(Telementfield field) const { return edits[static_cast<std::size_t>(field)]; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  Tminorbody& record;
  bool comet;
  // The edit of each element field (null: the editor has no row for it).
  std::array<TEdit*, elementfieldcount> edits{};
};
class TAsteroidEdit : public TMinorBodyEdit {
 public:
  TAsteroidEdit(QWidget* parent, Tminorbody& body) : TMinorBodyEdit(parent, body, false) {}
};
class TCometEdit : public TMinorBodyEdit {
 public:
  TCometEdit(QWidget* parent, Tminorbody& body) : TMinorBodyEdit(parent, body, true) {}
};

// ---- Database dialogs ("Asteroidi" 4016, "Comete" 4023) ---------------------------------------------------------
// Result 1 after "Chiudi" (the display switches and shown flags stored, the table saved), 2 after Esc or the
// close box (the moves between the lists stay, the switches are not touched).
class TMinorBodyDialog : public THelpDialog {
  Q_OBJECT

 public:
  TMinorBodyDialog(QWidget* parent, bool comet);
  // Controls by name (tests): the lists of the bodies shown and of the whole table; the ASTORB import button,
  // null for comets.
  TIncrementalListBox* visiblelist() const { return visible; }
  TIncrementalListBox* fulllist() const { return full; }
  QPushButton* astorbbutton() const { return astorbformat; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  Tminorbodylist& table() const;
  void filllists();
  // The formats of the import buttons.
  enum class Timportformat { own, mpc, astorb, user };
  void importfile(Timportformat format);
  void filter();
  void addall();
  void addselected();
  void removeselected();
  void removeall();
  void addbody();
  void editbody();
  void deletebodies();
  void exporttable();
  void savetable() const;
  void showdate();

  bool comet;
  QCheckBox* showselected = nullptr;
  QCheckBox* deepskylimit = nullptr;
  QCheckBox* vistane = nullptr;  // comets only
  QCheckBox* labels = nullptr;
  TIncrementalListBox* visible = nullptr;
  TIncrementalListBox* full = nullptr;
  QPushButton* astorbformat = nullptr;  // asteroids only
  QLabel* dateline = nullptr;
};
class TAsteroidDialog : public TMinorBodyDialog {
 public:
  explicit TAsteroidDialog(QWidget* parent) : TMinorBodyDialog(parent, false) {}
};
class TCometDialog : public TMinorBodyDialog {
 public:
  explicit TCometDialog(QWidget* parent) : TMinorBodyDialog(parent, true) {}
};

// The commands "Asteroidi..." and "Comete...": the dialog, modal; its result.
int runasteroiddialog(QWidget* parent);
int runcometdialog(QWidget* parent);
