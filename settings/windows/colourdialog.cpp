// "Imposta colori" (see settings/windows/colourdialog.h).
#include "settings/windows/colourdialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "chart/layers/skysurfaces.h"
#include "chart/view/colours.h"
#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "core/base/wholefile.h"
#include "platform/platform.h"
#include "raster/palette.h"
#include "settings/windows/colourbutton.h"
#include "widgets/windowservices.h"
#include "widgets/uitext.h"

std::uint8_t printcoloursshown = 0;

namespace {

// The control ids (the tests and the help name the controls by them).
enum : int { idlist = 501, idswatch = 601, idload = 602, idsave = 603, idoption = 201, idscreen = 701, idprint = 702 };

// The option caption of an item, or nullptr when the item has none.
const Tuitext* optioncaption(int item) {
  static const std::pair<int, Tuitext> options[] = {
      {colour_background, ui::optionbackground},   {colour_stars, ui::optionstarcolours},
      {colour_vistane, ui::optionvistanecolours},  {colour_planetsurface, ui::optionsurfacecolours},
      {colour_planets, ui::optionplanetcolours},   {colour_horizon, ui::optiontransparenthorizon}};
  for (const auto& [index, text] : options)
    if (index == item) return &text;
  return nullptr;
}


// The palette index of a colour: the raster library's nearest-colour table of 15-bit colours.
std::uint8_t paletteindex(const Tcolourentry& e, std::uint8_t otherwise) {
  if (!blendtables.near) return otherwise;
  return blendtables.near[(e.red >> 3) * 1024 + (e.green >> 3) * 32 + (e.blue >> 3)];
}

}  // namespace

std::string usercolourfile() { return makepath(platform::userdatafolder(), defaultcolourfile); }

TColorDialog::TColorDialog(QWidget* parent) : THelpDialog(parent, 4038) {
  setWindowTitle(QStringLiteral("Imposta colori"));
  row();
  list = addlist(idlist);
  list->setMinimumSize(240, 260);
  column();
  swatch = addcontrol(idswatch, new TColorButton(this));
  swatch->setMinimumSize(96, 40);
  option = addcheck(idoption, QString());
  stretch();
  screenset = addradio(idscreen, QStringLiteral("Schermo"));
  printset = addradio(idprint, QStringLiteral("Stampa"));
  stretch();
  QPushButton* loadbutton = addbutton(idload, QStringLiteral("&Carica..."));
  QPushButton* savebutton = addbutton(idsave, QStringLiteral("&Salva..."));
  end();
  end();
  addbuttons();
  // The list, sorted by caption; each line holds its item.
  for (int item = 0; item < colouritemcount; ++item) {
    auto* line = new QListWidgetItem(uitext(ui::colouritemfirst + item));
    line->setData(Qt::UserRole, item);
    list->addItem(line);
  }
  list->sortItems();
  onchange(list, [this] { showitem(); });
  for (QRadioButton* set : {screenset, printset}) oncommand(set, [this, set] { setchosen(set); });
  oncommand(option, [this] { optionchecked(); });
  oncommand(swatch, [this] { choose(); });
  oncommand(loadbutton, [this] { load(); });
  oncommand(savebutton, [this] { save(); });
  oncommand(idok, [this] { accepted(); });
  oncommand(idcancel, [] { cancelled(); });
}

void TColorDialog::setchosen(QRadioButton* set) {
  if (checkstate(set) != 1) return;
  showitem();
  applycolourset();
  showitem();
}

void TColorDialog::optionchecked() {
  const int item = selecteditem();
  if (item < 0 || !optioncaption(item)) return;
  screencolours[static_cast<std::size_t>(item)].option = checkstate(option) == 1 ? 1 : 0;
  applycolourset();
}

void TColorDialog::accepted() {
  unswap();
  chartchanged();
  // The user's default set (a file that cannot be written is skipped, as a missing one is at start-up).
  const std::string path = usercolourfile();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (!error) savecolorset(path);
}

void TColorDialog::cancelled() {
  printcoloursshown = 0;
  updatebackgroundcolours();
  chartchanged();
}

void TColorDialog::setupwindow() {
  printcoloursshown = 0;
  // The restore copy: both tables as they are now (Cancel and the close button put them back).
  live.keep(screencolours);
  live.keep(printcolours);
  option->hide();
  setcheck(screenset, 1);
  setcheck(printset, 0);
  list->setCurrentRow(0);
  showitem();
  applycolourset();
}

int TColorDialog::selecteditem() const {
  const QListWidgetItem* line = list->currentItem();
  return line ? line->data(Qt::UserRole).toInt() : -1;
}

void TColorDialog::selectitem(int item) {
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->data(Qt::UserRole).toInt() == item) list->setCurrentRow(row);
}

void TColorDialog::showitem() {
  const int item = selecteditem();
  if (item < 0) return;
  const Tcolourentry& e = screencolours[static_cast<std::size_t>(item)];
  swatch->setcolour(e.rgb());
  if (const Tuitext* caption = optioncaption(item)) {
    setcheck(option, e.option ? 1 : 0);
    option->setText(uitext(*caption));
    option->show();
  } else {
    option->hide();
  }
}

void TColorDialog::applycolourset() {
  const std::uint8_t shown = checkstate(screenset) == 1 ? 0 : 1;
  if (shown != printcoloursshown) {
    std::swap(screencolours, printcolours);
    printcoloursshown = shown;
  }
  updatebackgroundcolours();
  chartchanged();
}

void TColorDialog::unswap() {
  if (!printcoloursshown) return;
  std::swap(screencolours, printcolours);
  printcoloursshown = 0;
}

void TColorDialog::choose() {
  const int item = selecteditem();
  if (item < 0) return;
  Tcolourentry& e = screencolours[static_cast<std::size_t>(item)];
  std::uint32_t rgb = e.rgb();
  windowservices.choosecolour(this, rgb);  // cancelled: the colour stays, the rest below still runs
  e.red = static_cast<std::uint8_t>(rgb >> 16);
  e.green = static_cast<std::uint8_t>(rgb >> 8);
  e.blue = static_cast<std::uint8_t>(rgb);
  e.spare = paletteindex(e, e.spare);
  swatch->setcolour(e.rgb());
  applycolourset();
}

void TColorDialog::load() {
  unswap();
  std::string path;
  if (windowservices.choosesavefolderfile(this, false, uistring(ui::loadcolourset), uistring(ui::colourfilter), "clr", path)) {
    // A FIFO or a device chosen here is not waited on: only a regular file is opened.
    if (std::FILE* f = openregularfile(path)) {
      const int status = loadcolorset(f);
      std::fclose(f);
      if (status != colourset_ok) windowservices.notice(this, uistring(ui::notcolourset), uistring(ui::errorcaption));
    } else {
      windowservices.notice(this, uistring(ui::errorreadingfile), uistring(ui::errorcaption));
    }
  }
  update();
  applycolourset();
  showitem();
}

void TColorDialog::save() {
  std::string path;
  if (!windowservices.choosesavefolderfile(this, true, uistring(ui::savecolourset), uistring(ui::colourfilter), "clr", path)) return;
  // The screen set first, wherever it is at the moment.
  const Tcolourtable& screen = printcoloursshown ? printcolours : screencolours;
  const Tcolourtable& print = printcoloursshown ? screencolours : printcolours;
  const std::string bytes = encodecolorset(screen, print);
  if (untoldsavefailure(replacefile(path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); })))
    windowservices.notice(this, uistring(ui::errorwritingfile), uistring(ui::errorcaption));
}

int runcolourdialog(QWidget* parent) {
  TColorDialog dialog(parent);
  return dialog.Execute();
}
