// The windows of the asteroid and comet databases (see tools/windows/minorbodywindows.h).
#include "tools/windows/minorbodywindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/timescales.h"
#include "core/base/angletext.h"
#include "core/base/filenotices.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/columns.h"
#include "core/solarsystem/mpcimport.h"
#include "widgets/progress.h"
#include "widgets/typeahead.h"
#include "widgets/validators.h"
#include "widgets/uitext.h"
#include "sky/designations.h"
#include "widgets/windowservices.h"


namespace {

// The controls' ids (their names for tests and help pages).
enum : int {
  // Progress window.
  idmessage = 801,
  // List filter: one check box and one or two edits a row (kFilterRows).
  // User column format.
  idmeananomalyperihelion = 201,
  iddegrees = 701,
  idradians = 702,
  idperihelionsize = 703,
  idsemimajoraxis = 704,
  idjulianday = 705,
  iddecimalyear = 706,
  idcalendardate = 707,
  idunitsgroup = 401,
  idsizegroup = 402,
  idepochgroup = 403,
  idheaderlines = 129,
  idformatexplanation = 130,
  idheaderlabel = 815,
  idloadformat = 601,
  idsaveformat = 602,
  // Database dialogs.
  idshowselected = 201,
  iddeepskylimit = 202,
  idthirdcheck = 203,  // comets: "Comete Vistane"; asteroids: "Mostra simboli e nomi"
  idcometlabels = 204,
  idvisiblelist = 501,
  idfulllist = 502,
  idimportmpc = 601,
  idaddall = 602,
  idaddselected = 603,
  idremoveselected = 604,
  idremoveall = 605,
  idimportuser = 606,
  idimportastorb = 607,
  idfilter = 608,
  idimportown = 609,
  idaddbody = 610,
  ideditbody = 611,
  iddeletebodies = 612,
  idexporttable = 613,
  idimportlabel = 102,
  ideditlabel = 103,
  iddateline = 801,
};


void notify(QWidget* owner, Tuitext text, Tuitext caption = Tuitext{}) {
  windowservices.notice(owner, uistring(text), caption.index ? uistring(caption) : std::string("Messaggio"));
}

bool chooser(QWidget* owner, bool save, Tuitext title, Tuitext filters, const char* extension, std::string& path) {
  return windowservices.choosesavefolderfile(owner, save, uistring(title), uistring(filters), extension, path);
}

int integer(const QString& text) {
  const std::string t = text.toStdString();
  return static_cast<int>(std::clamp<long>(std::strtol(t.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- Progress window ------------------------------------------------------------------------------------------
TWDialog::TWDialog(QWidget* parent, std::uint8_t* cancel) : THelpDialog(parent, 4047), cancelbyte(cancel) {
  *cancelbyte = 0;
  setWindowTitle(QStringLiteral("Conversione"));
  message = addstatic(idmessage, QStringLiteral("Conversione del database in corso..."));
  message->setAlignment(Qt::AlignCenter);
  message->setMinimumSize(300, 44);
  row();
  stretch();
  addbutton(idcancel, QStringLiteral("Interrompi"));
  stretch();
  end();
  setWindowModality(Qt::ApplicationModal);
}

void TWDialog::setupwindow() {}

void TWDialog::SetText(const std::string& text) { message->setText(fromcp1252(text)); }

// The import's dialog answers (its "Interrompi"); the rest of the program waits until the import has returned.
void TWDialog::PumpMessages() { pumpdialogevents(this); }

void TWDialog::command(int id) {
  if (id != idcancel) {
    THelpDialog::command(id);
    return;
  }
  // "Interrompi" and Esc ask first.
  if (!windowservices.askyes(this, uistring(ui::mb_stopquestion), uistring(ui::mb_stopcaption)))
    return;
  *cancelbyte = 1;
  THelpDialog::command(idcancel);
}

void TWDialog::closeEvent(QCloseEvent* event) {
  // The close box stops the import without a question.
  *cancelbyte = 1;
  event->accept();
  closedialog(idcancel);
}

Tstatus runimport(QWidget* owner, const std::function<Tstatus(const Timportmonitor&)>& import) {
  std::uint8_t cancel = 0;
  QPointer<TWDialog> dialog = new TWDialog(owner, &cancel);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->Create();
  dialog->PumpMessages();
  // The window's side of the import: the progress in the window, the question and the notice of the limit
  // owned by it (by the owner once it is gone).
  struct Twindowmonitor : Timportmonitor {
    QWidget* owner;
    QPointer<TWDialog>& dialog;
    const std::uint8_t& cancel;
    Twindowmonitor(QWidget* o, QPointer<TWDialog>& d, const std::uint8_t& c) : owner(o), dialog(d), cancel(c) {}
    QWidget* asker() const { return dialog ? static_cast<QWidget*>(dialog.data()) : owner; }
    bool progress(long long read, long long kept) const override {
      if (cancel == 0 && dialog) {
        dialog->SetText(importprogresstext(read, kept));
        dialog->PumpMessages();
      }
      return cancel == 0;
    }
    bool manybodies() const override {
      return windowservices.askyes(asker(), uistring(ui::importwarning), uistring(ui::importwarningcaption));
    }
    void limitreached() const override {
      windowservices.notice(asker(), uistring(ui::importlimit), uistring(ui::importlimitcaption));
    }
  };
  const Twindowmonitor monitor(owner, dialog, cancel);
  const Tstatus status = import(monitor);
  delete dialog.data();
  return status;
}

// ---- List filter ------------------------------------------------------------------------------------------------
namespace {

// A row's controls: its check box, its minimum edit (idnone: the row has none) and its maximum edit.
struct Tfilterrow {
  int check;
  int minimum;
  int maximum;
  const char* text;
  const char* range;
};
// The filter rows' controls: a check box, a minimum edit (not in the last row) and a maximum edit.
enum : int {
  idfilterperihelion = 201, idfilterperihelionmin = 101, idfilterperihelionmax = 102,
  idfilteraxis = 202, idfilteraxismin = 103, idfilteraxismax = 104,
  idfiltereccentricity = 203, idfiltereccentricitymin = 105, idfiltereccentricitymax = 106,
  idfilterabsolutemag = 204, idfilterabsolutemagmin = 107, idfilterabsolutemagmax = 108,
  idfilterobserverdistance = 205, idfilterobserverdistancemin = 109, idfilterobserverdistancemax = 110,
  idfiltersundistance = 206, idfiltersundistancemin = 111, idfiltersundistancemax = 112,
  idfilterapparentmag = 207, idfilterapparentmagmin = 113, idfilterapparentmagmax = 114,
  idfilterrightascension = 208, idfilterrightascensionmin = 115, idfilterrightascensionmax = 116,
  idfilterdeclination = 209, idfilterdeclinationmin = 117, idfilterdeclinationmax = 118,
  idfiltercentredistance = 210, idfiltercentredistancemax = 120,
};
constexpr Tfilterrow kFilterRows[filtertestcount] = {
    {idfilterperihelion, idfilterperihelionmin, idfilterperihelionmax, "distanza perieliaca (UA)", "[0,INF]"},
    {idfilteraxis, idfilteraxismin, idfilteraxismax, "semiasse maggiore (UA)", "[0,INF]"},
    {idfiltereccentricity, idfiltereccentricitymin, idfiltereccentricitymax, "eccentricit\xe0", "[0,INF]"},
    {idfilterabsolutemag, idfilterabsolutemagmin, idfilterabsolutemagmax, "magnitudine assoluta", "[-INF,INF]"},
    {idfilterobserverdistance, idfilterobserverdistancemin, idfilterobserverdistancemax, "distanza dall'osservatore (UA)", "[0,INF]"},
    {idfiltersundistance, idfiltersundistancemin, idfiltersundistancemax, "distanza dal Sole (UA)", "[0,INF]"},
    {idfilterapparentmag, idfilterapparentmagmin, idfilterapparentmagmax, "magnitudine apparente", "[-INF,INF]"},
    {idfilterrightascension, idfilterrightascensionmin, idfilterrightascensionmax, "ascensione retta  (ore)", "[0,24]"},
    {idfilterdeclination, idfilterdeclinationmin, idfilterdeclinationmax, "declinazione  (gradi)", "[-90,90]"},
    {idfiltercentredistance, idnone, idfiltercentredistancemax, "distanza dal centro video (gradi)", "[0,180]"},
};

}  // namespace

TBodyFilterDialog::TBodyFilterDialog(QWidget* parent) : THelpDialog(parent, 4048) {
  setWindowTitle(QStringLiteral("Filtro per lista oggetti"));
  row();
  addstatic(idnone, QString());
  stretch();
  addstatic(idnone, QStringLiteral("Min"));
  addstatic(idnone, QStringLiteral("Max"));
  addstatic(idnone, QString());
  end();
  for (int test = 0; test < filtertestcount; ++test) {
    const Tfilterrow& r = kFilterRows[test];
    const auto i = static_cast<std::size_t>(test);
    row();
    checks[i] = addcheck(r.check, fromcp1252(r.text));
    stretch();
    if (r.minimum != 0) {
      minimums[i] = addedit(r.minimum);
      minimums[i]->setFixedWidth(110);
    } else {
      addstatic(idnone, QString())->setFixedWidth(110);
    }
    maximums[i] = addedit(r.maximum);
    maximums[i]->setFixedWidth(110);
    addstatic(idnone, QString::fromLatin1(r.range))->setMinimumWidth(70);
    end();
  }
  row();
  stretch();
  addbutton(idok, QStringLiteral("Continua"))->setDefault(true);
  addbutton(idcancel, QStringLiteral("Annulla"));
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  // Annulla and the close box leave the filter as it was, check boxes included.
  live.keep(minorbodyfilter);
  for (QCheckBox* check : checks) oncommand(check, [this] { readchecks(); });
}

void TBodyFilterDialog::enablerow(std::size_t test, bool on) {
  if (minimums[test] != nullptr) minimums[test]->setEnabled(on);
  maximums[test]->setEnabled(on);
}

void TBodyFilterDialog::readchecks() {
  minorbodyfilter.on = 0;
  for (int test = 0; test < filtertestcount; ++test) {
    const auto i = static_cast<std::size_t>(test);
    const bool on = checks[i]->isChecked();
    minorbodyfilter.enabled[test] = on ? 1 : 0;
    if (on) minorbodyfilter.on = 1;
    enablerow(i, on);
  }
}

void TBodyFilterDialog::setupwindow() {
  for (int test = 0; test < filtertestcount; ++test)
    checks[static_cast<std::size_t>(test)]->setChecked(minorbodyfilter.enabled[test] != 0);
  const Tfilterbounds bounds = filterdisplaybounds(minorbodyfilter);
  for (int test = 0; test < filtercentredistance; ++test) {
    const auto i = static_cast<std::size_t>(test);
    minimums[i]->setText(fromcp1252(formatlongdouble(bounds.minimum[i])));
    maximums[i]->setText(fromcp1252(formatlongdouble(bounds.maximum[i])));
  }
  centre()->setText(fromcp1252(formatlongdouble(bounds.centredegrees)));
  for (int test = 0; test < filtertestcount; ++test)
    enablerow(static_cast<std::size_t>(test), minorbodyfilter.enabled[test] != 0);
}

bool TBodyFilterDialog::canclose() {
  readchecks();
  const auto number = [](const TEdit* edit) {
    return static_cast<double>(parsenumberinf(tocp1252(edit->text().left(255)).c_str()));
  };
  Tfilterbounds bounds;
  for (int test = 0; test < filtercentredistance; ++test) {
    const auto i = static_cast<std::size_t>(test);
    bounds.minimum[i] = number(minimums[i]);
    bounds.maximum[i] = number(maximums[i]);
  }
  bounds.centredegrees = number(centre());
  storefilterbounds(bounds, minorbodyfilter);
  T3dvector centre(viewdirection.x, viewdirection.y, viewdirection.z);
  if (centre * centre > 0) centre.Normalize();
  minorbodyfilter.centre = centre;
  live.forget();
  return true;
}

// ---- User column format -----------------------------------------------------------------------------------------
namespace {

// The position and length edits of the format's fields, in the dialog's rows.
struct Tformatrow {
  int label;
  const char* text;
  int position;
  int length;
  Tcolumnfield Tcolumnformat::*field;
  int element;   // index into elements, or -1 for `field`
};
// The format rows' controls: a label, the position edit and the length edit.
enum : int {
  idformatsizelabel = 802, idformatsizeposition = 103, idformatsizelength = 104,
  idformateccentricitylabel = 803, idformateccentricityposition = 105, idformateccentricitylength = 106,
  idformatperihelionlabel = 804, idformatperihelionposition = 107, idformatperihelionlength = 108,
  idformatinclinationlabel = 805, idformatinclinationposition = 109, idformatinclinationlength = 110,
  idformatnodelabel = 806, idformatnodeposition = 111, idformatnodelength = 112,
  idformatnamelabel = 807, idformatnameposition = 113, idformatnamelength = 114,
  idformatnumberlabel = 808, idformatnumberposition = 115, idformatnumberlength = 116,
  idformatmeananomalylabel = 809, idformatmeananomalyposition = 117, idformatmeananomalylength = 118,
  idformatyearlabel = 810, idformatyearposition = 119, idformatyearlength = 120,
  idformatmonthlabel = 811, idformatmonthposition = 121, idformatmonthlength = 122,
  idformatdaylabel = 812, idformatdayposition = 123, idformatdaylength = 124,
  idformatmagnitudelabel = 813, idformatmagnitudeposition = 125, idformatmagnitudelength = 126,
  idformatslopelabel = 814, idformatslopeposition = 127, idformatslopelength = 128,
};
constexpr Tformatrow kFormatRows[TCustomFormatDialog::formatrowcount] = {
    {idformatsizelabel, "distanza perieliaca", idformatsizeposition, idformatsizelength, nullptr, columnorbitsize},
    {idformateccentricitylabel, "eccentricit\xe0", idformateccentricityposition, idformateccentricitylength, nullptr, columneccentricity},
    {idformatperihelionlabel, "argomento del perielio", idformatperihelionposition, idformatperihelionlength, nullptr, columnperihelion},
    {idformatinclinationlabel, "inclinazione", idformatinclinationposition, idformatinclinationlength, nullptr, columninclination},
    {idformatnodelabel, "longitudine nodo asc.", idformatnodeposition, idformatnodelength, nullptr, columnnode},
    {idformatnamelabel, "nome", idformatnameposition, idformatnamelength, &Tcolumnformat::name, -1},
    {idformatnumberlabel, "numero", idformatnumberposition, idformatnumberlength, &Tcolumnformat::number, -1},
    {idformatmeananomalylabel, "anomalia media", idformatmeananomalyposition, idformatmeananomalylength, &Tcolumnformat::meananomaly, -1},
    {idformatyearlabel, "anno", idformatyearposition, idformatyearlength, &Tcolumnformat::epoch, -1},
    {idformatmonthlabel, "mese", idformatmonthposition, idformatmonthlength, &Tcolumnformat::month, -1},
    {idformatdaylabel, "giorno", idformatdayposition, idformatdaylength, &Tcolumnformat::day, -1},
    {idformatmagnitudelabel, "parametro H (mag. assoluta)", idformatmagnitudeposition, idformatmagnitudelength, &Tcolumnformat::magnitude, -1},
    {idformatslopelabel, "parametro G (coeff. fase)", idformatslopeposition, idformatslopelength, &Tcolumnformat::slope, -1},
};
// The rows whose label changes with the format.
constexpr std::size_t rowofsize = 0, rowofepoch = 8, rowofmagnitude = 11, rowofslope = 12;

Tcolumnfield& fieldof(Tcolumnformat& format, const Tformatrow& row) {
  return row.field ? format.*row.field : format.elements[static_cast<std::size_t>(row.element)];
}

}  // namespace

TCustomFormatDialog::TCustomFormatDialog(QWidget* parent) : THelpDialog(parent, 4049) {
  setWindowTitle(QStringLiteral("Formato di file utente"));
  QLabel* explanation = addstatic(
      idformatexplanation,
      fromcp1252("Specificare il formato del file che si intende importare in Quilmar. Il programma assume che "
                 "ogni oggetto si trovi su una linea di testo del file. Per ogni parametro si devono indicare "
                 "la posizione dall'inizio della riga e la lunghezza in caratteri."));
  explanation->setWordWrap(true);
  row();
  column();
  group(idunitsgroup, fromcp1252("Unit\xe0 di misura"));
  degrees = addradio(iddegrees, QStringLiteral("gradi"));
  radians = addradio(idradians, QStringLiteral("radianti"));
  end();
  group(idsizegroup, QStringLiteral("Dimensioni dell'orbita"));
  perihelionsize = addradio(idperihelionsize, QStringLiteral("distanza perieliaca"));
  semimajoraxis = addradio(idsemimajoraxis, QStringLiteral("semiasse maggiore"));
  end();
  group(idepochgroup, QStringLiteral("Epoca"));
  meananomalyperihelion = addcheck(idmeananomalyperihelion, fromcp1252("L'epoca \xe8 quella del perielio"));
  julianday = addradio(idjulianday, QStringLiteral("Giorno giuliano (JD)"));
  decimalyear = addradio(iddecimalyear, QStringLiteral("Anno con decimali"));
  calendardate = addradio(idcalendardate, QStringLiteral("Anno, mese, giorno"));
  end();
  stretch();
  end();
  column();
  row();
  stretch();
  addstatic(idnone, QStringLiteral("posizione"))->setFixedWidth(70);
  addstatic(idnone, QStringLiteral("lunghezza"))->setFixedWidth(70);
  end();
  for (std::size_t i = 0; i < std::size(kFormatRows); ++i) {
    const Tformatrow& r = kFormatRows[i];
    row();
    formatlabels[i] = addstatic(r.label, fromcp1252(r.text));
    stretch();
    positions[i] = addedit(r.position);
    positions[i]->setFixedWidth(70);
    lengths[i] = addedit(r.length);
    lengths[i]->setFixedWidth(70);
    end();
  }
  row();
  addstatic(idheaderlabel, QStringLiteral("ignora le prime"));
  stretch();
  headerlines = addedit(idheaderlines);
  headerlines->setFixedWidth(70);
  addstatic(idnone, QStringLiteral("linee"))->setFixedWidth(70);
  end();
  end();
  end();
  row();
  QPushButton* loadbutton = addbutton(idloadformat, QStringLiteral("Carica..."));
  QPushButton* savebutton = addbutton(idsaveformat, QStringLiteral("Salva..."));
  stretch();
  addbutton(idok, QStringLiteral("Continua"))->setDefault(true);
  addbutton(idcancel, QStringLiteral("Annulla"));
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  // Annulla and the close box put back the format of the opening, loads and radio clicks included.
  live.keep(columnformat);
  const auto reread = [this] {
    readbuttons();
    refresh();
  };
  oncommand(meananomalyperihelion, reread);
  for (QRadioButton* radio : {degrees, radians, perihelionsize, semimajoraxis, julianday, decimalyear, calendardate})
    oncommand(radio, reread);
  oncommand(loadbutton, [this] { load(); });
  oncommand(savebutton, [this] { save(); });
}

void TCustomFormatDialog::readbuttons() {
  columnformat.hasmeananomaly = meananomalyperihelion->isChecked() ? 0 : 1;
  columnformat.angleunit = degrees->isChecked() ? 0 : 1;
  columnformat.semimajoraxis = semimajoraxis->isChecked() ? 1 : 0;
  columnformat.epochkind = julianday->isChecked() ? 0 : decimalyear->isChecked() ? 1 : 2;
}

void TCustomFormatDialog::refresh() {
  const bool comet = columnformat.kind != 0;
  formatlabels[rowofsize]->setText(uitext(columnformat.semimajoraxis ? ui::mb_semimajoraxis : ui::mb_perihelion));
  for (std::size_t i = 0; i < std::size(kFormatRows); ++i) {
    if (kFormatRows[i].field == &Tcolumnformat::meananomaly) {
      positions[i]->setEnabled(columnformat.hasmeananomaly != 0);
      lengths[i]->setEnabled(columnformat.hasmeananomaly != 0);
    } else if (kFormatRows[i].field == &Tcolumnformat::month || kFormatRows[i].field == &Tcolumnformat::day) {
      positions[i]->setEnabled(columnformat.epochkind == 2);
      lengths[i]->setEnabled(columnformat.epochkind == 2);
    }
  }
  formatlabels[rowofepoch]->setText(uitext(columnformat.epochkind == 0 ? ui::mb_jd : ui::mb_year));
  formatlabels[rowofmagnitude]->setText(uitext(comet ? ui::mb_hcomet : ui::mb_hasteroid));
  formatlabels[rowofslope]->setText(uitext(comet ? ui::mb_kcomet : ui::mb_gasteroid));
}

void TCustomFormatDialog::showformat() {
  const auto q = live.quiet();
  meananomalyperihelion->setChecked(columnformat.hasmeananomaly == 0);
  (columnformat.angleunit == 0 ? degrees : radians)->setChecked(true);
  (columnformat.semimajoraxis ? semimajoraxis : perihelionsize)->setChecked(true);
  (columnformat.epochkind == 0 ? julianday : columnformat.epochkind == 1 ? decimalyear : calendardate)->setChecked(true);
  refresh();
  for (std::size_t i = 0; i < std::size(kFormatRows); ++i) {
    const Tcolumnfield& f = fieldof(columnformat, kFormatRows[i]);
    positions[i]->setText(QString::number(f.column));
    lengths[i]->setText(QString::number(f.width));
  }
  headerlines->setText(QString::number(columnformat.headerlines));
}

void TCustomFormatDialog::setupwindow() { showformat(); }

void TCustomFormatDialog::readedits() {
  for (std::size_t i = 0; i < std::size(kFormatRows); ++i) {
    Tcolumnfield& f = fieldof(columnformat, kFormatRows[i]);
    f.column = integer(positions[i]->text().left(255));
    f.width = integer(lengths[i]->text().left(255));
  }
  columnformat.headerlines = integer(headerlines->text().left(255));
  setcolumnformatflags(columnformat);
}

bool TCustomFormatDialog::validate() {
  const Tuitext problem = columnformatproblem(columnformat);
  if (problem.index == 0) return true;
  notify(this, problem);
  return false;
}

bool TCustomFormatDialog::canclose() {
  readbuttons();
  readedits();
  if (!validate()) return false;
  live.forget();
  return true;
}

void TCustomFormatDialog::load() {
  const bool comet = columnformat.kind != 0;
  std::string path;
  if (!chooser(this, false, comet ? ui::mb_loadcmtformat : ui::mb_loadastformat,
               comet ? ui::mb_cmtformatfilter : ui::mb_astformatfilter, comet ? "cmt" : "ast", path))
    return;
  Tcolumnformat read = columnformat;
  switch (readcolumnformatfile(path.c_str(), comet, read)) {
    case 0:
      columnformat = read;
      showformat();
      return;
    case columnformatcannotopen: notify(this, ui::mb_formatcannotopen); return;
    case columnformatwrongtag: notify(this, ui::mb_formatwrongtag); return;
    case columnformatcut: notify(this, ui::mb_formatcorrupt); return;
    default: notify(this, ui::mb_formatinvalid); return;
  }
}

void TCustomFormatDialog::save() {
  readbuttons();
  readedits();
  if (!validate()) return;
  const bool comet = columnformat.kind != 0;
  std::string path;
  if (!chooser(this, true, comet ? ui::mb_savecmtformat : ui::mb_saveastformat,
               comet ? ui::mb_cmtformatfilter : ui::mb_astformatfilter, comet ? "cmt" : "ast", path))
    return;
  if (untoldsavefailure(writecolumnformatfile(path.c_str(), comet, columnformat))) notify(this, ui::mb_formatcannotwrite);
}

// ---- Element editors ----------------------------------------------------------------------------------------------
namespace {

struct Teditrow {
  int edit;
  int label;
  const char* asteroid;  // label texts; null: no row
  const char* comet;
  const char* symbol;
  const char* cometsymbol;
  Telementfield field;
};
// The element rows' controls: the edit and its label.
enum : int {
  ideditname = 107, ideditnamelabel = 130,
  ideditnumber = 108, ideditnumberlabel = 102,
  ideditsize = 101, ideditsizelabel = 801,
  idediteccentricity = 103, idediteccentricitylabel = 118,
  ideditperihelion = 104, ideditperihelionlabel = 121,
  ideditinclination = 105, ideditinclinationlabel = 124,
  ideditnode = 106, ideditnodelabel = 127,
  ideditmeananomaly = 109, ideditmeananomalylabel = 136,
  ideditepoch = 111, ideditepochlabel = 139,
  ideditmagnitude = 114, ideditmagnitudelabel = 149,
  ideditslope = 115, ideditslopelabel = 152,
};
constexpr Teditrow kEditRows[] = {
    {ideditname, ideditnamelabel, "nome", "nome", "", "", elementname},
    {ideditnumber, ideditnumberlabel, "numero", nullptr, "", "", elementnumber},
    {ideditsize, ideditsizelabel, "semiasse maggiore (UA)", "distanza perieliaca (UA)", "a", "q", elementsize},
    {idediteccentricity, idediteccentricitylabel, "eccentricit\xe0", "eccentricit\xe0", "e", "e", elementeccentricity},
    {ideditperihelion, ideditperihelionlabel, "argomento del perielio (\xb0)", "argomento del perielio (\xb0)", "\xcf\x89", "\xcf\x89",
     elementperihelion},
    {ideditinclination, ideditinclinationlabel, "inclinazione (\xb0)", "inclinazione (\xb0)", "\xce\xb9", "\xce\xb9", elementinclination},
    {ideditnode, ideditnodelabel, "longitudine nodo asc. (\xb0)", "longitudine nodo asc. (\xb0)", "\xce\xa9", "\xce\xa9", elementnode},
    {ideditmeananomaly, ideditmeananomalylabel, "anomalia media all'epoca (\xb0)", "anomalia media all'epoca (\xb0)", "M", "M", elementmeananomaly},
    {ideditepoch, ideditepochlabel, "epoca (JD)", "epoca (JD)", "T", "T", elementepoch},
    {ideditmagnitude, ideditmagnitudelabel, "parametro H (mag. assoluta)", "parametro H", "H", "H", elementmagnitude},
    {ideditslope, ideditslopelabel, "parametro G (coeff. fase)", "parametro K", "G", "K", elementslope},
};

}  // namespace

TMinorBodyEdit::TMinorBodyEdit(QWidget* parent, Tminorbody& body, bool comet)
    : THelpDialog(parent, comet ? 4058 : 4059), record(body), comet(comet) {
  setWindowTitle(comet ? QStringLiteral("Parametri cometa") : QStringLiteral("Parametri asteroide"));
  for (const Teditrow& r : kEditRows) {
    const char* label = comet ? r.comet : r.asteroid;
    if (!label) continue;
    row();
    addstatic(r.label, fromcp1252(label));
    stretch();
    if (r.field != elementname && r.field != elementnumber)
      addstatic(idnone, QString::fromUtf8(comet ? r.cometsymbol : r.symbol))->setFixedWidth(16);
    TEdit* edit = addedit(r.edit);
    edit->setFixedWidth(r.field == elementname ? 200 : 140);
    edits[static_cast<std::size_t>(r.field)] = edit;
    end();
  }
  addbuttons();
}

void TMinorBodyEdit::setupwindow() {
  const Telementtexts texts = elementtexts(record, comet);
  for (std::size_t field = 0; field < edits.size(); ++field)
    if (edits[field] != nullptr) edits[field]->setText(fromcp1252(texts[field]));
}

bool TMinorBodyEdit::canclose() {
  Telementtexts texts;
  for (std::size_t field = 0; field < edits.size(); ++field)
    if (edits[field] != nullptr) texts[field] = tocp1252(edits[field]->text().left(255));
  if (!storeelementtexts(texts, comet, record)) {
    notify(this, ui::mb_eccentricityrefused);
    return false;
  }
  return true;
}

// ---- Database dialogs ---------------------------------------------------------------------------------------------
TMinorBodyDialog::TMinorBodyDialog(QWidget* parent, bool comet) : THelpDialog(parent, comet ? 4023 : 4016), comet(comet) {
  setWindowTitle(comet ? QStringLiteral("Comete") : QStringLiteral("Asteroidi"));
  if (comet) {
    showselected = addcheck(idshowselected, QStringLiteral("Mostra le comete selezionate"));
    deepskylimit = addcheck(iddeepskylimit, QStringLiteral("Solo fino alla magnitudine deep-sky"));
    vistane = addcheck(idthirdcheck, QStringLiteral("Comete Vistane"));
    labels = addcheck(idcometlabels, QStringLiteral("Mostra simboli e nomi"));
  } else {
    showselected = addcheck(idshowselected, QStringLiteral("Mostra gli asteroidi selezionati"));
    deepskylimit = addcheck(iddeepskylimit, QStringLiteral("Solo fino alla magnitudine deep-sky"));
    labels = addcheck(idthirdcheck, QStringLiteral("Mostra simboli e nomi"));
  }
  row();
  QPushButton* filterbutton = addbutton(idfilter, QStringLiteral("Rendi visibili con filtro..."));
  stretch();
  end();
  row();
  column();
  addstatic(idnone, comet ? QStringLiteral("Comete visibili") : QStringLiteral("Asteroidi visibili"));
  visible = addcontrol(idvisiblelist, new TIncrementalListBox(this));
  end();
  column();
  stretch();
  QPushButton* addallbutton = addbutton(idaddall, comet ? QStringLiteral("Aggiungi tutte") : QStringLiteral("Aggiungi tutti"));
  QPushButton* addonebutton = addbutton(idaddselected, QStringLiteral("<- aggiungi"));
  QPushButton* removebutton = addbutton(idremoveselected, QStringLiteral("rimuovi ->"));
  QPushButton* removeallbutton =
      addbutton(idremoveall, comet ? QStringLiteral("rimuovi tutte") : QStringLiteral("rimuovi tutti"));
  stretch();
  end();
  column();
  addstatic(idnone, QStringLiteral("Lista completa"));
  full = addcontrol(idfulllist, new TIncrementalListBox(this));
  end();
  end();
  for (TIncrementalListBox* list : {visible, full}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(220, 200);
  }
  row();
  addstatic(idimportlabel, QStringLiteral("Crea lista da un file in formato"));
  QPushButton* ownformat = addbutton(idimportown, QStringLiteral("Quilmar"));
  QPushButton* mpcformat = addbutton(idimportmpc, QStringLiteral("MPC"));
  astorbformat = comet ? nullptr : addbutton(idimportastorb, QStringLiteral("ASTORB"));
  QPushButton* userformat = addbutton(idimportuser, QStringLiteral("definito dall'utente"));
  stretch();
  end();
  row();
  addstatic(ideditlabel, QStringLiteral("Modifica lista"));
  QPushButton* addbodybutton = addbutton(idaddbody, QStringLiteral("Aggiungi"));
  QPushButton* editbutton = addbutton(ideditbody, QStringLiteral("Modifica"));
  QPushButton* deletebutton = addbutton(iddeletebodies, QStringLiteral("Elimina"));
  QPushButton* exportbutton = addbutton(idexporttable, QStringLiteral("Salva"));
  stretch();
  end();
  row();
  stretch();
  dateline = addstatic(iddateline, QString());
  dateline->setAlignment(Qt::AlignRight);
  end();
  row();
  stretch();
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();

  oncommand(addallbutton, [this] { addall(); });
  oncommand(addonebutton, [this] { addselected(); });
  oncommand(removebutton, [this] { removeselected(); });
  oncommand(removeallbutton, [this] { removeall(); });
  oncommand(mpcformat, [this] { importfile(Timportformat::mpc); });
  oncommand(userformat, [this] { importfile(Timportformat::user); });
  if (astorbformat) oncommand(astorbformat, [this] { importfile(Timportformat::astorb); });
  oncommand(ownformat, [this] { importfile(Timportformat::own); });
  oncommand(filterbutton, [this] { filter(); });
  oncommand(addbodybutton, [this] { addbody(); });
  oncommand(editbutton, [this] { editbody(); });
  oncommand(deletebutton, [this] { deletebodies(); });
  oncommand(exportbutton, [this] { exporttable(); });
  onchange(visible, [this] { visible->ResetSearch(); });
  onchange(full, [this] { full->ResetSearch(); });
}

Tminorbodylist& TMinorBodyDialog::table() const { return comet ? cometlist : asteroidlist; }

void TMinorBodyDialog::savetable() const {
  if (comet)
    savecomettable();
  else
    saveasteroidtable();
}

void TMinorBodyDialog::setupwindow() {
  if (comet) {
    showselected->setChecked(show_comets != 0);
    deepskylimit->setChecked(comets_to_deepsky_mag != 0);
    vistane->setChecked((minor_body_flags & 1) != 0);
    labels->setChecked((minor_body_flags & 2) != 0);
    if (!cometlist.loaded) loadcomettable();
    situationcomets = Tminorbodylist{};
  } else {
    showselected->setChecked(show_asteroids != 0);
    deepskylimit->setChecked(asteroids_to_deepsky_mag != 0);
    labels->setChecked((minor_body_flags & 4) != 0);
    if (!asteroidlist.loaded) loadasteroidtable();
    situationasteroids = Tminorbodylist{};
  }
  filllists();
}

void TMinorBodyDialog::showdate() { dateline->setText(fromcp1252(elementsdateline(comet))); }

void TMinorBodyDialog::filllists() {
  const auto q = live.quiet();
  visible->clear();
  full->clear();
  const std::vector<Tminorbody>& records = table().records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Tminorbody& b = records[i];
    const QString text = fromcp1252(minorbodyname(std::string_view(b.designation, strnlen(b.designation, 16)),
                                                  std::string_view(b.name, strnlen(b.name, 64))));
    auto* item = new QListWidgetItem(text, full);
    item->setData(Qt::UserRole, static_cast<int>(i));
    if (b.shown == 1) {
      auto* shown = new QListWidgetItem(text, visible);
      shown->setData(Qt::UserRole, static_cast<int>(i));
    }
  }
  showdate();
}

void TMinorBodyDialog::addall() {
  removeall();
  std::vector<Tminorbody>& records = table().records;
  for (int row = 0; row < full->count(); ++row) {
    QListWidgetItem* item = full->item(row);
    auto* copy = new QListWidgetItem(item->text(), visible);
    copy->setData(Qt::UserRole, item->data(Qt::UserRole));
    records[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())].shown = 1;
  }
}

void TMinorBodyDialog::addselected() {
  std::vector<Tminorbody>& records = table().records;
  // The texts already in the visible list, looked up once each (a search of the list per selected item would
  // take minutes with tens of thousands of bodies selected).
  QSet<QString> shown;
  shown.reserve(visible->count());
  for (int row = 0; row < visible->count(); ++row) shown.insert(visible->item(row)->text());
  for (int row = 0; row < full->count(); ++row) {
    QListWidgetItem* item = full->item(row);
    if (!item->isSelected()) continue;
    if (!shown.contains(item->text())) {
      shown.insert(item->text());
      auto* copy = new QListWidgetItem(item->text(), visible);
      copy->setData(Qt::UserRole, item->data(Qt::UserRole));
      records[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())].shown = 1;
    }
    item->setSelected(false);
  }
}

void TMinorBodyDialog::removeselected() {
  std::vector<Tminorbody>& records = table().records;
  for (int row = visible->count() - 1; row >= 0; --row) {
    QListWidgetItem* item = visible->item(row);
    if (!item->isSelected()) continue;
    records[static_cast<std::size_t>(item->data(Qt::UserRole).toInt())].shown = 0;
    delete visible->takeItem(row);
  }
}

void TMinorBodyDialog::removeall() {
  std::vector<Tminorbody>& records = table().records;
  for (int row = 0; row < visible->count(); ++row)
    records[static_cast<std::size_t>(visible->item(row)->data(Qt::UserRole).toInt())].shown = 0;
  visible->clear();
}

void TMinorBodyDialog::importfile(Timportformat format) {
  using enum Timportformat;
  if (format == user) {
    columnformat.kind = comet ? 1 : 0;
    TCustomFormatDialog formatdialog(this);
    if (formatdialog.Execute() != idok) return;
  }
  const bool ownformat = format == own;
  Tuitext title = ui::mb_title_asteroidmpc;
  if (comet)
    title = format == mpc ? ui::mb_title_cometmpc : format == user ? ui::mb_title_cometuser : ui::mb_title_cometown;
  else
    title = format == mpc      ? ui::mb_title_asteroidmpc
            : format == user   ? ui::mb_title_asteroiduser
            : format == astorb ? ui::mb_title_astorb
                               : ui::mb_title_asteroidown;
  std::string path;
  if (!chooser(this, false, title, ownformat ? (comet ? ui::mb_vscfilter : ui::mb_vsafilter) : ui::mb_allfiles,
               ownformat ? (comet ? "vsc" : "vsa") : "txt", path))
    return;
  TBodyFilterDialog filterdialog(this);
  if (filterdialog.Execute() != idok) return;
  const std::string file = path;
  const Tstatus status = runimport(this, [&](const Timportmonitor& monitor) -> Tstatus {
    const char* p = file.c_str();
    if (comet) {
      switch (format) {
        case mpc: return importmpccomets(p, monitor);
        case user: return importcometcolumns(p, monitor);
        default: return importcomettable(p, monitor);
      }
    }
    switch (format) {
      case mpc: return importmpcasteroids(p, monitor);
      case user: return importasteroidcolumns(p, monitor);
      case astorb: return importastorb(p, monitor);
      default: return importasteroidtable(p, monitor);
    }
  });
  if (status.code == importcannotopen) notify(this, ui::mb_cannotopen);
  else if (status.code == importnomemory) notify(this, ui::mb_nomemory);
  else if (status.code == importbadformat) notify(this, ui::mb_badformat);
  filllists();
}

void TMinorBodyDialog::filter() {
  TBodyFilterDialog dialog(this);
  if (dialog.Execute() != idok) return;
  std::vector<Tminorbody>& records = table().records;
  showfilteredbodies(records.data(), static_cast<int>(records.size()));
  filllists();
}

void TMinorBodyDialog::addbody() {
  Tminorbody body = newminorbody(comet);
  TMinorBodyEdit editor(this, body, comet);
  if (editor.Execute() != idok) return;
  orbitmatrix(body);
  table().records.push_back(body);
  table().loaded = true;
  (comet ? comettabledated : asteroidtabledated) = 0;
  showdate();
  filllists();
  savetable();
}

void TMinorBodyDialog::editbody() {
  const QList<QListWidgetItem*> selected = full->selectedItems();
  if (selected.isEmpty()) return;
  // The topmost selected line.
  int index = -1;
  for (int row = 0; row < full->count() && index < 0; ++row)
    if (full->item(row)->isSelected()) index = full->item(row)->data(Qt::UserRole).toInt();
  std::vector<Tminorbody>& records = table().records;
  if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return;
  Tminorbody copy = records[static_cast<std::size_t>(index)];
  TMinorBodyEdit editor(this, copy, comet);
  if (editor.Execute() != idok) return;
  orbitmatrix(copy);
  records[static_cast<std::size_t>(index)] = copy;
  (comet ? comettabledated : asteroidtabledated) = 0;
  showdate();
  savetable();
  filllists();
}

void TMinorBodyDialog::deletebodies() {
  if (full->selectedItems().isEmpty()) return;
  if (!windowservices.askyes(this, uistring(comet ? ui::mb_deletecomets : ui::mb_deleteasteroids), uistring(ui::mb_deletecaption)))
    return;
  std::vector<Tminorbody>& records = table().records;
  for (int row = 0; row < full->count(); ++row)
    if (full->item(row)->isSelected()) records[static_cast<std::size_t>(full->item(row)->data(Qt::UserRole).toInt())].shown = -1;
  records.erase(std::remove_if(records.begin(), records.end(), [](const Tminorbody& b) { return b.shown == -1; }),
                records.end());
  savetable();
  filllists();
}

void TMinorBodyDialog::exporttable() {
  std::string path;
  // The save dialog asks before it replaces an existing file.
  if (!chooser(this, true, comet ? ui::mb_exportcomets : ui::mb_exportasteroids, comet ? ui::mb_vscfilter : ui::mb_vsafilter,
               comet ? "vsc" : "vsa", path))
    return;
  if (untoldsavefailure(exportminorbodytable(path, comet ? minorbodycomet : minorbodyasteroid).code)) notify(this, ui::mb_cannotsave);
}

bool TMinorBodyDialog::canclose() {
  std::vector<Tminorbody>& records = table().records;
  for (Tminorbody& b : records) b.shown = 0;
  for (int row = 0; row < visible->count(); ++row) {
    const int index = visible->item(row)->data(Qt::UserRole).toInt();
    if (index >= 0 && static_cast<std::size_t>(index) < records.size()) records[static_cast<std::size_t>(index)].shown = 1;
  }
  const bool show = showselected->isChecked();
  if (comet) {
    show_comets = show ? 1 : 0;
    minor_body_flags = (minor_body_flags & ~3) | (vistane->isChecked() ? 1 : 0) | (labels->isChecked() ? 2 : 0);
    comets_to_deepsky_mag = deepskylimit->isChecked() ? 1 : 0;
  } else {
    show_asteroids = show ? 1 : 0;
    minor_body_flags = (minor_body_flags & ~4) | (labels->isChecked() ? 4 : 0);
    asteroids_to_deepsky_mag = deepskylimit->isChecked() ? 1 : 0;
  }
  if (show) {
    for (Tminorbody& b : records)
      if (b.shown == 1) minorbodyposition(b, currentjd);
    view_dirty = 1;
  }
  savetable();
  return true;
}

int runasteroiddialog(QWidget* parent) {
  TAsteroidDialog dialog(parent);
  return dialog.Execute();
}

int runcometdialog(QWidget* parent) {
  TCometDialog dialog(parent);
  return dialog.Execute();
}
