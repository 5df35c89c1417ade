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
constexpr int idpreview = 801, idnight = 203, idinvert = 201, idblackwhite = 202;
constexpr int firstradio = 701, autoradio = 705;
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
  auto* box = group(401, QStringLiteral("Proiezione"));
  auto* radios = new QButtonGroup(box);
  radios->addButton(addradio(autoradio, QStringLiteral("Automatico")));
  const char* names[] = {"Proiezione gnomonica", "Proiezione stereografica", "Proiezione equidistante",
                         "Proiezione ortografica"};
  for (int k = 0; k < 4; ++k) radios->addButton(addradio(firstradio + k, QString::fromUtf8(names[k])));
  end();
  preview = addcontrol(idpreview, new TPicturePanel(this, QSize(previewwidth, previewheight)));
  end();
  addcheck(idinvert, QStringLiteral("Inverti mappa (sfondo bianco)"))->hide();
  addcheck(idblackwhite, QStringLiteral("Solo bianco e nero"))->hide();
  addcheck(idnight, QStringLiteral("Visione notturna"));
  addbuttons();
  oncommands(firstradio, autoradio, [this](int) { choicechanged(); });
  oncommand(idok, [this] {
    if (chosen == 4) {
      projection_auto = 1;
      projectionkind = 0;
    } else {
      projection_auto = 0;
      projectionkind = chosen;
    }
    projectiondialogstate.invertmap = checkstate(idinvert) == 1 ? 1 : 0;
    projectiondialogstate.blackandwhite = checkstate(idblackwhite) == 1 ? 1 : 0;
    night = checkstate(idnight) == 1;
  });
}

void TProjectionDialog::setupwindow() {
  chosen = projection_auto ? 4 : std::clamp(projectionkind, 0, 3);
  setcheck(chosen == 4 ? autoradio : firstradio + chosen, 1);
  showpreview();
  setcheck(idinvert, projectiondialogstate.invertmap);
  setcheck(idblackwhite, projectiondialogstate.blackandwhite);
  setcheck(idnight, nightmodeon() ? 1 : 0);
}

void TProjectionDialog::choicechanged() {
  // The index of the checked button (the last of them when several are).
  for (int id = firstradio; id <= autoradio; ++id)
    if (checkstate(id) == 1) chosen = id - firstradio;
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
