// The windows of the asteroid and comet databases (see tools/windows/minorbodywindows.h).
#include "tools/windows/minorbodywindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/timescales.h"
#include "core/base/angletext.h"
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

QString ui_(Tuitext id) { return fromcp1252(uistring(id)); }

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
  QLabel* text = addstatic(801, QStringLiteral("Conversione del database in corso..."));
  text->setAlignment(Qt::AlignCenter);
  text->setMinimumSize(300, 44);
  row();
  stretch();
  addbutton(idcancel, QStringLiteral("Interrompi"));
  stretch();
  end();
  setWindowModality(Qt::ApplicationModal);
}

void TWDialog::setupwindow() {}

void TWDialog::SetText(const std::string& text) { settext(801, fromcp1252(text)); }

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
  Timportmonitor monitor;
  monitor.progress = [&](long long read, long long kept) {
    if (cancel == 0 && dialog) {
      dialog->SetText(importprogresstext(read, kept));
      dialog->PumpMessages();
    }
    return cancel == 0;
  };
  monitor.manybodies = [&] {
    return windowservices.askyes(dialog ? static_cast<QWidget*>(dialog.data()) : owner, uistring(ui::importwarning),
                    uistring(ui::importwarningcaption));
  };
  monitor.limitreached = [&] {
    windowservices.notice(dialog ? static_cast<QWidget*>(dialog.data()) : owner, uistring(ui::importlimit),
             uistring(ui::importlimitcaption));
  };
  const Tstatus status = import(monitor);
  delete dialog.data();
  return status;
}

// ---- List filter ------------------------------------------------------------------------------------------------
namespace {

struct Tfilterrow {
  int check;
  const char* text;
  const char* range;
};
constexpr Tfilterrow kFilterRows[filtertestcount] = {
    {201, "distanza perieliaca (UA)", "[0,INF]"},
    {202, "semiasse maggiore (UA)", "[0,INF]"},
    {203, "eccentricit\xe0", "[0,INF]"},
    {204, "magnitudine assoluta", "[-INF,INF]"},
    {205, "distanza dall'osservatore (UA)", "[0,INF]"},
    {206, "distanza dal Sole (UA)", "[0,INF]"},
    {207, "magnitudine apparente", "[-INF,INF]"},
    {208, "ascensione retta  (ore)", "[0,24]"},
    {209, "declinazione  (gradi)", "[-90,90]"},
    {210, "distanza dal centro video (gradi)", "[0,180]"},
};

}  // namespace

TBodyFilterDialog::TBodyFilterDialog(QWidget* parent) : THelpDialog(parent, 4048) {
  setWindowTitle(QStringLiteral("Filtro per lista oggetti"));
  row();
  addstatic(-1, QString());
  stretch();
  addstatic(-1, QStringLiteral("Min"));
  addstatic(-1, QStringLiteral("Max"));
  addstatic(-1, QString());
  end();
  for (int test = 0; test < filtertestcount; ++test) {
    const Tfilterrow& r = kFilterRows[test];
    row();
    addcheck(r.check, fromcp1252(r.text));
    stretch();
    if (test < filtercentredistance) {
      addedit(101 + 2 * test)->setFixedWidth(110);
    } else {
      addstatic(-1, QString())->setFixedWidth(110);
    }
    addedit(102 + 2 * test)->setFixedWidth(110);
    addstatic(-1, QString::fromLatin1(r.range))->setMinimumWidth(70);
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
  oncommands(201, 210, [this](int) { readchecks(); });
}

void TBodyFilterDialog::readchecks() {
  minorbodyfilter.on = 0;
  for (int test = 0; test < filtertestcount; ++test) {
    const bool on = checkstate(201 + test) == 1;
    minorbodyfilter.enabled[test] = on ? 1 : 0;
    if (on) minorbodyfilter.on = 1;
    if (test < filtercentredistance) enable(101 + 2 * test, on);
    enable(102 + 2 * test, on);
  }
}

void TBodyFilterDialog::setupwindow() {
  for (int test = 0; test < filtertestcount; ++test) setcheck(201 + test, minorbodyfilter.enabled[test] ? 1 : 0);
  const Tfilterbounds bounds = filterdisplaybounds(minorbodyfilter);
  for (int test = 0; test < filtercentredistance; ++test) {
    const auto i = static_cast<std::size_t>(test);
    settext(101 + 2 * test, fromcp1252(formatlongdouble(bounds.minimum[i])));
    settext(102 + 2 * test, fromcp1252(formatlongdouble(bounds.maximum[i])));
  }
  settext(120, fromcp1252(formatlongdouble(bounds.centredegrees)));
  for (int test = 0; test < filtertestcount; ++test) {
    const bool on = minorbodyfilter.enabled[test] != 0;
    if (test < filtercentredistance) enable(101 + 2 * test, on);
    enable(102 + 2 * test, on);
  }
}

bool TBodyFilterDialog::canclose() {
  readchecks();
  const auto number = [this](int id) {
    return static_cast<double>(parsenumberinf(tocp1252(text(id).left(255)).c_str()));
  };
  Tfilterbounds bounds;
  for (int test = 0; test < filtercentredistance; ++test) {
    const auto i = static_cast<std::size_t>(test);
    bounds.minimum[i] = number(101 + 2 * test);
    bounds.maximum[i] = number(102 + 2 * test);
  }
  bounds.centredegrees = number(120);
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
  int position;  // the length edit is position + 1
  Tcolumnfield Tcolumnformat::*field;
  int element;   // index into elements, or -1 for `field`
};
constexpr Tformatrow kFormatRows[] = {
    {802, "distanza perieliaca", 103, nullptr, columnorbitsize},
    {803, "eccentricit\xe0", 105, nullptr, columneccentricity},
    {804, "argomento del perielio", 107, nullptr, columnperihelion},
    {805, "inclinazione", 109, nullptr, columninclination},
    {806, "longitudine nodo asc.", 111, nullptr, columnnode},
    {807, "nome", 113, &Tcolumnformat::name, -1},
    {808, "numero", 115, &Tcolumnformat::number, -1},
    {809, "anomalia media", 117, &Tcolumnformat::meananomaly, -1},
    {810, "anno", 119, &Tcolumnformat::epoch, -1},
    {811, "mese", 121, &Tcolumnformat::month, -1},
    {812, "giorno", 123, &Tcolumnformat::day, -1},
    {813, "parametro H (mag. assoluta)", 125, &Tcolumnformat::magnitude, -1},
    {814, "parametro G (coeff. fase)", 127, &Tcolumnformat::slope, -1},
};

Tcolumnfield& fieldof(Tcolumnformat& format, const Tformatrow& row) {
  return row.field ? format.*row.field : format.elements[static_cast<std::size_t>(row.element)];
}

}  // namespace

TCustomFormatDialog::TCustomFormatDialog(QWidget* parent) : THelpDialog(parent, 4049) {
  setWindowTitle(QStringLiteral("Formato di file utente"));
  QLabel* explanation = addstatic(
      130, fromcp1252("Specificare il formato del file che si intende importare in Quilmar. Il programma assume che "
                      "ogni oggetto si trovi su una linea di testo del file. Per ogni parametro si devono indicare "
                      "la posizione dall'inizio della riga e la lunghezza in caratteri."));
  explanation->setWordWrap(true);
  row();
  column();
  group(401, fromcp1252("Unit\xe0 di misura"));
  addradio(701, QStringLiteral("gradi"));
  addradio(702, QStringLiteral("radianti"));
  end();
  group(402, QStringLiteral("Dimensioni dell'orbita"));
  addradio(703, QStringLiteral("distanza perieliaca"));
  addradio(704, QStringLiteral("semiasse maggiore"));
  end();
  group(403, QStringLiteral("Epoca"));
  addcheck(201, fromcp1252("L'epoca \xe8 quella del perielio"));
  addradio(705, QStringLiteral("Giorno giuliano (JD)"));
  addradio(706, QStringLiteral("Anno con decimali"));
  addradio(707, QStringLiteral("Anno, mese, giorno"));
  end();
  stretch();
  end();
  column();
  row();
  stretch();
  addstatic(-1, QStringLiteral("posizione"))->setFixedWidth(70);
  addstatic(-1, QStringLiteral("lunghezza"))->setFixedWidth(70);
  end();
  for (const Tformatrow& r : kFormatRows) {
    row();
    addstatic(r.label, fromcp1252(r.text));
    stretch();
    addedit(r.position)->setFixedWidth(70);
    addedit(r.position + 1)->setFixedWidth(70);
    end();
  }
  row();
  addstatic(815, QStringLiteral("ignora le prime"));
  stretch();
  addedit(129)->setFixedWidth(70);
  addstatic(-1, QStringLiteral("linee"))->setFixedWidth(70);
  end();
  end();
  end();
  row();
  addbutton(601, QStringLiteral("Carica..."));
  addbutton(602, QStringLiteral("Salva..."));
  stretch();
  addbutton(idok, QStringLiteral("Continua"))->setDefault(true);
  addbutton(idcancel, QStringLiteral("Annulla"));
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  // Annulla and the close box put back the format of the opening, loads and radio clicks included.
  live.keep(columnformat);
  oncommand(201, [this] {
    readbuttons();
    refresh();
  });
  oncommands(701, 707, [this](int) {
    readbuttons();
    refresh();
  });
  oncommand(601, [this] { load(); });
  oncommand(602, [this] { save(); });
}

void TCustomFormatDialog::readbuttons() {
  columnformat.hasmeananomaly = checkstate(201) == 1 ? 0 : 1;
  columnformat.angleunit = checkstate(701) == 1 ? 0 : 1;
  columnformat.semimajoraxis = checkstate(704) == 1 ? 1 : 0;
  columnformat.epochkind = checkstate(705) == 1 ? 0 : checkstate(706) == 1 ? 1 : 2;
}

void TCustomFormatDialog::refresh() {
  const bool comet = columnformat.kind != 0;
  settext(802, ui_(columnformat.semimajoraxis ? ui::mb_semimajoraxis : ui::mb_perihelion));
  enable(117, columnformat.hasmeananomaly != 0);
  enable(118, columnformat.hasmeananomaly != 0);
  for (int id = 121; id <= 124; ++id) enable(id, columnformat.epochkind == 2);
  settext(810, ui_(columnformat.epochkind == 0 ? ui::mb_jd : ui::mb_year));
  settext(813, ui_(comet ? ui::mb_hcomet : ui::mb_hasteroid));
  settext(814, ui_(comet ? ui::mb_kcomet : ui::mb_gasteroid));
}

void TCustomFormatDialog::showformat() {
  const auto q = live.quiet();
  setcheck(201, columnformat.hasmeananomaly ? 0 : 1);
  setcheck(701, columnformat.angleunit == 0 ? 1 : 0);
  setcheck(702, columnformat.angleunit == 0 ? 0 : 1);
  setcheck(703, columnformat.semimajoraxis ? 0 : 1);
  setcheck(704, columnformat.semimajoraxis ? 1 : 0);
  setcheck(705, columnformat.epochkind == 0 ? 1 : 0);
  setcheck(706, columnformat.epochkind == 1 ? 1 : 0);
  setcheck(707, columnformat.epochkind != 0 && columnformat.epochkind != 1 ? 1 : 0);
  refresh();
  for (const Tformatrow& r : kFormatRows) {
    const Tcolumnfield& f = fieldof(columnformat, r);
    settext(r.position, QString::number(f.column));
    settext(r.position + 1, QString::number(f.width));
  }
  settext(129, QString::number(columnformat.headerlines));
}

void TCustomFormatDialog::setupwindow() { showformat(); }

void TCustomFormatDialog::readedits() {
  for (const Tformatrow& r : kFormatRows) {
    Tcolumnfield& f = fieldof(columnformat, r);
    f.column = integer(text(r.position).left(255));
    f.width = integer(text(r.position + 1).left(255));
  }
  columnformat.headerlines = integer(text(129).left(255));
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
  if (writecolumnformatfile(path.c_str(), comet, columnformat) != 0) notify(this, ui::mb_formatcannotwrite);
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
constexpr Teditrow kEditRows[] = {
    {107, 130, "nome", "nome", "", "", elementname},
    {108, 102, "numero", nullptr, "", "", elementnumber},
    {101, 801, "semiasse maggiore (UA)", "distanza perieliaca (UA)", "a", "q", elementsize},
    {103, 118, "eccentricit\xe0", "eccentricit\xe0", "e", "e", elementeccentricity},
    {104, 121, "argomento del perielio (\xb0)", "argomento del perielio (\xb0)", "\xcf\x89", "\xcf\x89",
     elementperihelion},
    {105, 124, "inclinazione (\xb0)", "inclinazione (\xb0)", "\xce\xb9", "\xce\xb9", elementinclination},
    {106, 127, "longitudine nodo asc. (\xb0)", "longitudine nodo asc. (\xb0)", "\xce\xa9", "\xce\xa9", elementnode},
    {109, 136, "anomalia media all'epoca (\xb0)", "anomalia media all'epoca (\xb0)", "M", "M", elementmeananomaly},
    {111, 139, "epoca (JD)", "epoca (JD)", "T", "T", elementepoch},
    {114, 149, "parametro H (mag. assoluta)", "parametro H", "H", "H", elementmagnitude},
    {115, 152, "parametro G (coeff. fase)", "parametro K", "G", "K", elementslope},
};

}  // namespace

TMinorBodyEdit::TMinorBodyEdit(QWidget* parent, Tminorbody& body, bool comet)
    : THelpDialog(parent, comet ? 4058 : 4059), record(body), comet(comet) {
  setWindowTitle(comet ? QStringLiteral("Parametri cometa") : QStringLiteral("Parametri asteroide"));
  int symbolid = 821;
  for (const Teditrow& r : kEditRows) {
    const char* label = comet ? r.comet : r.asteroid;
    if (!label) continue;
    row();
    addstatic(r.label, fromcp1252(label));
    stretch();
    if (r.field != elementname && r.field != elementnumber)
      addstatic(symbolid++, QString::fromUtf8(comet ? r.cometsymbol : r.symbol))->setFixedWidth(16);
    addedit(r.edit)->setFixedWidth(r.field == elementname ? 200 : 140);
    end();
  }
  addbuttons();
}

void TMinorBodyEdit::setupwindow() {
  const Telementtexts texts = elementtexts(record, comet);
  for (const Teditrow& r : kEditRows)
    if (comet ? r.comet : r.asteroid) settext(r.edit, fromcp1252(texts[static_cast<std::size_t>(r.field)]));
}

bool TMinorBodyEdit::canclose() {
  Telementtexts texts;
  for (const Teditrow& r : kEditRows)
    if (comet ? r.comet : r.asteroid) texts[static_cast<std::size_t>(r.field)] = tocp1252(text(r.edit).left(255));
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
    addcheck(201, QStringLiteral("Mostra le comete selezionate"));
    addcheck(202, QStringLiteral("Solo fino alla magnitudine deep-sky"));
    addcheck(203, QStringLiteral("Comete Vistane"));
    addcheck(204, QStringLiteral("Mostra simboli e nomi"));
  } else {
    addcheck(201, QStringLiteral("Mostra gli asteroidi selezionati"));
    addcheck(202, QStringLiteral("Solo fino alla magnitudine deep-sky"));
    addcheck(203, QStringLiteral("Mostra simboli e nomi"));
  }
  row();
  addbutton(608, QStringLiteral("Rendi visibili con filtro..."));
  stretch();
  end();
  row();
  column();
  addstatic(-1, comet ? QStringLiteral("Comete visibili") : QStringLiteral("Asteroidi visibili"));
  visible = addcontrol(501, new TIncrementalListBox(this));
  end();
  column();
  stretch();
  addbutton(602, comet ? QStringLiteral("Aggiungi tutte") : QStringLiteral("Aggiungi tutti"));
  addbutton(603, QStringLiteral("<- aggiungi"));
  addbutton(604, QStringLiteral("rimuovi ->"));
  addbutton(605, comet ? QStringLiteral("rimuovi tutte") : QStringLiteral("rimuovi tutti"));
  stretch();
  end();
  column();
  addstatic(-1, QStringLiteral("Lista completa"));
  full = addcontrol(502, new TIncrementalListBox(this));
  end();
  end();
  for (TIncrementalListBox* list : {visible, full}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(220, 200);
  }
  row();
  addstatic(102, QStringLiteral("Crea lista da un file in formato"));
  addbutton(609, QStringLiteral("Quilmar"));
  addbutton(601, QStringLiteral("MPC"));
  if (!comet) addbutton(607, QStringLiteral("ASTORB"));
  addbutton(606, QStringLiteral("definito dall'utente"));
  stretch();
  end();
  row();
  addstatic(103, QStringLiteral("Modifica lista"));
  addbutton(610, QStringLiteral("Aggiungi"));
  addbutton(611, QStringLiteral("Modifica"));
  addbutton(612, QStringLiteral("Elimina"));
  addbutton(613, QStringLiteral("Salva"));
  stretch();
  end();
  row();
  stretch();
  addstatic(801, QString())->setAlignment(Qt::AlignRight);
  end();
  row();
  stretch();
  addbutton(idok, QStringLiteral("Chiudi"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();

  oncommand(602, [this] { addall(); });
  oncommand(603, [this] { addselected(); });
  oncommand(604, [this] { removeselected(); });
  oncommand(605, [this] { removeall(); });
  for (int id : {601, 606, 607, 609}) oncommand(id, [this, id] { importfile(id); });
  oncommand(608, [this] { filter(); });
  oncommand(610, [this] { addbody(); });
  oncommand(611, [this] { editbody(); });
  oncommand(612, [this] { deletebodies(); });
  oncommand(613, [this] { exporttable(); });
  onchange(501, [this] { visible->ResetSearch(); });
  onchange(502, [this] { full->ResetSearch(); });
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
    setcheck(201, show_comets ? 1 : 0);
    setcheck(202, comets_to_deepsky_mag ? 1 : 0);
    setcheck(203, (minor_body_flags & 1) ? 1 : 0);
    setcheck(204, (minor_body_flags & 2) ? 1 : 0);
    if (!cometlist.loaded) loadcomettable();
    situationcomets = Tminorbodylist{};
  } else {
    setcheck(201, show_asteroids ? 1 : 0);
    setcheck(202, asteroids_to_deepsky_mag ? 1 : 0);
    setcheck(203, (minor_body_flags & 4) ? 1 : 0);
    if (!asteroidlist.loaded) loadasteroidtable();
    situationasteroids = Tminorbodylist{};
  }
  filllists();
}

void TMinorBodyDialog::showdate() { settext(801, fromcp1252(elementsdateline(comet))); }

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

void TMinorBodyDialog::importfile(int button) {
  if (button == 606) {
    columnformat.kind = comet ? 1 : 0;
    TCustomFormatDialog format(this);
    if (format.Execute() != idok) return;
  }
  const bool own = button == 609;
  Tuitext title = ui::mb_title_asteroidmpc;
  if (comet)
    title = button == 601 ? ui::mb_title_cometmpc : button == 606 ? ui::mb_title_cometuser : ui::mb_title_cometown;
  else
    title = button == 601   ? ui::mb_title_asteroidmpc
            : button == 606 ? ui::mb_title_asteroiduser
            : button == 607 ? ui::mb_title_astorb
                            : ui::mb_title_asteroidown;
  std::string path;
  if (!chooser(this, false, title, own ? (comet ? ui::mb_vscfilter : ui::mb_vsafilter) : ui::mb_allfiles,
               own ? (comet ? "vsc" : "vsa") : "txt", path))
    return;
  TBodyFilterDialog filterdialog(this);
  if (filterdialog.Execute() != idok) return;
  const std::string file = path;
  const Tstatus status = runimport(this, [&](const Timportmonitor& monitor) -> Tstatus {
    const char* p = file.c_str();
    if (comet) {
      switch (button) {
        case 601: return importmpccomets(p, monitor);
        case 606: return importcometcolumns(p, monitor);
        default: return importcomettable(p, monitor);
      }
    }
    switch (button) {
      case 601: return importmpcasteroids(p, monitor);
      case 606: return importasteroidcolumns(p, monitor);
      case 607: return importastorb(p, monitor);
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
  if (!exportminorbodytable(path, comet ? minorbodycomet : minorbodyasteroid).ok()) notify(this, ui::mb_cannotsave);
}

bool TMinorBodyDialog::canclose() {
  std::vector<Tminorbody>& records = table().records;
  for (Tminorbody& b : records) b.shown = 0;
  for (int row = 0; row < visible->count(); ++row) {
    const int index = visible->item(row)->data(Qt::UserRole).toInt();
    if (index >= 0 && static_cast<std::size_t>(index) < records.size()) records[static_cast<std::size_t>(index)].shown = 1;
  }
  const bool show = checkstate(201) == 1;
  if (comet) {
    show_comets = show ? 1 : 0;
    minor_body_flags = (minor_body_flags & ~3) | (checkstate(203) == 1 ? 1 : 0) | (checkstate(204) == 1 ? 2 : 0);
    comets_to_deepsky_mag = checkstate(202) == 1 ? 1 : 0;
  } else {
    show_asteroids = show ? 1 : 0;
    minor_body_flags = (minor_body_flags & ~4) | (checkstate(203) == 1 ? 4 : 0);
    asteroids_to_deepsky_mag = checkstate(202) == 1 ? 1 : 0;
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
