// The windows of the slide show (see annotations/windows/scriptwindows.h).
#include "annotations/windows/scriptwindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptplayer.h"
#include "annotations/slideinterpolation.h"
#include "core/base/angletext.h"
#include "widgets/bitmaps.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"


namespace {

constexpr QRgb kFace = qRgb(192, 192, 192);  // shows as the button face
constexpr int kDialogUnitX = 2, kDialogUnitY = 2;  // pixels per dialog unit of the bar (224 x 16 units)

// ---- The pictures of the bar's buttons --------------------------------------------------------------------------

enum class Tsign { back, forward, stop, pause };

// The bar's buttons in their order, with their pictures' names.
struct Tbarbutton {
  Tsign sign;
  const char* picture;
};
constexpr Tbarbutton barbuttons[] = {
    {Tsign::back, "script bar back"},
    {Tsign::forward, "script bar forward"},
    {Tsign::stop, "script bar stop"},
    {Tsign::pause, "script bar pause"},
};

// The controls' ids (their names for tests and help pages).
enum : int {
  idback = 601,
  idforward = 602,
  idstop = 603,
  idpause = 604,
  idslidelist = 501,
  idkindgroup = 401,
  iduniform = 701,
  ideased = 702,
  iddurationlabel = 801,
  idduration = 101,
  iddurationarrows = 901,
  iddeletecallouts = 201,
};

QImage barpicture(Tsign sign, bool pressed, bool night) {
  QImage image(56 * kDialogUnitX, 16 * kDialogUnitY, QImage::Format_RGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = night ? QColor(255, 70, 70) : QColor(20, 20, 60);
  const QColor bevel = pressed ? QColor(110, 110, 110) : QColor(240, 240, 240);
  p.setPen(QPen(bevel, 2));
  p.drawRect(image.rect().adjusted(1, 1, -2, -2));
  const QPointF c(image.width() / 2.0 + (pressed ? 1 : 0), image.height() / 2.0 + (pressed ? 1 : 0));
  const double h = image.height() * 0.32;
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  switch (sign) {
    case Tsign::back:
      p.drawPolygon(QPolygonF({c + QPointF(-h, 0), c + QPointF(h * 0.7, -h), c + QPointF(h * 0.7, h)}));
      break;
    case Tsign::forward:
      p.drawPolygon(QPolygonF({c + QPointF(h, 0), c + QPointF(-h * 0.7, -h), c + QPointF(-h * 0.7, h)}));
      break;
    case Tsign::stop: {
      p.setBrush(night ? QColor(140, 0, 0) : QColor(210, 30, 30));
      p.drawEllipse(c, h * 1.6, h * 1.05);
      p.setPen(QPen(night ? QColor(255, 120, 120) : Qt::white, 2.5));
      const double d = h * 0.5;
      p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
      p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
      break;
    }
    case Tsign::pause:
      p.drawRect(QRectF(c.x() - h * 0.7, c.y() - h, h * 0.5, 2 * h));
      p.drawRect(QRectF(c.x() + h * 0.2, c.y() - h, h * 0.5, 2 * h));
      break;
  }
  return image;
}

QPointer<TScriptInterface>& bar() {
  static QPointer<TScriptInterface> instance;
  return instance;
}
bool presentationmode = false;

void endthescript() { scripthost().endscript(); }
void refreshthetoolbar() { scripthost().refreshtoolbar(); }

}  // namespace

void registerscriptbarpictures() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const Tbarbutton& b : barbuttons)
    for (const bool night : {false, true})
      for (const bool pressed : {false, true})
        registerpicture(bitbuttonpicture(b.picture, pressed, night),
                        [sign = b.sign, pressed, night] { return barpicture(sign, pressed, night); });
}

// ---- The control bar --------------------------------------------------------------------------------------------

TScriptInterface::TScriptInterface(QWidget* parent) : THelpDialog(parent, 4088) {
  registerscriptbarpictures();
  setWindowTitle(QStringLiteral("Controllo script"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  QBoxLayout* strip = row();
  strip->setSpacing(0);
  strip->setContentsMargins(0, 0, 0, 0);
  if (layout()) layout()->setContentsMargins(0, 0, 0, 0);
  const int ids[] = {idback, idforward, idstop, idpause};
  TBitButton* buttons[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    buttons[i] = addcontrol(ids[i], new TBitButton(this, barbuttons[i].picture));
    buttons[i]->setFixedSize(56 * kDialogUnitX, 16 * kDialogUnitY);
    buttons[i]->setFocusPolicy(Qt::NoFocus);
  }
  end();
  oncommand(buttons[0], [] {
    restartslide();
    if (scriptstate.currentslide < 0) nextslide();
    refreshthetoolbar();
  });
  oncommand(buttons[1], [] {
    if (playscript() != 0) endthescript();
    refreshthetoolbar();
  });
  oncommand(buttons[2], [] {
    endthescript();
    refreshthetoolbar();
  });
  oncommand(buttons[3], [] {});
  setFixedSize(224 * kDialogUnitX, 16 * kDialogUnitY);
}

void TScriptInterface::keyPressEvent(QKeyEvent* event) {
  // Every key but Esc goes on to the main window as well.
  if (event->key() != Qt::Key_Escape && parentWidget()) {
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<ushort>(event->count()));
    QApplication::sendEvent(parentWidget(), &copy);
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();  // the bar is never closed by Esc
    return;
  }
  THelpDialog::keyPressEvent(event);
}

TScriptInterface* showscriptinterface(QWidget* parent) {
  if (bar()) delete bar().data();
  auto* b = new TScriptInterface(parent);
  bar() = b;
  b->setAttribute(Qt::WA_DeleteOnClose, false);
  b->Create();
  b->show();
  b->raise();
  b->activateWindow();
  b->setFocus();
  presentationmode = true;
  return b;
}

TScriptInterface* scriptinterface() { return bar().data(); }

bool scriptbarshown() { return presentationmode; }

void closescriptinterface() {
  if (bar()) delete bar().data();
  presentationmode = false;
}

// ---- The slide chooser -------------------------------------------------------------------------------------------------

std::string slidechoiceline(int n) {
  const int index = slideindex(n);
  const std::string title = index < 0 ? std::string() : describescriptaction(scriptactions[static_cast<std::size_t>(index)]);
  char number[16];
  std::snprintf(number, sizeof number, "%2d", n);
  return std::string(number) + " - " + title;
}

TSelectDia::TSelectDia(QWidget* parent) : THelpDialog(parent, 4002) {
  setWindowTitle(QStringLiteral("Diapositive"));
  list = addlist(idslidelist);
  list->setMinimumSize(140 * 2, 106 * 2);
  row();
  stretch();
  QPushButton* close = addbutton(idok, QStringLiteral("Chiudi"));
  close->setDefault(true);
  addbutton(idhelp, QStringLiteral("Aiuto"));
  end();
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { click(idok); });
  oncommand(idok, [this] { chosen = list->currentRow() + 1; });
}

void TSelectDia::setupwindow() {
  for (int n = 1; slideindex(n) >= 0; ++n) list->addItem(fromcp1252(slidechoiceline(n)));
  if (list->count() > 0) list->setCurrentRow(0);
}

// ---- The interpolation dialog ------------------------------------------------------------------------------------------

TDiaInterDialog::TDiaInterDialog(QWidget* parent) : THelpDialog(parent, 4046) {
  setWindowTitle(QStringLiteral("Interpolazione"));
  auto* kinds = group(idkindgroup, QString());
  uniform = addradio(iduniform, QStringLiteral("Interpola in modo uniforme"));
  eased = addradio(ideased, QStringLiteral("Interpola in modo non uniforme"));
  end();
  kinds->setFlat(true);
  auto* buttons = new QButtonGroup(kinds);
  buttons->addButton(uniform);
  buttons->addButton(eased);
  row();
  addstatic(iddurationlabel, QStringLiteral("Durata"));
  duration = addedit(idduration, new TTimeStringValidator);
  auto* arrows = addcontrol(iddurationarrows, new TSpinArrows(this));
  end();
  deletecallouts = addcheck(iddeletecallouts, QStringLiteral("Cancella i testi presenti"));
  addbuttons();
  connect(arrows, &TSpinArrows::scrolled, this, [this](int code) { spin(code); });
  oncommand(idok, [this] {
    interpolationchoice.kind = uniform->isChecked() ? 0 : 1;
    std::string span = tocp1252(duration->text());
    if (span.size() > 255) span.resize(255);
    interpolationchoice.durationtext = span;
    interpolationchoice.deletecallouts = deletecallouts->isChecked();
  });
}

void TDiaInterDialog::setupwindow() {
  duration->setText(fromcp1252(interpolationchoice.durationtext));
  (interpolationchoice.kind == 0 ? uniform : eased)->setChecked(true);
  deletecallouts->setChecked(interpolationchoice.deletecallouts);
}

void TDiaInterDialog::spin(int code) {
  const std::string now = tocp1252(duration->text());
  if (code == 0)
    duration->setText(fromcp1252(timespanstepup(now.c_str(), false)));
  else if (code == 1)
    duration->setText(fromcp1252(timespanstepdown(now.c_str(), false)));
}
