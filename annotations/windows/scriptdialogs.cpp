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

// The controls' ids (their names for tests and help pages).
enum : int {
  // The font chooser.
  idfontchooser = 101,
  idfontcolour = 601,
  // The callout text dialog.
  idcallouttext = 101,
  idtextcolour = 601,
  idbackgroundcolour = 602,
  idbordercolour = 603,
  idcalloutfont = 604,
  idbackgroundswitch = 201,
  idborderswitch = 202,
  // The callout deletion dialog.
  iddeleteprompt = 801,
  idcalloutlist = 501,
  // The pause dialog.
  idwaitkey = 201,
  idpauselabel = 801,
  idpauseduration = 101,
  idpausearrows = 901,
  // The movie dialog.
  idmodegroup = 401,
  idstepmode = 701,
  idmoviemode = 702,
  idstepsentence = 801,
  idsteplabel = 802,
  idsteptext = 101,
  idsteparrows = 901,
  idrealtime = 201,
  idwaitsentence = 803,
  idwaittext = 102,
  idwaitarrows = 902,
  idwaitafter = 804,
  iddurationlabel = 805,
  iddurationtext = 103,
  iddurationarrows = 903,
  iddeletecallouts = 202,
  idcycle = 203,
};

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
  setWindowTitle(uitext(ui::calloutfonttitle));
  fonts = new QFontDialog(this);
  fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fonts->setWindowFlags(Qt::Widget);
  fonts->setCurrentFont(logfonttoqfont(font));
  addcontrol(idfontchooser, static_cast<QWidget*>(fonts));
  // The chooser is a dialog of its own: its Enter and Esc close this one.
  connect(fonts, &QDialog::accepted, this, [this] { click(idok); });
  connect(fonts, &QDialog::rejected, this, [this] { click(idcancel); });
  row();
  colourbutton = addcontrol(idfontcolour, new TCalloutColourButton(uitext(ui::calloutfontcolour), this));
  colourbutton->setAutoDefault(false);
  colourbutton->setcolour(rgb);
  end();
  addbuttons(false);
  oncommand(colourbutton, [this] { choosecolour(); });
}

void TCalloutFontDialog::choosecolour() {
  std::uint32_t chosen = colourbutton->colour();
  if (windowservices.choosecolour(this, chosen)) colourbutton->setcolour(chosen);
}

Tlogfont TCalloutFontDialog::font() const { return qfonttologfont(fonts->currentFont()); }

std::uint32_t TCalloutFontDialog::colour() const { return colourbutton->colour(); }

// ---- The callout text dialog -------------------------------------------------------------------------------------

TDiaCalloutDialog::TDiaCalloutDialog(QWidget* parent) : THelpDialog(parent, 4045) {
  setWindowTitle(QStringLiteral("Inserimento testo"));
  edit = addcontrol(idcallouttext, new QPlainTextEdit(this));
  edit->setTabChangesFocus(true);
  edit->setMinimumSize(320, 120);
  row();
  textcolour = addcontrol(idtextcolour, new TCalloutColourButton(QStringLiteral("Colore carattere..."), this));
  backgroundcolour =
      addcontrol(idbackgroundcolour, new TCalloutColourButton(QStringLiteral("Colore sfondo..."), this));
  bordercolour = addcontrol(idbordercolour, new TCalloutColourButton(QStringLiteral("Colore bordo..."), this));
  end();
  row();
  QPushButton* fontbutton = addbutton(idcalloutfont, QStringLiteral("Carattere..."));
  backgroundswitch = addcheck(idbackgroundswitch, QStringLiteral("Sfondo"));
  borderswitch = addcheck(idborderswitch, QStringLiteral("Bordo"));
  end();
  addbuttons();
  for (QPushButton* button : {static_cast<QPushButton*>(textcolour), static_cast<QPushButton*>(backgroundcolour),
                              static_cast<QPushButton*>(bordercolour), fontbutton})
    button->setAutoDefault(false);
  oncommand(textcolour, [this] { choosecolourof(textcolour, calloutdefaults.textcolour); });
  oncommand(backgroundcolour, [this] { choosecolourof(backgroundcolour, calloutdefaults.backgroundcolour); });
  oncommand(bordercolour, [this] { choosecolourof(bordercolour, calloutdefaults.bordercolour); });
  oncommand(fontbutton, [this] { choosefont(); });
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
  textcolour->setcolour(calloutdefaults.textcolour);
  backgroundcolour->setcolour(calloutdefaults.backgroundcolour);
  bordercolour->setcolour(calloutdefaults.bordercolour);
  backgroundswitch->setChecked(calloutdefaults.backgroundswitch);
  borderswitch->setChecked(calloutdefaults.borderswitch);
  edit->setFocus();
}

std::uint32_t TDiaCalloutDialog::buttoncolour(int id) const {
  const auto* button = control<TCalloutColourButton>(id);
  return button ? button->colour() : 0;
}

void TDiaCalloutDialog::choosecolourof(TCalloutColourButton* button, std::uint32_t& target) {
  std::uint32_t rgb = target;
  if (!windowservices.choosecolour(this, rgb)) return;
  target = rgb & 0xFFFFFF;
  button->setcolour(target);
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
  textcolour->setcolour(calloutdefaults.textcolour);
  annotationfont = font;
  annotationfontset = true;
  edit->setFont(logfonttoqfont(font));
  edit->update();
}

void TDiaCalloutDialog::storeswitches() {
  calloutdefaults.backgroundswitch = backgroundswitch->isChecked();
  calloutdefaults.borderswitch = borderswitch->isChecked();
}

// ---- The callout deletion dialog ------------------------------------------------------------------------------------

TDiaDelCalloutDialog::TDiaDelCalloutDialog(QWidget* parent) : THelpDialog(parent, 4055) {
  setWindowTitle(QStringLiteral("Cancella testo"));
  addstatic(iddeleteprompt, QStringLiteral("Scegli quale testo cancellare"));
  list = addlist(idcalloutlist);
  list->setSortingEnabled(true);
  list->setMinimumSize(260, 140);
  addbuttons(false);
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { click(idok); });
  oncommand(idok, [this] {
    const QListWidgetItem* item = list->currentItem();
    if (item && item->isSelected()) chosen = item->data(Qt::UserRole).toInt();
  });
}

int TDiaDelCalloutDialog::Execute() {
  if (callouts.empty()) return idcancel;
  return THelpDialog::Execute();
}

void TDiaDelCalloutDialog::setupwindow() {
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
  waitkey = addcheck(idwaitkey, QStringLiteral("Attendi tasto"));
  row();
  addstatic(idpauselabel, QStringLiteral("Pausa per"));
  duration = addedit(idpauseduration, new TTimeStringValidator);
  arrows = addcontrol(idpausearrows, new TSpinArrows(this));
  end();
  addbuttons();
  connect(arrows, &TSpinArrows::scrolled, this, [this](int code) { spin(code); });
  oncommand(waitkey, [this] {
    pausewaitkey = waitkey->isChecked() ? 1 : 0;
    follow();
  });
  // The values are taken before the edit is checked: a refused text is kept all the same.
  oncommand(idok, [this] {
    pausewaitkey = waitkey->isChecked() ? 1 : 0;
    interpolationchoice.durationtext = timetext(duration->text());
  });
}

void TDiaPauseDialog::setupwindow() {
  duration->setText(fromcp1252(interpolationchoice.durationtext));
  waitkey->setChecked(pausewaitkey == 1);
  follow();
}

void TDiaPauseDialog::follow() {
  const bool on = !waitkey->isChecked();
  duration->setEnabled(on);
  arrows->setEnabled(on);
}

void TDiaPauseDialog::spin(int code) {
  const std::string now = tocp1252(duration->text());
  if (code == 0) duration->setText(fromcp1252(timespanstepup(now.c_str(), false)));
  if (code == 1) duration->setText(fromcp1252(timespanstepdown(now.c_str(), false)));
}

// ---- The movie dialog -------------------------------------------------------------------------------------------------

TDiaAnimationDialog::TDiaAnimationDialog(QWidget* parent) : THelpDialog(parent, 4043) {
  setWindowTitle(QStringLiteral("Animazione script"));
  auto* modes = group(idmodegroup, QString());
  stepmode = addradio(idstepmode, QStringLiteral("Passo fisso"));
  moviemode = addradio(idmoviemode, QStringLiteral("Moviola"));
  end();
  modes->setFlat(true);
  auto* buttons = new QButtonGroup(modes);
  buttons->addButton(stepmode);
  buttons->addButton(moviemode);
  stepsentence = addstatic(idstepsentence, uitext(ui::movieeverystep));
  row();
  addstatic(idsteplabel, QStringLiteral("avanza di"));
  steptext = addedit(idsteptext, new TTimeStringValidator);
  steparrows = addcontrol(idsteparrows, new TSpinArrows(this));
  end();
  realtime = addcheck(idrealtime, QStringLiteral("Usa ora interna del computer"));
  row();
  waitsentence = addstatic(idwaitsentence, uitext(ui::moviewait));
  waittext = addedit(idwaittext, new TTimeStringValidator);
  waitarrows = addcontrol(idwaitarrows, new TSpinArrows(this));
  end();
  waitafter = addstatic(idwaitafter, QStringLiteral("tra due passi successivi dell'animazione"));
  row();
  addstatic(iddurationlabel, QStringLiteral("L'animazione prosegue per"));
  durationtext = addedit(iddurationtext, new TTimeStringValidator);
  auto* durationarrows = addcontrol(iddurationarrows, new TSpinArrows(this));
  end();
  deletecallouts = addcheck(iddeletecallouts, QStringLiteral("Cancella i testi presenti"));
  cycle = addcheck(idcycle, QStringLiteral("Cicla animazione"));
  cycle->setVisible(false);
  addbuttons();
  waitsentence->setWordWrap(true);
  connect(steparrows, &TSpinArrows::scrolled, this, [this](int code) { spinedit(steptext, code); });
  connect(waitarrows, &TSpinArrows::scrolled, this, [this](int code) { spinedit(waittext, code); });
  connect(durationarrows, &TSpinArrows::scrolled, this, [this](int code) { spinedit(durationtext, code); });
  oncommand(stepmode, [this] { showmode(); });
  oncommand(moviemode, [this] { showmode(); });
  oncommand(realtime, [this] {
    moviedefaults.realtime = realtime->isChecked();
    followclock();
  });
  oncommand(idok, [this] {
    moviedefaults.mode = stepmode->isChecked() ? 0 : 1;
    moviedefaults.steptext = timetext(steptext->text());
    moviedefaults.waittext = timetext(waittext->text());
    moviedefaults.durationtext = timetext(durationtext->text());
    moviedefaults.realtime = realtime->isChecked();
    interpolationchoice.deletecallouts = deletecallouts->isChecked();
    moviedefaults.cycle = cycle->isChecked();
  });
}

void TDiaAnimationDialog::setupwindow() {
  (moviedefaults.mode == 0 ? stepmode : moviemode)->setChecked(true);
  steptext->setText(fromcp1252(moviedefaults.steptext));
  waittext->setText(fromcp1252(moviedefaults.waittext));
  durationtext->setText(fromcp1252(moviedefaults.durationtext));
  realtime->setChecked(moviedefaults.realtime);
  deletecallouts->setChecked(interpolationchoice.deletecallouts);
  cycle->setChecked(moviedefaults.cycle);
  followclock();
  showmode();
}

void TDiaAnimationDialog::followclock() {
  const bool on = !realtime->isChecked();
  steptext->setEnabled(on);
  steparrows->setEnabled(on);
}

void TDiaAnimationDialog::showmode() {
  const bool stepped = stepmode->isChecked();
  stepsentence->setText(uitext(stepped ? ui::movieeverystep : ui::movieeverysecond));
  waitsentence->setText(uitext(stepped ? ui::moviewait : ui::moviesmoothness));
  for (QWidget* w : std::initializer_list<QWidget*>{waitafter, waittext, waitarrows}) w->setVisible(stepped);
  update();
}

void TDiaAnimationDialog::spin(int edit, int code) {
  if (auto* e = control<TEdit>(edit)) spinedit(e, code);
}

void TDiaAnimationDialog::spinedit(TEdit* edit, int code) {
  const std::string now = tocp1252(edit->text());
  if (code == 0) edit->setText(fromcp1252(timespanstepup(now.c_str(), true)));
  if (code == 1) edit->setText(fromcp1252(timespanstepdown(now.c_str(), true)));
}
