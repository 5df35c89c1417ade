// "Impostazioni stelle" (see settings/windows/stardialog.h).
#include "settings/windows/stardialog.h"

#include <QButtonGroup>
#include <QCheckBox>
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

// The control ids (the tests and the help name the controls by them).
enum : int {
  idshowstars = 201, iddaylight = 202, idcolours = 203, idhidegsc = 205, idnames = 206, idbayer = 207,
  idflamsteed = 208, idusno = 209, idorbits = 210, idtwinkling = 211, idless = 102, idmore = 103, iddefault = 601,
  idlimitcaption = 104, idstylegroup = 105, iddiffuse = 701, idsharp = 702, idcross = 703, iddiffusepicture = 801,
  idsharppicture = 802, idcrosspicture = 803,
};
constexpr int stylecount = 3;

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
  auto addbox = [this](int id, const char* caption, std::int32_t* setting) {
    QCheckBox* box = addcheck(id, QString::fromUtf8(caption));
    boxes.push_back({box, setting});
  };
  addbox(idshowstars, "Visualizza le stelle", &show_stars);
  addlimitslider(idless, QStringLiteral("meno stelle"), idmore, QStringLiteral("più stelle"));
  addlimitfield(iddefault, idlimitcaption, QStringLiteral("Magnitudine limite a questa scala"));
  daylight = addcheck(iddaylight, QStringLiteral("Cambia magnitudine limite durante il giorno"));
  addbox(idtwinkling, "Scintillazione durante le animazioni", &star_twinkling);
  auto* stylegroup = group(idstylegroup, QStringLiteral("Aspetto delle stelle"));
  auto* choice = new QButtonGroup(stylegroup);
  row();
  struct Tstyle {
    int id, pictureid;
    const char* name;
  };
  const Tstyle kinds[stylecount] = {
      {iddiffuse, iddiffusepicture, "Diffuse"}, {idsharp, idsharppicture, "Nette"}, {idcross, idcrosspicture, "A croce"}};
  for (int k = 0; k < stylecount; ++k) {
    column();
    styles[static_cast<std::size_t>(k)] = addradio(kinds[k].id, QString::fromUtf8(kinds[k].name));
    choice->addButton(styles[static_cast<std::size_t>(k)]);
    QLabel* picture = addstatic(kinds[k].pictureid, QString());
    pictures[static_cast<std::size_t>(k)] = picture;
    picture->setPixmap(QPixmap::fromImage(loadbitmaporblank(
        starstylepictures[k], QSize(starstylepicturewidth, starstylepictureheight))));
    end();
  }
  end();
  end();
  addbox(idcolours, "Mostra colori", &show_star_colours);
  addbox(idnames, "Mostra nome", &show_star_names);
  addbox(idbayer, "Mostra lettera di Bayer", &show_bayer_letters);
  addbox(idflamsteed, "Mostra numero di Flamsteed", &show_flamsteed_numbers);
  addbox(idhidegsc, "Nascondi gli oggetti non stellari del GSC", &hide_gsc_nonstellar);
  addbox(idorbits, "Mostra orbite delle stelle doppie", &show_double_star_orbits);
  addbox(idusno, "Usa stelle del catalogo USNO", &use_usno_stars);
  addbuttons();
  // Every box, the daylight one too, applies the boxes at once.
  for (const Tbox& b : boxes) oncommand(b.box, [this] { copyboxes(); });
  oncommand(daylight, [this] { copyboxes(); });
  for (QRadioButton* style : styles) oncommand(style, [this] { stylechosen(); });
  oncommand(idok, [this] { accepted(); });
}

void TMvDialog::accepted() {
  star_mag_daylight = checkstate(daylight) == 1 ? 1 : 0;
  copyboxes();
}

void TMvDialog::setupwindow() {
  setuplimit();
  live.keep(star_style);
  for (const Tbox& b : boxes) live.keep(*b.setting);
  // Last: the sprites of the style put back.
  live.keep([] { reloadstarsprites(); });
  setcheck(daylight, star_mag_daylight ? 1 : 0);
  for (const Tbox& b : boxes) setcheck(b.box, *b.setting ? 1 : 0);
  if (star_style >= 0 && star_style < stylecount) setcheck(styles[static_cast<std::size_t>(star_style)], 1);
}

void TMvDialog::copyboxes() {
  for (const Tbox& b : boxes) *b.setting = checkstate(b.box) == 1 ? 1 : 0;
  live.changed();
}

void TMvDialog::stylechosen() {
  // The first checked button; none checked leaves the style.
  for (int k = 0; k < stylecount; ++k) {
    if (checkstate(styles[static_cast<std::size_t>(k)]) == 1) {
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
