// "Impostazioni stelle" (template 4014): how many stars the chart shows and how they look.
//
// Controls: 201 "Visualizza le stelle"; the limit slider 100 between 102 "meno stelle" and 103 "più stelle",
// right after 201 in the tab order; 601 "default"; 104 and the limit field 101 (settings/windows/limitdialog.h);
// 202 "Cambia magnitudine limite durante il giorno"; 211 "Scintillazione durante le animazioni"; the group 105
// "Aspetto delle stelle" with the styles 701 "Diffuse", 702 "Nette", 703 "A croce" and their pictures 801-803
// (201-203, settings/windows/stylepictures.h); 203 "Mostra colori", 206 "Mostra nome", 207 "Mostra lettera di
// Bayer", 208 "Mostra numero di Flamsteed", 205 "Nascondi gli oggetti non stellari del GSC", 210 "Mostra orbite
// delle stelle doppie", 209 "Usa stelle del catalogo USNO".
//
// Every control but 202 is applied at once (a style rebuilds the star sprites); 202 (star_mag_daylight) is
// written by OK only. Cancel puts back the offset, the limit and the ten settings, and the sprites of the style
// that was in force.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "settings/windows/limitdialog.h"

class QCheckBox;
class QLabel;
class QRadioButton;

class TMvDialog : public TLimitDialog {
  Q_OBJECT

 public:
  explicit TMvDialog(QWidget* parent);
  // Controls by name (tests): the "Visualizza le stelle" box; the picture beside style k ("Diffuse", "Nette",
  // "A croce").
  QCheckBox* showstarsbox() const { return boxes.front().box; }
  QLabel* stylepicture(int k) const { return pictures[static_cast<std::size_t>(k)]; }

 protected:
  void setupwindow() override;

 private:
  void copyboxes();
  void stylechosen();
  void accepted();

  // A check box applied at once and its setting.
  struct Tbox {
    QCheckBox* box;
    std::int32_t* setting;
  };
  std::vector<Tbox> boxes;
  QCheckBox* daylight = nullptr;  // written by OK alone
  std::array<QRadioButton*, 3> styles{};  // "Diffuse", "Nette", "A croce": star_style 0..2
  std::array<QLabel*, 3> pictures{};      // beside them
};

int runstardialog(QWidget* parent);
