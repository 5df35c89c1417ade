// "Imposta ingrandimento" (see settings/windows/zoomdialog.h).
#include "settings/windows/zoomdialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/view/camera.h"
#include "chart/view/screencoords.h"
#include "core/base/projection.h"
#include "widgets/trackbar.h"
#include "widgets/uitext.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int { idslider = 650, idfield = 801 };
}  // namespace

TZoomDialog::TZoomDialog(QWidget* parent) : THelpDialog(parent, 4019) {
  setWindowTitle(QStringLiteral("Imposta ingrandimento"));
  row();
  column();
  field = addstatic(idfield, QStringLiteral("00000"));
  field->setAlignment(Qt::AlignCenter);
  for (const Tzoompreset& p : zoompresets) {
    row();
    auto* button = addbutton(p.id, QString());
    button->setFixedSize(16, 16);
    addstatic(idnone, QString::fromUtf8(p.caption));
    stretch();
    end();
    oncommand(button, [this, degrees = p.degrees] { presetchosen(degrees); });
  }
  end();
  slider = addcontrol(idslider, new TTrackBar(this, idslider));
  slider->setOrientation(Qt::Vertical);
  slider->setInvertedAppearance(true);  // step 0 (the widest field) at the top
  slider->setMinimumHeight(230);
  end();
  addbuttons();
  onchange(slider, [this] { preview(slider->GetPosition()); });
  oncommand(idok, [this] { accepted(); });
}

void TZoomDialog::presetchosen(double degrees) {
  const int step = closeststep(degrees);
  slider->MoveThumb(step);
  preview(step);
}

void TZoomDialog::accepted() { setzoomstep(slider->GetPosition()); }

void TZoomDialog::setupwindow() {
  openingstep = zoomstep;
  live.keep([step = openingstep] { setzoomstep(step); });
  slider->SetRange(0, zoommaxstep);
  slider->SetTicFreq(1);
  slider->MoveThumb(openingstep);
  preview(openingstep);
  slider->setFocus();  // the keys move the slider from the start
}

double TZoomDialog::diagonalfield() {
  initprojection();
  return 2.0 * std::acos(std::clamp(cornercos, -1.0, 1.0));
}

int TZoomDialog::closeststep(double degrees) {
  const int was = zoomstep;
  const double target = degrees * std::numbers::pi / 180.0;
  int best = 0;
  double bestdifference = 0;
  for (int step = 0; step <= zoommaxstep; ++step) {
    setzoomstep(step);
    const double difference = std::fabs(diagonalfield() - target);
    if (step == 0 || difference < bestdifference) best = step, bestdifference = difference;
  }
  setzoomstep(was);
  initprojection();
  return best;
}

void TZoomDialog::preview(int step) {
  setzoomstep(step);
  char text[32];
  anglelabel(text, sizeof text, diagonalfield());
  field->setText(fromcp1252(text));
  live.changed();
}

int runzoomdialog(QWidget* parent) {
  TZoomDialog dialog(parent);
  return dialog.Execute();
}
