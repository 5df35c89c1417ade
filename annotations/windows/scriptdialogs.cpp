// The small dialogs of the script editor (see annotations/windows/scriptdialogs.h).
#include "annotations/windows/scriptdialogs.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPixmap>
#include <QCheckBox>
#include <QRadioButton>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>

#include "annotations/callouts.h"
#include "annotations/slideinterpolation.h"
#include "annotations/textlabels.h"
#include "core/base/angletext.h"
#include "core/base/uistrings.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"
#include "widgets/windowservices.h"

Tcalloutdefaults calloutdefaults;
int pausewaitkey = 1;
Tmoviedefaults moviedefaults;

TCalloutColourButton::TCalloutColourButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setcolour(0);
}

void TCalloutColourButton::setcolour(std::uint32_t rgb) {
  colour_ = rgb & 0xFFFFFF;
  QPixmap swatch(24, 14);
  swatch.fill(QColor::fromRgb(static_cast<QRgb>(colour_)));
  QPainter frame(&swatch);
  frame.setPen(Qt::darkGray);
  frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  frame.end();
  setIcon(QIcon(swatch));
  setIconSize(swatch.size());
}

namespace {

constexpr std::size_t maxtimetext = 255;

std::string timetext(const QString& text) {
  std::string t = tocp1252(text);
  if (t.size() > maxtimetext) t.resize(maxtimetext);
  return t;
}

// Byte i of a font record (memory order of its words).
std::uint8_t logfontbyte(const Tlogfont& font, int i) {
  return static_cast<std::uint8_t>(font.words[static_cast<std::size_t>(i / 4)] >> (8 * (i % 4)));
}
void setlogfontbyte(Tlogfont& font, int i, std::uint8_t value) {
  std::uint32_t& word = font.words[static_cast<std::size_t>(i / 4)];
  const int shift = 8 * (i % 4);
  word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
}
constexpr int italicbyte = 20;
constexpr int facebyte = 28;
constexpr int facebytes = 32;

}  // namespace

void resetscriptdialogvalues() {
  calloutdefaults.reset();
  annotationfont = Tlogfont{};
  annotationfontset = false;
  pausewaitkey = 1;
  moviedefaults.reset();
  interpolationchoice.reset();
}

QFont logfonttoqfont(const Tlogfont& font) {
  QFont q;
  std::string face;
  for (int i = 0; i < facebytes; ++i) {
    const std::uint8_t b = logfontbyte(font, facebyte + i);
    if (b == 0) break;
    face.push_back(static_cast<char>(b));
  }
  if (!face.empty()) q.setFamily(fromcp1252(face));
  const long long height = std::llabs(static_cast<long long>(font.height()));
  if (height > 0) q.setPixelSize(static_cast<int>(std::clamp<long long>(height, 1, 400)));
  if (font.words[4] != 0) q.setWeight(static_cast<QFont::Weight>(std::clamp<std::uint32_t>(font.words[4], 1, 1000)));
  q.setItalic(logfontbyte(font, italicbyte) != 0);
  return q;
}

Tlogfont qfonttologfont(const QFont& q) {
  Tlogfont font;
  int pixels = q.pixelSize();
  if (pixels <= 0) pixels = static_cast<int>(q.pointSizeF() * 96.0 / 72.0 + 0.5);
  font.words[0] = static_cast<std::uint32_t>(-pixels);
  font.words[4] = static_cast<std::uint32_t>(q.weight());
  setlogfontbyte(font, italicbyte, q.italic() ? 1 : 0);
  const std::string face = tocp1252(q.family());
  for (int i = 0; i < facebytes - 1 && i < static_cast<int>(face.size()); ++i)
    setlogfontbyte(font, facebyte + i, static_cast<std::uint8_t>(face[static_cast<std::size_t>(i)]));
  return font;
}

// ---- The font chooser ---------------------------------------------------------------------------------------------

TCalloutFontDialog::TCalloutFontDialog(QWidget* parent, const Tlogfont& font, std::uint32_t rgb)
    : THelpDialog(parent, 0) {
  setWindowTitle(uitext(ui::calloutfonttitle.index + 40000));
  auto* fonts = new QFontDialog(this);
  fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts->setWindowFlags(Qt::Widget);
  fonts->setCurrentFont(logfonttoqfont(font));
  addcontrol(101, static_cast<QWidget*>(fonts));
  // The chooser is a dialog of its own: its Enter and Esc close this one.
  connect(fonts, &QDialog::accepted, this, [this] { click(idok); });
  connect(fonts, &QDialog::rejected, this, [this] { click(idcancel); });
  row();
  auto* colour = addcontrol(601, new TCalloutColourButton(uitext(ui::calloutfontcolour.index + 40000), this));
  colour->setAutoDefault(false);
  colour->setcolour(rgb);
  end();
  addbuttons(false);
  oncommand(601, [this] {
    std::uint32_t chosen = control<TCalloutColourButton>(601)->colour();
    if (windowservices.choosecolour(this, chosen)) control<TCalloutColourButton>(601)->setcolour(chosen);
  });
}

Tlogfont TCalloutFontDialog::font() const {
  const auto* fonts = qobject_cast<const QFontDialog*>(control(101));
  return fonts ? qfonttologfont(fonts->currentFont()) : Tlogfont{};
}

std::uint32_t TCalloutFontDialog::colour() const { return control<TCalloutColourButton>(601)->colour(); }

// ---- The callout text dialog -------------------------------------------------------------------------------------

TDiaCalloutDialog::TDiaCalloutDialog(QWidget* parent) : THelpDialog(parent, 4045) {
  setWindowTitle(QStringLiteral("Inserimento testo"));
  edit = addcontrol(101, new QPlainTextEdit(this));
  edit->setTabChangesFocus(true);
  edit->setMinimumSize(320, 120);
  row();
  addcontrol(601, new TCalloutColourButton(QStringLiteral("Colore carattere..."), this));
  addcontrol(602, new TCalloutColourButton(QStringLiteral("Colore sfondo..."), this));
  addcontrol(603, new TCalloutColourButton(QStringLiteral("Colore bordo..."), this));
  end();
  row();
  addbutton(604, QStringLiteral("Carattere..."));
  addcheck(201, QStringLiteral("Sfondo"));
  addcheck(202, QStringLiteral("Bordo"));
  end();
  addbuttons();
  for (int id : {601, 602, 603, 604}) control<QPushButton>(id)->setAutoDefault(false);
  oncommands(601, 603, [this](int id) { choosecolourof(id); });
  oncommand(604, [this] { choosefont(); });
  oncommand(idok, [this] {
    calloutdefaults.text = tocp1252(edit->toPlainText());
    calloutdefaults.font = annotationfont;
    edit->document()->setModified(false);
    storeswitches();
  });
  oncommand(idcancel, [this] {
    edit->document()->setModified(false);
    storeswitches();
  });
}

void TDiaCalloutDialog::setupwindow() {
  if (!annotationfontset) {
    annotationfont = Tlogfont{};
    annotationfontset = true;
  }
  edit->setFont(logfonttoqfont(annotationfont));
  if (!calloutdefaults.initialtext.empty()) edit->setPlainText(fromcp1252(calloutdefaults.initialtext));
  control<TCalloutColourButton>(601)->setcolour(calloutdefaults.textcolour);
  control<TCalloutColourButton>(602)->setcolour(calloutdefaults.backgroundcolour);
  control<TCalloutColourButton>(603)->setcolour(calloutdefaults.bordercolour);
  setcheck(201, calloutdefaults.backgroundswitch ? 1 : 0);
  setcheck(202, calloutdefaults.borderswitch ? 1 : 0);
  edit->setFocus();
}

std::uint32_t TDiaCalloutDialog::buttoncolour(int id) const {
  const TCalloutColourButton* b = control<TCalloutColourButton>(id);
  return b ? b->colour() : 0;
}

void TDiaCalloutDialog::choosecolourof(int id) {
  std::uint32_t& target = id == 601   ? calloutdefaults.textcolour
                          : id == 602 ? calloutdefaults.backgroundcolour
                                      : calloutdefaults.bordercolour;
  std::uint32_t rgb = target;
  if (!windowservices.choosecolour(this, rgb)) return;
  target = rgb & 0xFFFFFF;
  control<TCalloutColourButton>(id)->setcolour(target);
}

void TDiaCalloutDialog::choosefont() {
  Tlogfont font = annotationfont;
  std::uint32_t rgb = calloutdefaults.textcolour;
  {
    TCalloutFontDialog chooser(this, font, rgb);
    if (chooser.Execute() != idok) return;
    font = chooser.font();
    rgb = chooser.colour();
  }
  // The chooser's colour is the text colour from now on.
  calloutdefaults.textcolour = rgb & 0xFFFFFF;
  control<TCalloutColourButton>(601)->setcolour(calloutdefaults.textcolour);
  annotationfont = font;
  annotationfontset = true;
  edit->setFont(logfonttoqfont(font));
  edit->update();
}

void TDiaCalloutDialog::storeswitches() {
  calloutdefaults.backgroundswitch = checkstate(201) == 1;
  calloutdefaults.borderswitch = checkstate(202) == 1;
}

// ---- The callout deletion dialog ------------------------------------------------------------------------------------

TDiaDelCalloutDialog::TDiaDelCalloutDialog(QWidget* parent) : THelpDialog(parent, 4055) {
  setWindowTitle(QStringLiteral("Cancella testo"));
  addstatic(801, QStringLiteral("Scegli quale testo cancellare"));
  QListWidget* list = addlist(501);
  list->setSortingEnabled(true);
  list->setMinimumSize(260, 140);
  addbuttons(false);
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { click(idok); });
  oncommand(idok, [this, list] {
    const QListWidgetItem* item = list->currentItem();
    if (item && item->isSelected()) chosen = item->data(Qt::UserRole).toInt();
  });
}

int TDiaDelCalloutDialog::Execute() {
  if (callouts.empty()) return idcancel;
  return THelpDialog::Execute();
}

void TDiaDelCalloutDialog::setupwindow() {
  QListWidget* list = control<QListWidget>(501);
  for (std::size_t i = 0; i < callouts.size(); ++i) {
    std::string text = callouttitle(callouts[i]);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    auto* item = new QListWidgetItem(fromcp1252(text));
    item->setData(Qt::UserRole, static_cast<int>(i));
    list->addItem(item);
  }
}

// ---- The pause dialog --------------------------------------------------------------------------------------------------

TDiaPauseDialog::TDiaPauseDialog(QWidget* parent) : THelpDialog(parent, 4044) {
  setWindowTitle(QStringLiteral("Pausa script"));
  addcheck(201, QStringLiteral("Attendi tasto"));
  row();
  addstatic(801, QStringLiteral("Pausa per"));
  addedit(101, new TTimeStringValidator);
  auto* arrows = addcontrol(901, new TSpinArrows(this));
  end();
  addbuttons();
  connect(arrows, &TSpinArrows::scrolled, this, [this](int code) { spin(code); });
  oncommand(201, [this] {
    pausewaitkey = checkstate(201) == 1 ? 1 : 0;
    follow();
  });
  // The values are taken before the edit is checked: a refused text is kept all the same.
  oncommand(idok, [this] {
    pausewaitkey = checkstate(201) == 1 ? 1 : 0;
    interpolationchoice.durationtext = timetext(text(101));
  });
}

void TDiaPauseDialog::setupwindow() {
  settext(101, fromcp1252(interpolationchoice.durationtext));
  setcheck(201, pausewaitkey == 1 ? 1 : 0);
  follow();
}

void TDiaPauseDialog::follow() {
  const bool on = checkstate(201) != 1;
  enable(101, on);
  enable(901, on);
}

void TDiaPauseDialog::spin(int code) {
  const std::string now = tocp1252(text(101));
  if (code == 0) settext(101, fromcp1252(timespanstepup(now.c_str(), false)));
  if (code == 1) settext(101, fromcp1252(timespanstepdown(now.c_str(), false)));
}

// ---- The movie dialog -------------------------------------------------------------------------------------------------

TDiaAnimationDialog::TDiaAnimationDialog(QWidget* parent) : THelpDialog(parent, 4043) {
  setWindowTitle(QStringLiteral("Animazione script"));
  auto* modes = group(401, QString());
  auto* step = addradio(701, QStringLiteral("Passo fisso"));
  auto* movie = addradio(702, QStringLiteral("Moviola"));
  end();
  modes->setFlat(true);
  auto* buttons = new QButtonGroup(modes);
  buttons->addButton(step);
  buttons->addButton(movie);
  addstatic(801, fromcp1252(uistring(ui::movieeverystep)));
  row();
  addstatic(802, QStringLiteral("avanza di"));
  addedit(101, new TTimeStringValidator);
  auto* arrows1 = addcontrol(901, new TSpinArrows(this));
  end();
  addcheck(201, QStringLiteral("Usa ora interna del computer"));
  row();
  addstatic(803, fromcp1252(uistring(ui::moviewait)));
  addedit(102, new TTimeStringValidator);
  auto* arrows2 = addcontrol(902, new TSpinArrows(this));
  end();
  addstatic(804, QStringLiteral("tra due passi successivi dell'animazione"));
  row();
  addstatic(805, QStringLiteral("L'animazione prosegue per"));
  addedit(103, new TTimeStringValidator);
  auto* arrows3 = addcontrol(903, new TSpinArrows(this));
  end();
  addcheck(202, QStringLiteral("Cancella i testi presenti"));
  addcheck(203, QStringLiteral("Cicla animazione"))->setVisible(false);
  addbuttons();
  control<QLabel>(803)->setWordWrap(true);
  connect(arrows1, &TSpinArrows::scrolled, this, [this](int code) { spin(101, code); });
  connect(arrows2, &TSpinArrows::scrolled, this, [this](int code) { spin(102, code); });
  connect(arrows3, &TSpinArrows::scrolled, this, [this](int code) { spin(103, code); });
  oncommand(701, [this] { showmode(); });
  oncommand(702, [this] { showmode(); });
  oncommand(201, [this] {
    moviedefaults.realtime = checkstate(201) == 1;
    followclock();
  });
  oncommand(idok, [this] {
    moviedefaults.mode = checkstate(701) == 1 ? 0 : 1;
    moviedefaults.steptext = timetext(text(101));
    moviedefaults.waittext = timetext(text(102));
    moviedefaults.durationtext = timetext(text(103));
    moviedefaults.realtime = checkstate(201) == 1;
    interpolationchoice.deletecallouts = checkstate(202) == 1;
    moviedefaults.cycle = checkstate(203) == 1;
  });
}

void TDiaAnimationDialog::setupwindow() {
  setcheck(moviedefaults.mode == 0 ? 701 : 702, 1);
  settext(101, fromcp1252(moviedefaults.steptext));
  settext(102, fromcp1252(moviedefaults.waittext));
  settext(103, fromcp1252(moviedefaults.durationtext));
  setcheck(201, moviedefaults.realtime ? 1 : 0);
  setcheck(202, interpolationchoice.deletecallouts ? 1 : 0);
  setcheck(203, moviedefaults.cycle ? 1 : 0);
  followclock();
  showmode();
}

void TDiaAnimationDialog::followclock() {
  const bool on = checkstate(201) != 1;
  enable(101, on);
  enable(901, on);
}

void TDiaAnimationDialog::showmode() {
  const bool stepped = checkstate(701) == 1;
  settext(801, fromcp1252(uistring(stepped ? ui::movieeverystep : ui::movieeverysecond)));
  settext(803, fromcp1252(uistring(stepped ? ui::moviewait : ui::moviesmoothness)));
  for (int id : {804, 102, 902}) control(id)->setVisible(stepped);
  update();
}

void TDiaAnimationDialog::spin(int id, int code) {
  const std::string now = tocp1252(text(id));
  if (code == 0) settext(id, fromcp1252(timespanstepup(now.c_str(), true)));
  if (code == 1) settext(id, fromcp1252(timespanstepdown(now.c_str(), true)));
}
