// The eclipse search dialogs and the result lists.
#include "eclipses/windows/searchdialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cctype>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "eclipses/lunar.h"
#include "eclipses/searchyears.h"
#include "eclipses/solar.h"
#include "eclipses/windows/circumstancesdialogs.h"
#include "platform/platform.h"
#include "widgets/progress.h"
#include "widgets/spinarrows.h"
#include "widgets/windowservices.h"

namespace {

// The controls' ids (their names for tests and help pages).
enum : int {
  // The search dialogs.
  idfromlabel = 802,
  idfirstyear = 101,
  idfirstspin = 901,
  idtolabel = 803,
  idlastyear = 102,
  idlastspin = 902,
  idexcludepenumbral = 201,
  idyearspan = 801,
  // The result lists.
  idresultcaption = 801,
  // The value 801 also belongs to idyearspan. The two never meet, since that static is in the
  // search dialogs and this caption is in the result lists, so an id is unique only within its own
  // dialog.
  idresultlist = 501,
  idshowdata = 601,
};

// Goes through UTF-8 because QString::fromStdString expects it. Use it for Windows-1252 text only:
// UTF-8 passed in would have its accented letters converted twice.
QString qtext(const std::string& cp1252) { return QString::fromStdString(platform::cp1252toutf8(cp1252)); }

// "Nessuna eclisse trovata" in the application's message box, owned by the search dialog's owner.
void noeclipses(QWidget* owner) {
  // The message box takes Windows-1252 text, so the application name, which Qt holds as Unicode,
  // is converted back for the caption.
  windowservices.notice(owner, uistring(ui::ecl_none),
                        platform::utf8tocp1252(QCoreApplication::applicationName().toStdString()));
}

// Runs a search under the progress dialog: the list found, complete or up to the cancel.
template <class List, class Search>
List withprogress(QWidget* owner, Search&& search) {
  // Both locals are destroyed on return, before the caller opens the notice or the result list.
  TWaitCursor wait;
  TProgressWithAbort progress(owner);
  // SetPercent's result goes straight back to the search, which is how a cancel in the progress
  // dialog reaches it.
  return search([&progress](float fraction) { return progress.SetPercent(fraction); });
}

}  // namespace

void runlunareclipsesearch(QWidget* parent, Teclipsehost& host) {
  TEclipseDialog dialog(parent, host);
  dialog.Execute();
}

void runsolareclipsesearch(QWidget* parent, Teclipsehost& host) {
  TSolarEclipseDialog dialog(parent, host);
  dialog.Execute();
}

// ---- Year fields --------------------------------------------------------------------------------------------------

bool TEclipseYearValidator::isvalidinput(const std::string& text) const {
  // Length is checked twice because the sign has a place of its own: "-12345" passes with six
  // characters, while "123456" fails with six digits. An empty text and a lone sign pass, so that
  // a year can be typed from its start.
  if (text.size() > 6) return false;
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() - digits > 5) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Only the verdict is kept here; the OK handler parses the text again to get the number.
bool TEclipseYearValidator::isvalid(const std::string& text) const {
  int year = 0;
  return parseeclipseyear(text, year);
}

void TEclipseYearValidator::error(QWidget* owner) const {
  char message[256];
  std::snprintf(message, sizeof message, uistring(ui::yearoutofrange), eclipsefirstyear, eclipselastyear);
  windowservices.notice(owner ? owner->window() : nullptr, message, uistring(ui::yearoutofrangecaption));
}

// ---- Search dialogs -------------------------------------------------------------------------------------------------

TEclipseSearchDialog::TEclipseSearchDialog(QWidget* parent, Teclipsehost& host, int resourceid,
                                           const QString& caption, bool penumbraloption)
    : THelpDialog(parent, resourceid), host_(host) {
  setWindowTitle(caption);
  row();
  addstatic(idfromlabel, QStringLiteral("Calcola eclissi dal"));
  firstyear = addedit(idfirstyear, new TEclipseYearValidator);
  // Six characters match the longest text isvalidinput accepts, a sign and five digits.
  firstyear->setMaxLength(6);
  auto* firstspin = addcontrol(idfirstspin, new TSpinArrows(this));
  addstatic(idtolabel, QStringLiteral("al"));
  lastyear = addedit(idlastyear, new TEclipseYearValidator);
  lastyear->setMaxLength(6);
  auto* lastspin = addcontrol(idlastspin, new TSpinArrows(this));
  end();
  // Both arrows share one handler, and the flag tells it which year was clicked.
  connect(firstspin, &TSpinArrows::scrolled, this, [this](int code) { EvVScroll(code, true); });
  connect(lastspin, &TSpinArrows::scrolled, this, [this](int code) { EvVScroll(code, false); });
  // Without the option the pointer stays null, which the OK handler tests before reading the box.
  if (penumbraloption) excludepenumbral = addcheck(idexcludepenumbral, QStringLiteral("Escludi eclissi di penombra"));
  char span[128];
  // The limits come from the same constants as the validator's message, so the two texts agree.
  std::snprintf(span, sizeof span, uistring(ui::ecl_yearspan), eclipsefirstyear, eclipselastyear);
  addstatic(idyearspan, qtext(span));
  addbuttons();
  oncommand(idok, [this] {
    // The edits passed their checks: both are years of the span.
    int first = 0, last = 0;
    parseeclipseyear(firstyear->text().toStdString(), first);
    parseeclipseyear(lastyear->text().toStdString(), last);
    const bool exclude = excludepenumbral != nullptr && excludepenumbral->isChecked();
    // The years and the check box are read into locals first, then the dialog closes, and only
    // then does the search start, so the windows that follow do not open over this one.
    closedialog(idok);
    search(first, last, exclude);
  });
}

void TEclipseSearchDialog::setupwindow() {
  Tdatetime date;
  jdtodate(date, currentjd);
  // With the span of -1400 to 3000, a chart year of 3500 gives 3000. Both edits get the same year,
  // so pressing OK at once searches that single year.
  const QString year = QString::number(std::clamp(date.year, eclipsefirstyear, eclipselastyear));
  firstyear->setText(year);
  lastyear->setText(year);
}

void TEclipseSearchDialog::EvVScroll(int code, bool firstspin) {
  Tsearchyears years;
  // Both texts must parse before anything changes, because the step is worked out from the pair.
  if (!parseyearnumber(firstyear->text().toStdString(), years.first) ||
      !parseyearnumber(lastyear->text().toStdString(), years.last))
    return;
  years = spinsearchyears(years, firstspin, code);
  // Both edits are rewritten whichever arrow was clicked, since spinsearchyears takes and returns
  // both years.
  firstyear->setText(QString::number(years.first));
  lastyear->setText(QString::number(years.last));
}

TEclipseDialog::TEclipseDialog(QWidget* parent, Teclipsehost& host)
    : TEclipseSearchDialog(parent, host, 4075, QStringLiteral("Eclissi di Luna"), true) {}

void TEclipseDialog::search(int first, int last, bool excludepenumbral) {
  // The parent owns the progress, the notice and the result list, because this dialog is already
  // closed when the search runs.
  QWidget* owner = parentWidget();
  TMoonEclipselist list = withprogress<TMoonEclipselist>(owner, [&](const Teclipseprogress& progress) {
    return findlunareclipses(first, last, excludepenumbral, progress);
  });
  // A cancelled search comes this way too: eclipses found before the cancel are listed, and if
  // there were none the notice appears.
  if (list.empty()) return noeclipses(owner);
  TEclipseDataDialog result(owner, host_, std::move(list));
  host_.execute(result);
}

TSolarEclipseDialog::TSolarEclipseDialog(QWidget* parent, Teclipsehost& host)
    : TEclipseSearchDialog(parent, host, 4079, QStringLiteral("Eclissi di Sole"), false) {}

// The last argument is unnamed because the solar dialog has no check box and the OK handler passes
// false.
void TSolarEclipseDialog::search(int first, int last, bool) {
  QWidget* owner = parentWidget();
  TSolarEclipselist list = withprogress<TSolarEclipselist>(
      owner, [&](const Teclipseprogress& progress) { return findsolareclipses(first, last, progress); });
  if (list.empty()) return noeclipses(owner);
  TSolarEclipseDataDialog result(owner, host_, std::move(list));
  host_.execute(result);
}

// ---- Result lists ---------------------------------------------------------------------------------------------------

namespace {

// The sizes of both result lists' controls (152 x 100 and 128 dialog units), and "Chiudi" the default button.
void sizeresultlist(QListWidget* list, QPushButton* show, QPushButton* close) {
  // Dialog units become pixels at 1.5 across: 152 gives 228 here, and 128 gives the button's 192.
  // The height of 100 units becomes 162.
  list->setMinimumSize(228, 162);
  show->setMinimumWidth(192);
  close->setDefault(true);
}

// A line of the list and the circumstances dialog, by the kind of eclipse.
std::string eclipseline(const TMoonEclipse& e) { return lunareclipseline(e); }
std::string eclipseline(const TSolarEclipse& e) { return solareclipseline(e); }
// The pointer is not const because the circumstances dialog stores its results in the record.
// These overloads, like those of eclipseline, let one generic lambda serve both kinds of list.
void showcircumstances(QWidget* parent, Teclipsehost& host, TMoonEclipse* eclipse) {
  TMoonEclipseCircumstancesDialog circumstances(parent, host, eclipse);
  host.execute(circumstances);
}
void showcircumstances(QWidget* parent, Teclipsehost& host, TSolarEclipse* eclipse) {
  TSolarEclipseCircumstancesDialog circumstances(parent, host, eclipse);
  host.execute(circumstances);
}

}  // namespace

TEclipseListDialog::TEclipseListDialog(QWidget* parent, Teclipsehost& host, int resourceid, const QString& caption,
                                       Teclipses list)
    : THelpDialog(parent, resourceid), host_(host), list_(std::move(list)) {
  setWindowTitle(caption);
  addstatic(idresultcaption, QStringLiteral("Eclissi nel periodo considerato"));
  box = addlist(idresultlist);
  QPushButton* show = addbutton(idshowdata, QStringLiteral("Mostra dati dell'eclisse"));
  row();
  stretch();
  QPushButton* close = addbutton(idok, QStringLiteral("Chiudi"));
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  sizeresultlist(box, show, close);
  oncommand(show, [this] { CmShowData(); });
}

void TEclipseListDialog::setupwindow() {
  std::visit(
      [this](const auto& eclipses) {
        // Rows are added in list order, so row i is element i of list_. CmShowData relies on this:
        // sorting or filtering the box alone would open the wrong eclipse.
        for (const auto& e : eclipses) box->addItem(qtext(eclipseline(e)));
        if (!eclipses.empty()) box->setCurrentRow(0);
      },
      list_);
}

void TEclipseListDialog::CmShowData() {
  const int i = box->currentRow();
  std::visit(
      [this, i](auto& eclipses) {
        // currentRow gives -1 when nothing is selected. With three eclipses, rows 0 to 2 go on and
        // anything else returns.
        if (i < 0 || i >= static_cast<int>(eclipses.size())) return;
        // The address points into list_ itself, not a copy, so list_ must not change while the
        // circumstances dialog is using the record.
        showcircumstances(parentWidget(), host_, &eclipses[static_cast<std::size_t>(i)]);
      },
      list_);
}

// The list type passed here fixes which alternative the variant holds, and list() depends on it:
// std::get would throw for the other kind.
TEclipseDataDialog::TEclipseDataDialog(QWidget* parent, Teclipsehost& host, TMoonEclipselist list)
    : TEclipseListDialog(parent, host, 4076, QStringLiteral("Eclissi di Luna"), std::move(list)) {}

TSolarEclipseDataDialog::TSolarEclipseDataDialog(QWidget* parent, Teclipsehost& host, TSolarEclipselist list)
    : TEclipseListDialog(parent, host, 4080, QStringLiteral("Eclissi di Sole"), std::move(list)) {}
