// The eclipse searches of the menu: the search dialogs (a range of years), the progress of the search and the
// result lists, from which the circumstances of one eclipse open (eclipses/windows/circumstancesdialogs.h).
//
//   command 2034 "Eclissi di Luna..."  runlunareclipsesearch   TEclipseDialog -> TEclipseDataDialog
//   command 2043 "Eclissi di Sole..."  runsolareclipsesearch   TSolarEclipseDialog -> TSolarEclipseDataDialog
//
// The shell's dispatcher calls them with its host (eclipses/windows/eclipsehost.h), which every dialog and window
// of the chain keeps.
//
// The whole chain runs inside the command: the search dialog's OK closes it, runs the search under the progress
// dialog and then shows the result list (or "Nessuna eclisse trovata"); the result list opens the circumstances
// dialogs. The years are those where the searches hold (eclipses/searchyears.h): the year fields refuse anything
// else, and the dialog says which years they take.
//
// User-interface thread only.
#pragma once

#include <QString>
#include <variant>

#include "eclipses/records.h"
#include "eclipses/windows/eclipsehost.h"
#include "widgets/helpdialog.h"
#include "widgets/validators.h"

class QListWidget;
class TEdit;
class QCheckBox;

// The menu commands: the search dialog of each kind, run modally with `parent` (the sky view) as its parent.
void runlunareclipsesearch(QWidget* parent, Teclipsehost& host);
void runsolareclipsesearch(QWidget* parent, Teclipsehost& host);

// ---- Year fields --------------------------------------------------------------------------------------------------

// An eclipse search year: while typing, a sign and up to five digits; the finished text a whole number within
// the searches' years. A refused text says "L'anno deve essere compreso tra -1400 e 3000".
class TEclipseYearValidator : public TInputValidator {
  Q_OBJECT

 public:
  bool isvalidinput(const std::string& text) const override;
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;
};

// ---- Search dialogs -------------------------------------------------------------------------------------------------

// "Calcola eclissi dal" (edit 101, spin 901) "al" (edit 102, spin 902), the years the searches take (static
// 801), and for the lunar search the check box 201 "Escludi eclissi di penombra". Both edits start at the
// chart's year (within the searches' years).
class TEclipseSearchDialog : public THelpDialog {
  Q_OBJECT

 public:
  // A click of a spin arrow: code 0 line up, 1 line down; firstspin for 901. Texts that are not numbers are left
  // as they are.
  void EvVScroll(int code, bool firstspin);
  // The box "Escludi eclissi di penombra", null for the solar search (tests).
  QCheckBox* excludepenumbralbox() const { return excludepenumbral; }

 protected:
  TEclipseSearchDialog(QWidget* parent, Teclipsehost& host, int resourceid, const QString& caption,
                       bool penumbraloption);
  void setupwindow() override;
  // OK: the dialog is closed; run the search and show its result.
  virtual void search(int first, int last, bool excludepenumbral) = 0;

  Teclipsehost& host_;

 private:
  TEdit* firstyear = nullptr;
  TEdit* lastyear = nullptr;
  QCheckBox* excludepenumbral = nullptr;  // lunar search only
};

class TEclipseDialog : public TEclipseSearchDialog {
  Q_OBJECT

 public:
  TEclipseDialog(QWidget* parent, Teclipsehost& host);

 protected:
  void search(int first, int last, bool excludepenumbral) override;
};

class TSolarEclipseDialog : public TEclipseSearchDialog {
  Q_OBJECT

 public:
  TSolarEclipseDialog(QWidget* parent, Teclipsehost& host);

 protected:
  void search(int first, int last, bool excludepenumbral) override;
};

// ---- Result lists ---------------------------------------------------------------------------------------------------

// "Eclissi nel periodo considerato": list 501, one line per eclipse in the list's order, the first selected;
// 601 "Mostra dati dell'eclisse" opens the circumstances of the selected one (nothing without a selection; a
// double click does nothing); 1 "Chiudi". The dialog owns its copy of the list: the circumstances dialogs keep
// what they compute in its records while it lives. One dialog for both kinds; TEclipseDataDialog (lunar) and
// TSolarEclipseDataDialog name it with its list.
class TEclipseListDialog : public THelpDialog {
  Q_OBJECT

 public:
  void CmShowData();
  // The list of eclipses (tests).
  QListWidget* eclipselist() const { return box; }

 protected:
  using Teclipses = std::variant<TMoonEclipselist, TSolarEclipselist>;
  TEclipseListDialog(QWidget* parent, Teclipsehost& host, int resourceid, const QString& caption, Teclipses list);
  void setupwindow() override;

  Teclipsehost& host_;
  Teclipses list_;

 private:
  QListWidget* box = nullptr;
};

class TEclipseDataDialog : public TEclipseListDialog {
  Q_OBJECT

 public:
  TEclipseDataDialog(QWidget* parent, Teclipsehost& host, TMoonEclipselist list);
  const TMoonEclipselist& list() const { return std::get<TMoonEclipselist>(list_); }
};

class TSolarEclipseDataDialog : public TEclipseListDialog {
  Q_OBJECT

 public:
  TSolarEclipseDataDialog(QWidget* parent, Teclipsehost& host, TSolarEclipselist list);
  const TSolarEclipselist& list() const { return std::get<TSolarEclipselist>(list_); }
};
