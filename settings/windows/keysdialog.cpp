// The key step dialog (see settings/windows/keysdialog.h).
#include "settings/windows/keysdialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>
#include <limits>

#include "chart/frame/commands.h"
#include "widgets/bitmaps.h"
#include "widgets/spinarrows.h"
#include "widgets/validators.h"

Tkeystepstate keystepstate;

namespace {
// The checked button of a group (0-based; the last checked when several are), or `unchanged` when none is.
int checked(const THelpDialog& dialog, int first, int count, int unchanged) {
  int choice = unchanged;
  for (int k = 0; k < count; ++k)
    if (dialog.checkstate(first + k) == 1) choice = k;
  return choice;
}
}  // namespace

TKeysDialog::TKeysDialog(QWidget* parent) : THelpDialog(parent, 4020) {
  setWindowTitle(QStringLiteral("Passo dei tasti"));
  row();
  for (int id = 1019; id <= 1026; ++id) addcontrol(id, new TBMPButton(this, id))->setFocusPolicy(Qt::NoFocus);
  end();
  struct Tgroupdef {
    int groupid, first, count;
    const char* title;
    std::initializer_list<const char*> texts;
  };
  const auto addgroup = [this](const Tgroupdef& g) {
    auto* box = group(g.groupid, QString::fromUtf8(g.title));
    auto* exclusive = new QButtonGroup(box);
    int id = g.first;
    for (const char* t : g.texts) exclusive->addButton(addradio(id++, QString::fromUtf8(t)));
    end();
  };
  // The one choice the chart keys read.
  addgroup({403, 711, 3, "Velocità delle frecce", {"Normale", "Quattro volte", "Dieci volte"}});
  // The rest is only kept for the next opening, and the dialog says so: T steps by the animation step (a tenth
  // of it with Ctrl), S and O by half a magnitude (a tenth with Ctrl).
  group(404, QStringLiteral("Valori solo memorizzati: non cambiano i tasti"));
  addstatic(803, QStringLiteral("T avanza del passo dell'animazione (con Ctrl di un decimo);\n"
                                "S e O cambiano la magnitudine limite di 0.5 (con Ctrl di 0.1)."));
  row();
  addgroup({401, 701, 5, "Passo dei tasti del tempo (T)", {"1 secondo", "1 minuto", "1 ora", "1 giorno", "1 anno"}});
  addgroup({402, 706, 5, "Passo dei tasti della magnitudine (S, O)", {"0.01", "0.05", "0.1", "0.5", "1"}});
  end();
  for (auto [id, spinid, label] : {std::tuple{101, 901, "Ripetizioni del tempo"}, {102, 902, "Ripetizioni della magnitudine"}}) {
    row();
    addstatic(800 + id - 100, QString::fromUtf8(label));
    addedit(id, new TMyPXPictureValidator("[*#]", false));
    auto* arrows = addcontrol(spinid, new TSpinArrows(this));
    connect(arrows, &TSpinArrows::scrolled, this, [this, spinid = spinid](int code) { spin(spinid, code); });
    end();
  }
  end();
  addbuttons();
  oncommand(idok, [this] {
    keystepstate.firstchoice = checked(*this, 701, 5, keystepstate.firstchoice);
    keystepstate.secondchoice = checked(*this, 706, 5, keystepstate.secondchoice);
    arrow_key_speed = checked(*this, 711, 3, arrow_key_speed);
    keystepstate.firstnumber = text(101).toDouble();
    keystepstate.secondnumber = text(102).toDouble();
  });
}

void TKeysDialog::setupwindow() {
  setcheck(701 + keystepstate.firstchoice, 1);
  setcheck(706 + keystepstate.secondchoice, 1);
  setcheck(711 + arrow_key_speed, 1);
  settext(101, QString::asprintf("%.0f", keystepstate.firstnumber));
  settext(102, QString::asprintf("%.0f", keystepstate.secondnumber));
}

void TKeysDialog::spin(int barid, int code) {
  const int field = barid == 901 ? 101 : 102;
  // Summed wide and kept to 1 .. the largest int: a number typed at the top does not wrap round.
  const long long sum = text(field).toLongLong() + (code == 0 ? 1 : -1);
  settext(field, QString::number(std::clamp<long long>(sum, 1, std::numeric_limits<int>::max())));
}

int runkeysdialog(QWidget* parent) {
  TKeysDialog dialog(parent);
  return dialog.Execute();
}
