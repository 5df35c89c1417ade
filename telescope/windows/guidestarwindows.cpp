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

struct Toptionrow {
  int edit, spin, label;
  const char* text;
  const char* picture;
};
// "Magitudine" is the program's own spelling of these two labels.
constexpr Toptionrow optionrows[] = {
    {101, 901, 801, "Magitudine limite", "*#[.[#]]"},
    {102, 902, 802, "Magitudine minima", "[*#[.[#]]]"},
    {103, 903, 803, "Distanza massima (in primi)", "[#][#][#]"},
    {104, 904, 804, "Distanza minima (in primi)", "[#][#][#]"},
};

std::string edittext(const THelpDialog& d, int id) { return tocp1252(d.text(id)); }

}  // namespace

TGuideStar::TGuideStar(QWidget* parent) : THelpDialog(parent, 4027) {
  setWindowTitle(fromcp1252(uistring(ui::guidestarcaption)));
  for (const Toptionrow& r : optionrows) {
    row();
    addstatic(r.label, QString::fromUtf8(r.text))->setMinimumWidth(170);
    addedit(r.edit, new TMyPXPictureValidator(r.picture, false))->setMaximumWidth(70);
    auto* arrows = addcontrol(r.spin, new TSpinArrows(this));
    const int spin = r.spin;
    connect(arrows, &TSpinArrows::scrolled, this, [this, spin](int code) { EvVScroll(spin, code); });
    end();
  }
  addradio(701, QStringLiteral("Ordina per magnitudine"));
  addradio(702, QStringLiteral("Ordina per distanza"));
  addbuttons();
}

void TGuideStar::setupwindow() {
  settext(101, fromcp1252(guidemagnitudetext(guideoptions.maglimit)));
  settext(102, fromcp1252(guidemagnitudetext(guideoptions.magmin)));
  settext(103, QString::number(guideoptions.maxdist));
  settext(104, QString::number(guideoptions.mindist));
  setcheck(guideoptions.sortbydistance ? 702 : 701, 1);
}

void TGuideStar::EvVScroll(int id, int code) {
  // Only a line up or down acts.
  if (code != 0 && code != 1) return;
  const int step = code == 0 ? 1 : -1;
  const int edit = id - 800;
  const std::string t = edittext(*this, edit);
  switch (id) {
    case 901: settext(edit, fromcp1252(spinmagnitude(t, false, step))); break;
    case 902: settext(edit, fromcp1252(spinmagnitude(t, true, step))); break;
    case 903:
    case 904: settext(edit, fromcp1252(spindistance(t, step))); break;
    default: break;
  }
}

bool TGuideStar::canclose() {
  readguideoptions(edittext(*this, 101), edittext(*this, 102), edittext(*this, 103), edittext(*this, 104),
                   checkstate(701) != 1, guideoptions);
  return true;
}

// ---- The list ---------------------------------------------------------------------------------------------------------

TGuideStarList::TGuideStarList(QWidget* parent, std::vector<Tguidestar> stars)
    : THelpDialog(parent, 4028), stars_(std::move(stars)) {
  setWindowTitle(QStringLiteral("Stelle trovate"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  QListWidget* list = addlist(501);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumWidth(360);
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  list->setFont(fixed);
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { point(); });
  row();
  addbutton(601, QStringLiteral("Punta"))->setAutoDefault(false);
  stretch();
  addbutton(idok, QStringLiteral("OK"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  oncommand(601, [this] { point(); });
}

void TGuideStarList::setupwindow() {
  auto* list = control<QListWidget>(501);
  list->clear();
  for (const Tguidestar& s : stars_) list->addItem(fromcp1252(guidestarline(s)));
  list->setCurrentRow(-1);  // no line chosen at first
  list->clearSelection();
}

void TGuideStarList::point() {
  // A line chosen by the user (the list's current row alone, which the focus sets, is not a choice).
  auto* list = control<QListWidget>(501);
  const QList<QListWidgetItem*> chosen = list->selectedItems();
  if (chosen.isEmpty()) return;
  const int i = list->row(chosen.front());
  if (i < 0 || i >= static_cast<int>(stars_.size())) return;
  const Tguidestar& s = stars_[static_cast<std::size_t>(i)];
  chartwindow().centrestar(s.record.data(), s.record.data() + s.record.size());
  telescoperedraw();
}

// ---- The command -------------------------------------------------------------------------------------------------------

TGuideStarList* findguidestars(QWidget* parent) {
  TGuideStar options(parent);
  if (options.Execute() != idok) return nullptr;
  std::vector<Tguidestar> stars;
  {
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
