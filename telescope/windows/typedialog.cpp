/*
 * Asks for the kind of mount and for its serial port, leaving both answers in the shared
 * telescopestate and the remembered values behind the pointers of telescopepreferences. The
 * constructors only lay out controls; each setupwindow then fills them from the preferences, and a
 * type button's handler or canclose stores the choice. selectcomport fills the port list first and
 * runs the dialog only when there is a port to offer.
 */
#include "telescope/windows/typedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "core/base/uistrings.h"
#include "telescope/serial.h"
#include "telescope/telescope.h"
#include "telescope/control.h"
#include "telescope/windows/host.h"

// ---- Type dialog ----------------------------------------------------------------------------------------------

namespace {

struct Ttypebutton {
  int id;
  int type;
  const char* text;
  bool hidden;
};
// The controls' ids (their names for tests and help pages).
enum : int {
  idlx200 = 601, idautostar = 602, idlx200compatible = 603, idultima2000 = 604, idnexstar = 605, idnexstar11 = 606,
  idascom = 608,
  idtypeprompt = 802,
  idcloseinfo = 201,
  idportprompt = 801,
  idports = 301,
};

// The buttons are added in this order. Each type may appear once: the lookup map is keyed by type,
// so a second row would displace the first.
constexpr Ttypebutton typebuttons[] = {
    {idlx200, telescopetype_lx200, "Meade LX200", false},
    {idautostar, telescopetype_autostar, "Meade AUTOSTAR", false},
    {idlx200compatible, telescopetype_lx200comp, "Compatibile LX200 GoTo", false},
    {idultima2000, telescopetype_ultima2000, "Celestron ULTIMA 2000", true},
    {idnexstar, telescopetype_nexstar, "NexStar 5 / NexStar 8", false},
    {idnexstar11, telescopetype_nexstar11, "NexStar 11", true},
    {idascom, telescopetype_ascom, "Driver ASCOM", false},
};

}  // namespace

QPushButton* TTelescopeTypeDialog::typebutton(int type) const {
  // A find, because operator[] would insert a null button for an unknown type and cannot be used
  // in a const method.
  const auto it = typebuttons_.find(type);
  return it == typebuttons_.end() ? nullptr : it->second;
}

TTelescopeTypeDialog::TTelescopeTypeDialog(QWidget* parent) : THelpDialog(parent, 4036) {
  setWindowTitle(QStringLiteral("Tipo telescopio"));
  QLabel* prompt = addstatic(idtypeprompt, QStringLiteral("Selezionare il tipo di telescopio collegato al computer"));
  prompt->setWordWrap(true);
  // "CloseInfo" rides on a check box that is never shown: a choice writes it back as 0 or 1.
  closeinfo = addcheck(idcloseinfo,
                       QStringLiteral("Selezionare questa casella se si desidera chiudere automaticamente la finestra "
                                      "informazioni di un oggetto quando si preme \"Punta telescopio\""));
  closeinfo->setVisible(false);
  for (const Ttypebutton& b : typebuttons) {
    QPushButton* button = addbutton(b.id, QString::fromUtf8(b.text));
    // Qt can make an auto-default button answer Enter; switched off here and on the two buttons
    // below, so that Enter picks no mount by accident.
    button->setAutoDefault(false);
    button->setMinimumWidth(200);
    if (b.hidden) button->setVisible(false);
    const int type = b.type;
    typebuttons_[type] = button;
    // The handler runs long after the loop, so it holds its own copy of the type.
    oncommand(button, [this, type] {
      telescopestate.telescopetype = type;
      *telescopepreferences.closeinfo = closeinfo->isChecked() ? 1 : 0;
      closedialog(idok);
    });
  }
  row();
  stretch();
  addbutton(idcancel, QStringLiteral("Annulla"))->setAutoDefault(false);
  addbutton(idhelp, QStringLiteral("Aiuto"))->setAutoDefault(false);
  end();
}

void TTelescopeTypeDialog::setupwindow() { closeinfo->setChecked(*telescopepreferences.closeinfo != 0); }

// ---- Port dialog ------------------------------------------------------------------------------------------------

TSelectComDialog::TSelectComDialog(QWidget* parent) : THelpDialog(parent, 4072) {
  setWindowTitle(QStringLiteral("Porta COM"));
  addstatic(idportprompt, QStringLiteral("Selezionare la porta COM a cui \u00E8 collegato il telescopio"));
  combo = addcombo(idports);
  row();
  stretch();
  QPushButton* ok = addbutton(idok, QStringLiteral("OK"));
  ok->setDefault(true);
  addbutton(idcancel, QStringLiteral("Annulla"));
  end();
}

void TSelectComDialog::setupwindow() {
  combo->clear();
  ports_.clear();
  // An index into ports_, not a port number; -1 while the remembered port has not been met.
  int chosen = -1;
  for (int n = 1; n <= serialportsprobed; ++n) {
    const std::string name = "COM" + std::to_string(n);
    // A port that is missing or held by another program is not listed.
    if (!serialportavailable(name)) continue;
    // Read before the push, the size is the index this port is about to get: with only COM3 and
    // COM7 listed and 7 remembered, chosen becomes 1.
    if (n == *telescopepreferences.defaultcom) chosen = static_cast<int>(ports_.size());
    // Both lists grow together, so that row i of the combo is ports_[i]; canclose relies on it.
    ports_.push_back(n);
    combo->addItem(QString::fromStdString(name), n);
  }
  if (!ports_.empty()) combo->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

bool TSelectComDialog::canclose() {
  const int i = combo->currentIndex();
  // An empty combo gives index -1, which the range check turns into port -1; the remembered port
  // is then left alone.
  telescopestate.comport = i >= 0 && i < static_cast<int>(ports_.size()) ? ports_[static_cast<std::size_t>(i)] : -1;
  if (telescopestate.comport >= 0) *telescopepreferences.defaultcom = telescopestate.comport;
  return true;
}

int selectcomport(QWidget* parent) {
  TSelectComDialog dialog(parent);
  // The list must be filled before the check below can tell whether any port was found.
  dialog.setupdialog();
  if (dialog.ports().empty()) {
    telescopenotice(parent, uistring(ui::noserialport), uistring(ui::errorcaption));
    return 2;
  }
  return dialog.Execute();
}
