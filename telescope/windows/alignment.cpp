#include "telescope/windows/alignment.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "core/base/uistrings.h"
#include "widgets/uitext.h"
#include "telescope/windows/host.h"
#include "widgets/chartwindow.h"
#include "telescope/windows/panel.h"

bool alignmentrunning = false;
int alignmentindex = -1;

namespace {

TTelescope* telescope() { return telescopestate.telescope.get(); }

// Beside the panel: at its right edge (or as far right as the screen allows) and its top.
void placebesidepanel(QWidget& dialog) {
  if (!telescopewindow) return;
  const QRect panel = telescopewindow->frameGeometry();
  int x = panel.right();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    x = std::min(x, screen->availableGeometry().right() - dialog.width());
  dialog.move(x, panel.top());
}

std::string pairtext(const Talignmentpair& p) {
  return std::string(p.name1 ? p.name1 : "") + " - " + (p.name2 ? p.name2 : "");
}

// The controls' ids (their names for tests and help pages).
enum : int {
  idchooseprompt = 101,
  idpairlist = 501,
  idpointprompt = 102,
  idcentre = 601,
  idslew = 602,
};

}  // namespace

// ---- Choosing the pair --------------------------------------------------------------------------------------------

TTSASelect::TTSASelect(QWidget* parent, const std::vector<Talignmentpair>& pairs)
    : THelpDialog(parent, 4067), pairs_(pairs) {
  setWindowTitle(uitext(ui::alignmentcaption));
  addstatic(idchooseprompt, QStringLiteral("Scegliere la coppia di stelle da utilizzare per l'allineamento."))->setWordWrap(true);
  list = addlist(idpairlist);
  row();
  stretch();
  addbutton(idok, QStringLiteral("OK"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
}

void TTSASelect::setupwindow() {
  list->clear();
  for (const Talignmentpair& p : pairs_) list->addItem(fromcp1252(pairtext(p)));
  if (list->count() > 0) list->setCurrentRow(0);
}

bool TTSASelect::canclose() {
  const int i = list->currentRow();
  // No telescope any more, or no pair to choose: the flow ends without one.
  if (!telescope() || i < 0 || i >= static_cast<int>(pairs_.size())) {
    closedialog(idcancel);
    return false;
  }
  alignmentindex = i;
  return true;
}

// ---- Aligning on one star ------------------------------------------------------------------------------------------

TTSAAlign::TTSAAlign(QWidget* parent, Talignmentstar star, QPointer<TLX200Window> panel)
    : THelpDialog(parent, 4068), star_(std::move(star)), panel_(std::move(panel)) {
  addstatic(idpointprompt, QStringLiteral("Puntare con precisione la stella nel campo di vista del telescopio utilizzando la "
                                "pulsantiera e premere Allinea."))
      ->setWordWrap(true);
  row();
  QPushButton* centre = addbutton(idcentre, QStringLiteral("Centra"));
  centre->setAutoDefault(false);
  slew = addbutton(idslew, QStringLiteral("Punta"));
  slew->setAutoDefault(false);
  end();
  row();
  addbutton(idok, QStringLiteral("Allinea"))->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"))->setAutoDefault(false);
  end();
  oncommand(centre, [this] {
    if (!telescope()) {
      closedialog(idcancel);
      return;
    }
    chartwindow().centredate(star_.ra, star_.dec);
    telescoperedraw();
  });
  oncommand(slew, [this] {
    if (!telescope()) {
      closedialog(idcancel);
      return;
    }
    if (!(telescope()->GetCapabilities() & telescopecap_goto) || !panel_ || !panel_->link() ||
        panel_->link()->finished())
      return;
    const double ra = star_.ra, dec = star_.dec;
    panel_->link()->post([ra, dec](TTelescope& d) { d.GoTo(ra, dec); });
  });
}

void TTSAAlign::setupwindow() {
  setWindowTitle(fromcp1252(star_.name));
  slew->setEnabled(telescope() && (telescope()->GetCapabilities() & telescopecap_goto) && panel_);
}

// ---- The flow -------------------------------------------------------------------------------------------------------

int runalignmentdialog(THelpDialog& dialog) {
  if (!telescope()) return idcancel;
  dialog.setupdialog();
  dialog.adjustSize();
  placebesidepanel(dialog);
  // Not modal: the panel's buttons stay usable while the dialog waits.
  dialog.setModal(false);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::exit);
  dialog.show();
  return loop.exec();
}

void runtwostaralignment(TLX200Window* panel) {
  if (alignmentrunning) return;
  alignmentrunning = true;
  struct Tclear {
    ~Tclear() { alignmentrunning = false; }
  } clear;
  // The panel owns the flow's questions; "Punta" slews on its link while it lives.
  const QPointer<TLX200Window> owner = panel;

  if (!telescope() || !(telescope()->GetCapabilities() & telescopecap_alignment)) return;
  if (telescope()->IsAligned() && telescopeaskyes(owner, uistring(ui::alignresetquestion), uistring(ui::warningcaption))) {
    if (!telescope()) return;
    telescope()->ResetAlignment();
  }
  if (!telescope()) return;
  int count = 0;
  telescope()->GetAlignmentStars(&count, nullptr);
  count = std::clamp(count, 0, 10000);
  std::vector<Talignmentpair> pairs(static_cast<std::size_t>(count));
  if (count > 0) {
    int filled = count;
    telescope()->GetAlignmentStars(&filled, pairs.data());
  }

  alignmentindex = -1;
  TTSASelect select(nullptr, pairs);
  if (runalignmentdialog(select) != idok) return;
  if (alignmentindex < 0 || alignmentindex >= count) return;
  const Talignmentpair p = pairs[static_cast<std::size_t>(alignmentindex)];

  TTSAAlign first(nullptr, {p.name1 ? p.name1 : "", p.ra1, p.dec1}, owner);
  if (runalignmentdialog(first) != idok || !telescope()) return;
  if (!telescope()->AlignFirstStar(p.ra1, p.dec1)) {
    telescopenotice(owner, uistring(ui::alignfirstfailed), uistring(ui::alignmentcaption));
    return;
  }
  TTSAAlign second(nullptr, {p.name2 ? p.name2 : "", p.ra2, p.dec2}, owner);
  if (runalignmentdialog(second) != idok || !telescope()) return;
  const bool aligned = telescope()->AlignSecondStar(p.ra2, p.dec2);
  telescopenotice(owner, uistring(aligned ? ui::aligndone : ui::alignsecondfailed), uistring(ui::alignmentcaption));
}
