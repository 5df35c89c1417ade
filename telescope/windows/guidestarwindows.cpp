/*
 * Takes a guide star search from its options to the chart: findguidestars runs the options dialog,
 * searches with the shared guideoptions, and hands the stars found to a modeless list. The dialog
 * fills its fields from guideoptions in setupwindow and writes them back in canclose, so the
 * search has to wait until Execute has returned. In the list a row number is also the index into
 * its vector of stars, which is how a chosen line leads back to the record the chart is centred
 * on.
 */
#include "telescope/windows/guidestarwindows.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "core/base/uistrings.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "telescope/windows/host.h"
#include "widgets/chartwindow.h"

// ---- Options -------------------------------------------------------------------------------------------------------

namespace {

// How a row's spin arrows step its value.
enum class Tspinkind { magnitude, optionalmagnitude, distance };

// A row of the options: the ids of its edit, spin arrows and label.
struct Toptionrow {
  int edit, spin, label;
  const char* text;
  const char* picture;
  Tspinkind kind;
};

// The option rows' controls: the edit, its spin arrows and its label.
enum : int {
  idmaglimit = 101, idmaglimitspin = 901, idmaglimitlabel = 801,
  idmagminimum = 102, idmagminimumspin = 902, idmagminimumlabel = 802,
  iddistancemax = 103, iddistancemaxspin = 903, iddistancemaxlabel = 803,
  iddistanceminimum = 104, iddistanceminimumspin = 904, iddistanceminimumlabel = 804,
};
// "Magitudine" is the program's own spelling of these two labels.
constexpr Toptionrow optionrows[TGuideStar::optioncount] = {
    {idmaglimit, idmaglimitspin, idmaglimitlabel, "Magitudine limite", "*#[.[#]]", Tspinkind::magnitude},
    {idmagminimum, idmagminimumspin, idmagminimumlabel, "Magitudine minima", "[*#[.[#]]]",
     Tspinkind::optionalmagnitude},
    {iddistancemax, iddistancemaxspin, iddistancemaxlabel, "Distanza massima (in primi)", "[#][#][#]",
     Tspinkind::distance},
    {iddistanceminimum, iddistanceminimumspin, iddistanceminimumlabel, "Distanza minima (in primi)", "[#][#][#]",
     Tspinkind::distance},
};

// The controls' ids (their names for tests and help pages).
enum : int {
  idbymagnitude = 701,
  idbydistance = 702,
  idstarlist = 501,
  idpoint = 601,
};

// The field's text in Windows-1252, as the guide option functions take it; fromcp1252 is the way
// back.
std::string edittext(const TEdit* edit) { return tocp1252(edit->text()); }

}  // namespace

TGuideStar::TGuideStar(QWidget* parent) : THelpDialog(parent, 4027) {
  setWindowTitle(uitext(ui::guidestarcaption));
  // The index ties each row to its edit: setupwindow and canclose address edits[0] to edits[3] by
  // number, so a new order in optionrows must be carried into both.
  for (std::size_t i = 0; i < optioncount; ++i) {
    const Toptionrow& r = optionrows[i];
    row();
    addstatic(r.label, QString::fromUtf8(r.text))->setMinimumWidth(170);
    edits[i] = addedit(r.edit, new TMyPXPictureValidator(r.picture, false));
    edits[i]->setMaximumWidth(70);
    auto* arrows = addcontrol(r.spin, new TSpinArrows(this));
    // i is captured by value, since the signal arrives long after the loop has ended.
    connect(arrows, &TSpinArrows::scrolled, this, [this, i](int code) { spinrow(i, code); });
    end();
  }
  bymagnitude = addradio(idbymagnitude, QStringLiteral("Ordina per magnitudine"));
  bydistance = addradio(idbydistance, QStringLiteral("Ordina per distanza"));
  addbuttons();
}

void TGuideStar::setupwindow() {
  edits[0]->setText(fromcp1252(guidemagnitudetext(guideoptions.maglimit)));
  edits[1]->setText(fromcp1252(guidemagnitudetext(guideoptions.magmin)));
  edits[2]->setText(QString::number(guideoptions.maxdist));
  edits[3]->setText(QString::number(guideoptions.mindist));
  (guideoptions.sortbydistance ? bydistance : bymagnitude)->setChecked(true);
}

// Finds the row by its spin id: 903 matches optionrows[2], so the maximum distance is stepped. An
// unknown id changes nothing.
void TGuideStar::EvVScroll(int id, int code) {
  for (std::size_t i = 0; i < optioncount; ++i)
    if (optionrows[i].spin == id) spinrow(i, code);
}

void TGuideStar::spinrow(std::size_t row, int code) {
  // Only a line up or down acts.
  if (code != 0 && code != 1) return;
  // Up raises the value: code 0 gives 1, code 1 gives -1.
  const int step = code == 0 ? 1 : -1;
  TEdit* edit = edits[row];
  const std::string t = edittext(edit);
  switch (optionrows[row].kind) {
    case Tspinkind::magnitude: edit->setText(fromcp1252(spinmagnitude(t, false, step))); break;
    case Tspinkind::optionalmagnitude: edit->setText(fromcp1252(spinmagnitude(t, true, step))); break;
    case Tspinkind::distance: edit->setText(fromcp1252(spindistance(t, step))); break;
  }
}

// No entry keeps the dialog open, as the result is true whatever readguideoptions makes of the
// texts.
bool TGuideStar::canclose() {
  readguideoptions(edittext(edits[0]), edittext(edits[1]), edittext(edits[2]), edittext(edits[3]),
                   !bymagnitude->isChecked(), guideoptions);
  return true;
}

// ---- The list ---------------------------------------------------------------------------------------------------------

TGuideStarList::TGuideStarList(QWidget* parent, std::vector<Tguidestar> stars)
    : THelpDialog(parent, 4028), stars_(std::move(stars)) {
  setWindowTitle(QStringLiteral("Stelle trovate"));
  // The window is deleted when it closes, so the pointer findguidestars returns is valid only
  // until then.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  list = addlist(idstarlist);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumWidth(360);
  QFont fixed(QStringLiteral("Monospace"));
  // The hint asks for another typewriter font where Monospace is not installed.
  fixed.setStyleHint(QFont::TypeWriter);
  list->setFont(fixed);
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { point(); });
  row();
  QPushButton* pointbutton = addbutton(idpoint, QStringLiteral("Punta"));
  // With autoDefault on, this button would take the Enter key from OK while it has the focus.
  pointbutton->setAutoDefault(false);
  stretch();
  addbutton(idok, QStringLiteral("OK"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(pointbutton, [this] { point(); });
}

void TGuideStarList::setupwindow() {
  list->clear();
  // Lines are added in the order of stars_ and must stay so, because point() uses the row as an
  // index.
  for (const Tguidestar& s : stars_) list->addItem(fromcp1252(guidestarline(s)));
  list->setCurrentRow(-1);  // no line chosen at first
  list->clearSelection();
}

void TGuideStarList::point() {
  // A line chosen by the user (the list's current row alone, which the focus sets, is not a choice).
  const QList<QListWidgetItem*> chosen = list->selectedItems();
  if (chosen.isEmpty()) return;
  const int i = list->row(chosen.front());
  // Tested before the cast, which would turn -1 into a huge index.
  if (i < 0 || i >= static_cast<int>(stars_.size())) return;
  const Tguidestar& s = stars_[static_cast<std::size_t>(i)];
  // The record goes as a pair of pointers, its first element and one past its last.
  chartwindow().centrestar(s.record.data(), s.record.data() + s.record.size());
  telescoperedraw();
}

// ---- The command -------------------------------------------------------------------------------------------------------

TGuideStarList* findguidestars(QWidget* parent) {
  TGuideStar options(parent);
  if (options.Execute() != idok) return nullptr;
  std::vector<Tguidestar> stars;
  {
    // The block ends the hourglass before the notice or the list appears.
    TWaitCursor wait;
    stars = searchguidestars(guideoptions);
  }
  if (stars.empty()) {
    telescopenotice(parent, uistring(ui::noguidestars), uistring(ui::noguidestarscaption));
    return nullptr;
  }
  auto* list = new TGuideStarList(parent, std::move(stars));
  list->Create();
  return list;
}
