// "Controlli animazione" (see settings/windows/animationdialog.h).
#include "settings/windows/animationdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <initializer_list>

#include "chart/frame/commands.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "widgets/spinarrows.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idmodes = 401, idfixed = 701, idcontinuous = 702, idsteplabel = 801, idadvance = 802, idstep = 101,
  idstepspin = 901, idclock = 201, idwaitlabel = 803, idwait = 102, idwaitspin = 902, idwaitnote = 804,
};
constexpr std::size_t kTextLimit = 255;

std::string fieldtext(const QString& text) {
  std::string t = tocp1252(text);
  if (t.size() > kTextLimit) t.resize(kTextLimit);
  return t;
}
}  // namespace

TAnimationDialog::TAnimationDialog(QWidget* parent) : THelpDialog(parent, 4039) {
  setWindowTitle(QStringLiteral("Controlli animazione"));
  auto* modes = group(idmodes, QString());
  fixedstep = addradio(idfixed, QStringLiteral("Passo fisso"));
  continuous = addradio(idcontinuous, QStringLiteral("Moviola"));
  end();
  auto* buttons = new QButtonGroup(modes);
  buttons->addButton(fixedstep);
  buttons->addButton(continuous);
  steplabel = addstatic(idsteplabel, uitext(ui::movieeverystep));
  row();
  addstatic(idadvance, QStringLiteral("avanza di"));
  step = addedit(idstep, new TTimeStringValidator);
  stepspin = addcontrol(idstepspin, new TSpinArrows(this));
  end();
  useclock = addcheck(idclock, QStringLiteral("Usa ora interna del computer"));
  row();
  waitlabel = addstatic(idwaitlabel, uitext(ui::moviewait));
  wait = addedit(idwait, new TTimeStringValidator);
  waitspin = addcontrol(idwaitspin, new TSpinArrows(this));
  end();
  waitnote = addstatic(idwaitnote, QStringLiteral("tra due passi successivi dell'animazione"));
  addbuttons();
  connect(stepspin, &TSpinArrows::scrolled, this, [this](int code) { spin(idstepspin, code); });
  connect(waitspin, &TSpinArrows::scrolled, this, [this](int code) { spin(idwaitspin, code); });
  oncommand(fixedstep, [this] { modechosen(true); });
  oncommand(continuous, [this] { modechosen(true); });
  oncommand(useclock, [this] { clockchecked(); });
  onchange(step, [this] { stepedited(); });
  onchange(wait, [this] { waitedited(); });
  oncommand(idok, [this] { accepted(); });
}

void TAnimationDialog::stepedited() {
  anim_step_text = fieldtext(step->text());
  anim_step = static_cast<double>(parsetimespan(anim_step_text.c_str()));
  live.changed();
}

void TAnimationDialog::waitedited() {
  anim_wait_text = fieldtext(wait->text());
  anim_wait = static_cast<double>(parsetimespan(anim_wait_text.c_str()));
}

void TAnimationDialog::accepted() {
  anim_step_text = fieldtext(step->text());
  anim_wait_text = fieldtext(wait->text());
  anim_step = static_cast<double>(parsetimespan(anim_step_text.c_str()));
  anim_wait = static_cast<double>(parsetimespan(anim_wait_text.c_str()));
}

void TAnimationDialog::setupwindow() {
  live.keep(anim_mode);
  live.keep(anim_use_clock);
  // The texts, and the values parsed again from them.
  const std::string steptext = anim_step_text, waittext = anim_wait_text;
  live.keep([steptext, waittext] {
    anim_step_text = steptext;
    anim_wait_text = waittext;
    anim_step = static_cast<double>(parsetimespan(steptext.c_str()));
    anim_wait = static_cast<double>(parsetimespan(waittext.c_str()));
  });
  setcheck(anim_mode == 1 ? continuous : fixedstep, 1);
  modechosen(false);
  step->setText(fromcp1252(anim_step_text));
  wait->setText(fromcp1252(anim_wait_text));
  setcheck(useclock, anim_use_clock ? 1 : 0);
  enablestep();
}

void TAnimationDialog::enablestep() {
  step->setEnabled(!anim_use_clock);
  stepspin->setEnabled(!anim_use_clock);
}

void TAnimationDialog::modechosen(bool invalidate) {
  const bool fixed = checkstate(fixedstep) == 1;
  anim_mode = fixed ? 0 : 1;
  steplabel->setText(uitext(fixed ? ui::movieeverystep : ui::movieeverysecond));
  waitlabel->setText(uitext(fixed ? ui::moviewait : ui::moviesmoothness));
  for (QWidget* w : std::initializer_list<QWidget*>{waitnote, wait, waitspin}) w->setVisible(fixed);
  if (invalidate) {
    update();
    live.changed();
  }
}

void TAnimationDialog::clockchecked() {
  anim_use_clock = checkstate(useclock) == 1 ? 1 : 0;
  enablestep();
  live.changed();
}

void TAnimationDialog::spin(int barid, int code) {
  TEdit* field = barid == idstepspin ? step : wait;
  const bool signedlist = barid == idstepspin;
  const std::string now = tocp1252(field->text());
  const char* next = code == 0 ? timespanstepup(now.c_str(), signedlist) : timespanstepdown(now.c_str(), signedlist);
  field->setText(fromcp1252(next));
}

int runanimationdialog(QWidget* parent) {
  TAnimationDialog dialog(parent);
  return dialog.Execute();
}
