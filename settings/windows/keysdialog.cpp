// The key step dialog (see settings/windows/keysdialog.h).
#include "settings/windows/keysdialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/frame/commands.h"
#include "settings/windows/padglyphs.h"
#include "widgets/bitmaps.h"
#include "widgets/spinarrows.h"
#include "widgets/validators.h"

Tkeystepstate keystepstate;

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idtimegroup = 401, idmagnitudegroup = 402, idarrowgroup = 403, idstoredgroup = 404, idnote = 803,
  idtimerepeats = 101, idmagnituderepeats = 102, idtimerepeatslabel = 801, idmagnituderepeatslabel = 802,
  idtimespin = 901, idmagnitudespin = 902,
  // The steps of the time keys, of the magnitude keys and the speeds of the arrows.
  idsecond = 701, idminute = 702, idhour = 703, idday = 704, idyear = 705, idmag001 = 706, idmag005 = 707,
  idmag01 = 708, idmag05 = 709, idmag1 = 710, idarrownormal = 711, idarrowfour = 712, idarrowten = 713,
  // The key pictures.
  idkeyup = 1019, idkeydown = 1020, idkeyleft = 1021, idkeyright = 1022, idkeyt = 1023, idkeys = 1024,
  idkeyo = 1025, idkeyz = 1026,
};

// The checked button of a group (0-based; the last checked when several are), or `unchanged` when none is.
int checked(const std::vector<QRadioButton*>& group, int unchanged) {
  int choice = unchanged;
  for (std::size_t k = 0; k < group.size(); ++k)
    if (THelpDialog::checkstate(group[k]) == 1) choice = static_cast<int>(k);
  return choice;
}

// Checks the button of a choice (none when the choice is out of the group).
void check(const std::vector<QRadioButton*>& group, int choice) {
  if (choice >= 0 && choice < static_cast<int>(group.size()))
    THelpDialog::setcheck(group[static_cast<std::size_t>(choice)], 1);
}
}  // namespace

TKeysDialog::TKeysDialog(QWidget* parent) : THelpDialog(parent, 4020) {
  setWindowTitle(QStringLiteral("Passo dei tasti"));
  row();
  // Each key's button and its pictures by day and at night (settings/windows/padglyphs.h).
  const std::tuple<int, int, int> keys[] = {
      {idkeyup, keyuppicture, keyupnightpicture},       {idkeydown, keydownpicture, keydownnightpicture},
      {idkeyleft, keyleftpicture, keyleftnightpicture}, {idkeyright, keyrightpicture, keyrightnightpicture},
      {idkeyt, keytpicture, keytnightpicture},          {idkeys, keyspicture, keysnightpicture},
      {idkeyo, keyopicture, keyonightpicture},          {idkeyz, keyzpicture, keyznightpicture}};
  for (const auto& [id, day, night] : keys) addcontrol(id, new TBMPButton(this, day, night))->setFocusPolicy(Qt::NoFocus);
  end();
  struct Tgroupdef {
    int groupid;
    const char* title;
    std::initializer_list<std::pair<int, const char*>> buttons;  // id and caption
  };
  const auto addgroup = [this](const Tgroupdef& g) {
    auto* box = group(g.groupid, QString::fromUtf8(g.title));
    auto* exclusive = new QButtonGroup(box);
    std::vector<QRadioButton*> buttons;
    for (const auto& [id, caption] : g.buttons) {
      buttons.push_back(addradio(id, QString::fromUtf8(caption)));
      exclusive->addButton(buttons.back());
    }
    end();
    return buttons;
  };
  // The one choice the chart keys read.
  arrowspeeds = addgroup({idarrowgroup, "Velocità delle frecce",
                          {{idarrownormal, "Normale"}, {idarrowfour, "Quattro volte"}, {idarrowten, "Dieci volte"}}});
  // The rest is only kept for the next opening, and the dialog says so: T steps by the animation step (a tenth
  // of it with Ctrl), S and O by half a magnitude (a tenth with Ctrl).
  stored = group(idstoredgroup, QStringLiteral("Valori solo memorizzati: non cambiano i tasti"));
  addstatic(idnote, QStringLiteral("T avanza del passo dell'animazione (con Ctrl di un decimo);\n"
                                   "S e O cambiano la magnitudine limite di 0.5 (con Ctrl di 0.1)."));
  row();
  timesteps = addgroup({idtimegroup, "Passo dei tasti del tempo (T)",
                        {{idsecond, "1 secondo"}, {idminute, "1 minuto"}, {idhour, "1 ora"}, {idday, "1 giorno"},
                         {idyear, "1 anno"}}});
  magnitudesteps = addgroup({idmagnitudegroup, "Passo dei tasti della magnitudine (S, O)",
                             {{idmag001, "0.01"}, {idmag005, "0.05"}, {idmag01, "0.1"}, {idmag05, "0.5"}, {idmag1, "1"}}});
  end();
  for (auto [field, id, labelid, spinid, label] :
       {std::tuple{&timerepeats, idtimerepeats, idtimerepeatslabel, idtimespin, "Ripetizioni del tempo"},
        {&magnituderepeats, idmagnituderepeats, idmagnituderepeatslabel, idmagnitudespin,
         "Ripetizioni della magnitudine"}}) {
    row();
    addstatic(labelid, QString::fromUtf8(label));
    *field = addedit(id, new TMyPXPictureValidator("[*#]", false));
    auto* arrows = addcontrol(spinid, new TSpinArrows(this));
    connect(arrows, &TSpinArrows::scrolled, this, [this, spinid = spinid](int code) { spin(spinid, code); });
    end();
  }
  end();
  addbuttons();
  oncommand(idok, [this] { accepted(); });
}

void TKeysDialog::accepted() {
  keystepstate.firstchoice = checked(timesteps, keystepstate.firstchoice);
  keystepstate.secondchoice = checked(magnitudesteps, keystepstate.secondchoice);
  arrow_key_speed = checked(arrowspeeds, arrow_key_speed);
  keystepstate.firstnumber = timerepeats->text().toDouble();
  keystepstate.secondnumber = magnituderepeats->text().toDouble();
}

void TKeysDialog::setupwindow() {
  check(timesteps, keystepstate.firstchoice);
  check(magnitudesteps, keystepstate.secondchoice);
  check(arrowspeeds, arrow_key_speed);
  timerepeats->setText(QString::asprintf("%.0f", keystepstate.firstnumber));
  magnituderepeats->setText(QString::asprintf("%.0f", keystepstate.secondnumber));
}

void TKeysDialog::spin(int barid, int code) {
  TEdit* field = barid == idtimespin ? timerepeats : magnituderepeats;
  // Summed wide and kept to 1 .. the largest int: a number typed at the top does not wrap round.
  const long long sum = field->text().toLongLong() + (code == 0 ? 1 : -1);
  field->setText(QString::number(std::clamp<long long>(sum, 1, std::numeric_limits<int>::max())));
}

int runkeysdialog(QWidget* parent) {
  TKeysDialog dialog(parent);
  return dialog.Execute();
}
