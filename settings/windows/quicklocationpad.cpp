// "Posizionamento" (see settings/windows/quicklocationpad.h).
#include "settings/windows/quicklocationpad.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include "chart/view/framestate.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "settings/quicklocation.h"
#include "widgets/bitmaps.h"
#include "widgets/chartwindow.h"
#include "widgets/uitext.h"

namespace {
QPointer<TQuickLocation>& thepad() {
  static QPointer<TQuickLocation> pad;
  return pad;
}
// A move of the observer: the chart is built again for the new site.
void changed() {
  site_changed = 1;
  view_dirty = 1;
  chartwindow().invalidate();
}
}  // namespace

TQuickLocation::TQuickLocation(QWidget* parent) : THelpDialog(parent, 4087) {
  setWindowTitle(QStringLiteral("Posizionamento"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, true);
  row();
  auto* pad = addcontrol(601, new TBitButton(this, 6004));
  pad->setFixedSize(84, 84);
  auto* slider = addcontrol(602, new TBitButton(this, 6008));
  slider->setFixedSize(24, 84);
  column();
  addcontrol(603, new TBitButton(this, 6012))->setFixedSize(32, 32);
  addcontrol(604, new TBitButton(this, 6016))->setFixedSize(32, 32);
  stretch();
  end();
  end();
  position = addcontrol(101, new QPlainTextEdit(this));
  position->setReadOnly(true);
  position->setFixedHeight(60);
  position->setMinimumWidth(200);
  oncommand(601, [this, pad] {
    float u = 0, v = 0;
    pad->ClickPosition(u, v);
    padclick(u, v);
  });
  oncommand(602, [this, slider] {
    float u = 0, v = 0;
    slider->ClickPosition(u, v);
    heightclick(v);
  });
  oncommand(603, [] {
    quickbacktosite();
    changed();
  });
  oncommand(604, [] {
    if (startflight()) changed();
  });
}

void TQuickLocation::padclick(float u, float v) {
  if (quickpad(u, v)) changed();
}

void TQuickLocation::heightclick(float v) {
  if (quickheight(v)) changed();
}

void TQuickLocation::refresh() {
  const QString text = fromcp1252(quicklocationtext()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (position->toPlainText() != text) position->setPlainText(text);
  enable(604, pointing_mode == 3);
}

QString TQuickLocation::positiontext() const { return position->toPlainText(); }

void TQuickLocation::keyPressEvent(QKeyEvent* event) {
  // The chart's keys keep working while the pad has the focus; Escape closes the pad.
  if (event->key() != Qt::Key_Escape && parentWidget()) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QApplication::sendEvent(parentWidget(), &copy);
    return;
  }
  THelpDialog::keyPressEvent(event);
}

void openquicklocation(QWidget* parent) {
  closequicklocation();
  auto* pad = new TQuickLocation(parent);
  thepad() = pad;
  pad->Create();
  pad->refresh();
  pad->activateWindow();
  pad->setFocus();
}

void refreshquicklocation() {
  if (TQuickLocation* pad = thepad().data(); pad && pad->isVisible()) pad->refresh();
}

TQuickLocation* quicklocationpad() { return thepad().data(); }

void closequicklocation() {
  if (TQuickLocation* pad = thepad().data()) delete pad;
  thepad() = nullptr;
}
