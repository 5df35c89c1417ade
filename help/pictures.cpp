// The dialog pictures of the help pages, drawn by the dialogs themselves offscreen at build time:
//   helppictures OUT-FOLDER
// Writes OUT-FOLDER/<page>.png for each dialog below, as the dialog shows at its first opening.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>

#include "chart/view/display.h"
#include "settings/configuration.h"
#include "settings/windows/colourdialog.h"
#include "settings/windows/deepskydialog.h"
#include "settings/windows/lightpollutiondialog.h"
#include "settings/windows/projectiondialog.h"
#include "settings/windows/refractiondialog.h"
#include "settings/windows/stardialog.h"
#include "settings/windows/timedialog.h"
#include "settings/windows/zoomdialog.h"
#include "widgets/helpdialog.h"

namespace {

bool picture(const QString& folder, const char* page, const std::function<std::unique_ptr<THelpDialog>()>& make) {
  std::unique_ptr<THelpDialog> dialog = make();
  dialog->setupdialog();
  dialog->adjustSize();
  dialog->show();
  QApplication::processEvents();
  const QString path = folder + "/" + page + ".png";
  const bool ok = dialog->grab().toImage().save(path);
  if (!ok) std::fprintf(stderr, "helppictures: cannot write %s\n", path.toLocal8Bit().constData());
  dialog->hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: helppictures OUT-FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // the dialogs' numbers with a point, as the program shows them
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  simplified_dialogs = 0;  // the pages show the full dialogs
  view_field = 1.8;         // radians: the field of a first start, which the limiting magnitudes follow
  bool ok = picture(folder, "data-ora", [] { return std::make_unique<TTimeDialog>(nullptr); });
  ok = picture(folder, "stelle", [] { return std::make_unique<TMvDialog>(nullptr); }) && ok;
  ok = picture(folder, "proiezione", [] { return std::make_unique<TProjectionDialog>(nullptr); }) && ok;
  ok = picture(folder, "deep-sky", [] { return std::make_unique<TDeepskyMvDialog>(nullptr); }) && ok;
  ok = picture(folder, "ingrandimento", [] { return std::make_unique<TZoomDialog>(nullptr); }) && ok;
  ok = picture(folder, "rifrazione", [] { return std::make_unique<TRefractionDialog>(nullptr); }) && ok;
  ok = picture(folder, "inquinamento", [] { return std::make_unique<TLPDialog>(nullptr); }) && ok;
  ok = picture(folder, "colori", [] { return std::make_unique<TColorDialog>(nullptr); }) && ok;
  return ok ? 0 : 1;
}
