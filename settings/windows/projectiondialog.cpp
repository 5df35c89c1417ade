// "Impostazioni mappa" (see settings/windows/projectiondialog.h).
#include "settings/windows/projectiondialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>

#include "chart/view/display.h"
#include "core/base/projection.h"
#include "settings/skypictures.h"
#include "settings/windows/skyimages.h"
#include "widgets/bitmaps.h"

Tprojectiondialogstate projectiondialogstate;

namespace {
// The control ids (the tests and the help name the controls by them).
enum : int {
  idgroup = 401, idpreview = 801, idnight = 203, idinvert = 201, idblackwhite = 202, idgnomonic = 701,
  idstereographic = 702, idequidistant = 703, idorthographic = 704, idautomatic = 705,
};
// The dialog's own preview of a projection, by day or at night.
std::string previewname(int choice, bool night) {
  return "projection " + std::to_string(choice) + (night ? " night" : " day");
}
}  // namespace

void registerprojectionpreviews() {
  for (int choice = 0; choice < projectionchoices; ++choice)
    for (int night = 0; night < 2; ++night)
      if (!haspicture(previewname(choice, night != 0)))
        registerpicture(previewname(choice, night != 0), [choice, night] {
          static QImage made[2][projectionchoices];
          QImage& image = made[night][choice];
          if (image.isNull()) image = toqimage(projectionpreview(choice, night != 0, previewwidth, previewheight));
          return image;
        });
}

// ---- The preview area ----

TPicturePanel::TPicturePanel(QWidget* parent, QSize size) : QWidget(parent) { setFixedSize(size); }

void TPicturePanel::setpicture(const QImage& picture) {
  shown = picture;
  update();
}

void TPicturePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!shown.isNull()) p.drawImage(rect(), shown);
}

// ---- The dialog ----

TProjectionDialog::TProjectionDialog(QWidget* parent) : THelpDialog(parent, 4017) {
  setWindowTitle(QStringLiteral("Impostazioni mappa"));
  registerprojectionpreviews();
  row();
  auto* box = group(idgroup, QStringLiteral("Proiezione"));
  auto* radios = new QButtonGroup(box);
  // "Automatico" first on the screen: choice 4.
  choices[4] = addradio(idautomatic, QStringLiteral("Automatico"));
  choices[0] = addradio(idgnomonic, QStringLiteral("Proiezione gnomonica"));
  choices[1] = addradio(idstereographic, QStringLiteral("Proiezione stereografica"));
  choices[2] = addradio(idequidistant, QStringLiteral("Proiezione equidistante"));
  choices[3] = addradio(idorthographic, QStringLiteral("Proiezione ortografica"));
  for (QRadioButton* radio : {choices[4], choices[0], choices[1], choices[2], choices[3]}) radios->addButton(radio);
  end();
  preview = addcontrol(idpreview, new TPicturePanel(this, QSize(previewwidth, previewheight)));
  end();
  invertmap = addcheck(idinvert, QStringLiteral("Inverti mappa (sfondo bianco)"));
  invertmap->hide();
  blackandwhite = addcheck(idblackwhite, QStringLiteral("Solo bianco e nero"));
  blackandwhite->hide();
  nightbox = addcheck(idnight, QStringLiteral("Visione notturna"));
  addbuttons();
  for (QRadioButton* radio : choices) oncommand(radio, [this] { choicechanged(); });
  oncommand(idok, [this] { accepted(); });
}

void TProjectionDialog::accepted() {
  if (chosen == 4) {
    projection_auto = 1;
    projectionkind = 0;
  } else {
    projection_auto = 0;
    projectionkind = chosen;
  }
  projectiondialogstate.invertmap = checkstate(invertmap) == 1 ? 1 : 0;
  projectiondialogstate.blackandwhite = checkstate(blackandwhite) == 1 ? 1 : 0;
  night = checkstate(nightbox) == 1;
}

void TProjectionDialog::setupwindow() {
  chosen = projection_auto ? 4 : std::clamp(projectionkind, 0, 3);
  setcheck(choices[static_cast<std::size_t>(chosen)], 1);
  showpreview();
  setcheck(invertmap, projectiondialogstate.invertmap);
  setcheck(blackandwhite, projectiondialogstate.blackandwhite);
  setcheck(nightbox, nightmodeon() ? 1 : 0);
}

void TProjectionDialog::choicechanged() {
  // The index of the checked button (the last of them when several are).
  for (int k = 0; k < static_cast<int>(choices.size()); ++k)
    if (checkstate(choices[static_cast<std::size_t>(k)]) == 1) chosen = k;
  showpreview();
}

void TProjectionDialog::showpreview() {
  QImage picture = loadpicture(previewname(chosen, nightmodeon()));
  if (picture.isNull()) {
    picture = QImage(previewwidth, previewheight, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
  }
  preview->setpicture(picture);
}

int runprojectiondialog(QWidget* parent, bool& nightvision) {
  TProjectionDialog dialog(parent);
  const int result = dialog.Execute();
  if (result == idok) nightvision = dialog.nightvision();
  return result;
}
