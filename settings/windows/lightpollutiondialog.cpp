// "Inquinamento luminoso" (see settings/windows/lightpollutiondialog.h).
#include "settings/windows/lightpollutiondialog.h"

#include <QLabel>

#include "chart/view/display.h"
#include "widgets/trackbar.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idsodiumlabel = 801, idmercurylabel = 802, idscalemargin = 800, idabsent = 101, idmediocre = 102, idworst = 103,
};
constexpr int kLabelWidth = 190;
constexpr int kSliderWidth = 260;
}  // namespace

TLPDialog::TLPDialog(QWidget* parent) : THelpDialog(parent, 4085) {
  setWindowTitle(QStringLiteral("Inquinamento luminoso"));
  sodium = addslider(idsodiumlabel, QStringLiteral("Luce da lampade al sodio"), sodiumsliderid);
  mercury = addslider(idmercurylabel, QStringLiteral("Luce da lampade al mercurio"), mercurysliderid);
  // The scale marks under the sliders: left, middle, right.
  row();
  addstatic(idscalemargin, QString())->setFixedWidth(kLabelWidth);
  addstatic(idabsent, QStringLiteral("Assente"))->setAlignment(Qt::AlignLeft);
  addstatic(idmediocre, QStringLiteral("Mediocre"))->setAlignment(Qt::AlignCenter);
  addstatic(idworst, QStringLiteral("Pessimo"))->setAlignment(Qt::AlignRight);
  end();
  addbuttons(false);
  onchange(sodium, [this] { sodiummoved(); });
  onchange(mercury, [this] { mercurymoved(); });
  oncommand(idok, [this] { accepted(); });
}

void TLPDialog::sodiummoved() {
  sodium_light_pollution = sodium->GetPosition();
  live.changed();
}

void TLPDialog::mercurymoved() {
  mercury_light_pollution = mercury->GetPosition();
  live.changed();
}

void TLPDialog::accepted() {
  sodium_light_pollution = sodium->GetPosition();
  mercury_light_pollution = mercury->GetPosition();
}

TTrackBar* TLPDialog::addslider(int labelid, const QString& label, int id) {
  row();
  addstatic(labelid, label)->setFixedWidth(kLabelWidth);
  TTrackBar* bar = addtrackbar(id);
  bar->SetRange(0, 100);
  bar->SetTicFreq(10, false);
  bar->setPageStep(10);
  bar->setMinimumWidth(kSliderWidth);
  end();
  return bar;
}

void TLPDialog::setupwindow() {
  live.keep(sodium_light_pollution);
  live.keep(mercury_light_pollution);
  sodium->MoveThumb(sodium_light_pollution);
  mercury->MoveThumb(mercury_light_pollution);
}

int runlightpollutiondialog(QWidget* parent) {
  TLPDialog dialog(parent);
  return dialog.Execute();
}
