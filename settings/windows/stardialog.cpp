// "Impostazioni stelle" (see settings/windows/stardialog.h).
#include "settings/windows/stardialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <string>

#include "chart/view/display.h"
#include "raster/sprites.h"
#include "settings/windows/stylepictures.h"
#include "widgets/windowservices.h"
#include "widgets/bitmaps.h"
#include "sky/sectors.h"

namespace {

constexpr int firststyle = 701;
constexpr int stylecount = 3;
constexpr int daylightbox = 202;

// The check boxes applied at once and their settings (202 is OK's alone).
struct Tstarbox {
  int id;
  int* setting;
};
const Tstarbox* starboxes(std::size_t& count) {
  static const Tstarbox boxes[] = {
      {201, &show_stars},           {203, &show_star_colours},       {205, &hide_gsc_nonstellar},
      {206, &show_star_names},      {207, &show_bayer_letters},      {208, &show_flamsteed_numbers},
      {209, &use_usno_stars},       {210, &show_double_star_orbits}, {211, &star_twinkling},
  };
  count = std::size(boxes);
  return boxes;
}

// The sprites of star_style; a style that cannot be built is reported.
void reloadstarsprites() {
  std::string why;
  if (loadstarbitmaps(&why) != 0) windowservices.notice(nullptr, why, "");
}

}  // namespace

TMvDialog::TMvDialog(QWidget* parent)
    : TLimitDialog(parent, 4014, starlimitscale, star_limit_mag, star_mag_offset) {
  setWindowTitle(QStringLiteral("Impostazioni stelle"));
  registerstarstylepictures();
  addcheck(201, QStringLiteral("Visualizza le stelle"));
  addlimitslider(102, QStringLiteral("meno stelle"), 103, QStringLiteral("più stelle"));
  addlimitfield(601, 104, QStringLiteral("Magnitudine limite a questa scala"));
  addcheck(daylightbox, QStringLiteral("Cambia magnitudine limite durante il giorno"));
  addcheck(211, QStringLiteral("Scintillazione durante le animazioni"));
  auto* styles = group(105, QStringLiteral("Aspetto delle stelle"));
  auto* choice = new QButtonGroup(styles);
  row();
  const char* names[stylecount] = {"Diffuse", "Nette", "A croce"};
  for (int k = 0; k < stylecount; ++k) {
    column();
    choice->addButton(addradio(firststyle + k, QString::fromUtf8(names[k])));
    QLabel* picture = addstatic(801 + k, QString());
    picture->setPixmap(QPixmap::fromImage(loadbitmaporblank(
        starstylepicture + k, QSize(starstylepicturewidth, starstylepictureheight))));
    end();
  }
  end();
  end();
  addcheck(203, QStringLiteral("Mostra colori"));
  addcheck(206, QStringLiteral("Mostra nome"));
  addcheck(207, QStringLiteral("Mostra lettera di Bayer"));
  addcheck(208, QStringLiteral("Mostra numero di Flamsteed"));
  addcheck(205, QStringLiteral("Nascondi gli oggetti non stellari del GSC"));
  addcheck(210, QStringLiteral("Mostra orbite delle stelle doppie"));
  addcheck(209, QStringLiteral("Usa stelle del catalogo USNO"));
  addbuttons();
  oncommands(201, 211, [this](int) { copyboxes(); });
  oncommands(firststyle, firststyle + stylecount - 1, [this](int) { stylechosen(); });
  oncommand(idok, [this] {
    star_mag_daylight = checkstate(daylightbox) == 1 ? 1 : 0;
    copyboxes();
  });
}

void TMvDialog::setupwindow() {
  setuplimit();
  std::size_t count = 0;
  const Tstarbox* boxes = starboxes(count);
  live.keep(star_style);
  for (std::size_t k = 0; k < count; ++k) live.keep(*boxes[k].setting);
  // Last: the sprites of the style put back.
  live.keep([] { reloadstarsprites(); });
  setcheck(daylightbox, star_mag_daylight ? 1 : 0);
  for (std::size_t k = 0; k < count; ++k) setcheck(boxes[k].id, *boxes[k].setting ? 1 : 0);
  if (star_style >= 0 && star_style < stylecount) setcheck(firststyle + star_style, 1);
}

void TMvDialog::copyboxes() {
  std::size_t count = 0;
  const Tstarbox* boxes = starboxes(count);
  for (std::size_t k = 0; k < count; ++k) *boxes[k].setting = checkstate(boxes[k].id) == 1 ? 1 : 0;
  live.changed();
}

void TMvDialog::stylechosen() {
  // The first checked button; none checked leaves the style.
  for (int k = 0; k < stylecount; ++k) {
    if (checkstate(firststyle + k) == 1) {
      star_style = k;
      break;
    }
  }
  reloadstarsprites();
  live.changed();
}

int runstardialog(QWidget* parent) {
  TMvDialog dialog(parent);
  return dialog.Execute();
}
