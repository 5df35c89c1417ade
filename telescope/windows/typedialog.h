// The telescope type dialog and the port dialog that the control panel runs at every connection.
//
// TTelescopeTypeDialog (template 4036, "Tipo telescopio"): one button per kind of mount; a button sets
// telescopestate.telescopetype and "CloseInfo" (from the hidden check box 201) and ends the dialog with 1;
// "Annulla" ends it with 2 and changes nothing. The buttons of the Ultima 2000 (604) and of the NexStar 11
// (606) exist but are hidden.
//
// TSelectComDialog (template 4072, "Porta COM"): the serial ports that can be opened now, "COM%d" with the
// port's number; the port of "DefaultCOM" is chosen first. OK stores the chosen port in
// telescopestate.comport and "DefaultCOM" (-1 with nothing chosen) and ends with 1.
#pragma once

#include <map>
#include <vector>

#include "widgets/helpdialog.h"

class QCheckBox;
class QPushButton;
class QComboBox;

class TTelescopeTypeDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TTelescopeTypeDialog(QWidget* parent);
  // Controls by name (tests): the button of a telescope type (telescopetype_...; null for a type without one)
  // and the never-shown box that carries "CloseInfo".
  QPushButton* typebutton(int type) const;
  QCheckBox* closeinfobox() const { return closeinfo; }

 protected:
  void setupwindow() override;

 private:
  QCheckBox* closeinfo = nullptr;  // never shown: it carries "CloseInfo"
  std::map<int, QPushButton*> typebuttons_;  // by telescope type
};

class TSelectComDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TSelectComDialog(QWidget* parent);
  // The port numbers listed, in the list's order.
  const std::vector<int>& ports() const { return ports_; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  std::vector<int> ports_;
  QComboBox* combo = nullptr;
};

// Runs the port dialog: when no port can be opened, the notice "Nessuna porta COM disponibile" (caption
// "Errore") instead, and 2. The dialog's result otherwise.
int selectcomport(QWidget* parent);

// The highest port number the port dialog tries.
inline constexpr int serialportsprobed = 255;
