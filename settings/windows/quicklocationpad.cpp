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
#include "settings/windows/padglyphs.h"
#include "widgets/bitmaps.h"
#include "widgets/chartwindow.h"
#include "widgets/uitext.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int { idpad = 601, idheight = 602, idhome = 603, idflight = 604, idposition = 101 };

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
  pad = addcontrol(idpad, new TBitButton(this, Tbitbuttonpictures{padpicture, padpicturepressed,
                                                 padpicturenight, padpicturenightpressed}));
  pad->setFixedSize(84, 84);
  heightslider = addcontrol(idheight, new TBitButton(this, Tbitbuttonpictures{heightpicture, heightpicturepressed,
                                                 heightpicturenight, heightpicturenightpressed}));
  heightslider->setFixedSize(24, 84);
  column();
  home = addcontrol(idhome, new TBitButton(this, Tbitbuttonpictures{homepicture, homepicturepressed,
                                                 homepicturenight, homepicturenightpressed}));
  home->setFixedSize(32, 32);
  flightbutton = addcontrol(idflight, new TBitButton(this, Tbitbuttonpictures{flightpicture, flightpicturepressed,
                                                 flightpicturenight, flightpicturenightpressed}));
  flightbutton->setFixedSize(32, 32);
  stretch();
  end();
  end();
  position = addcontrol(idposition, new QPlainTextEdit(this));
  position->setReadOnly(true);
  position->setFixedHeight(60);
  position->setMinimumWidth(200);
  oncommand(pad, [this] { padpressed(); });
  oncommand(heightslider, [this] { heightpressed(); });
  oncommand(home, [] { backtosite(); });
  oncommand(flightbutton, [] { flight(); });
}

void TQuickLocation::padpressed() {
  float u = 0, v = 0;
  pad->ClickPosition(u, v);
  padclick(u, v);
}

void TQuickLocation::heightpressed() {
  float u = 0, v = 0;
  heightslider->ClickPosition(u, v);
  heightclick(v);
}

void TQuickLocation::backtosite() {
  quickbacktosite();
  changed();
}

void TQuickLocation::flight() {
  if (startflight()) changed();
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
  flightbutton->setEnabled(pointing_mode == 3);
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
