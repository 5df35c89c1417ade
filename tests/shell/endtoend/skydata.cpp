// End-to-end runs of the sky data as the program uses it: starts the program as its main() does (offscreen,
// private user folders) and acts as the user would once the window is up. One scenario per run:
//
//   disc        the data folder lacks "dati\sectors.hdr": the window asks "Inserire il CD di Quilmar"; the
//               file is put in place and OK is clicked: the program loads and draws its first frame.
//   usno        a USNO-A folder of 24 zones; the USNO stars are switched on and the view zoomed in: the field
//               is read after the frame with the progress window "Caricamento USNO", and the stars are there.
//   usnocancel  the same, and "Annulla" is clicked in the progress window: the load stops, the USNO stars are
//               switched off and no field stays loaded.
//   pictures    two registered background pictures in the per-user folder; in the picture editor ("Edit
//               &Vistane") Shift+R asks "Conferma eliminazione immagine?": Annulla keeps both pictures; asked
//               again, OK deletes the current one and rewrites the index.
//   names       the data folder has no name tables: a click on a star opens its information window, whose name
//               button asks for a name; the name given is the star's name on the chart and is kept in the
//               per-user folder under the data's key.
//
// Ends the program as the desktop does (SIGTERM). Exit status 0 when every check passed.
#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "chart/frame/painter.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/objectsnear.h"
#include "chart/view/commandids.h"
#include "core/base/datafiles.h"
#include "core/base/projection.h"
#include "core/model/view.h"
#include "platform/platform.h"
#include "shell/chartservices.h"
#include "shell/commandservices.h"
#include "shell/dispatcher.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "widgets/progress.h"
#include "sky/names.h"
#include "sky/sectors.h"
#include "sky/usno.h"
#include "tools/windows/objectinfowindow.h"
#include "tests/inprocessrun.h"

namespace {

namespace fs = std::filesystem;
using inprocess::check;
using inprocess::failures;
using inprocess::finish;
using inprocess::waitfor;

std::string scenario;
fs::path root;        // the run's private folder
fs::path realdata;    // the build's data folder
fs::path program;     // the program folder of the run (disc)

bool firstframe() { return mainframe && mainframe->isVisible() && startupwindow == nullptr && skyview; }

// ---- disc -----------------------------------------------------------------------------------------------------

void rundisc() {
  auto asked = std::make_shared<int>(0);
  waitfor(
      [asked] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QMessageBox*>(w);
          if (!box || !box->isVisible()) continue;
          if (box->text() != QStringLiteral("Inserire il CD di Quilmar")) continue;
          ++*asked;
          check(box->windowTitle() == QStringLiteral("CD richiesto"), "the question's caption is \"CD richiesto\"");
          // The user puts the disc in: the file is there now.
          fs::create_symlink(realdata / "sectors.hdr", program / "dati" / "sectors.hdr");
          QAbstractButton* ok = nullptr;
          for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("OK")) ok = b;
          check(ok != nullptr, "the question has OK");
          if (ok) ok->click();
          return true;
        }
        return false;
      },
      120, "the question for the disc");
  waitfor(
      [asked] {
        if (!firstframe()) return false;
        check(*asked == 1, "the disc was asked for once");
        check(sectorstore.headers.size() == static_cast<std::size_t>(sectorcount), "the sky headers are loaded");
        finish();
        return true;
      },
      240, "the first frame after the disc");
}

// ---- usno -----------------------------------------------------------------------------------------------------

// 24 zones of 96 slices with `perslice` stars each, spread over the slice and the zone.
void writeusnofolder(const fs::path& folder, int perslice) {
  fs::create_directories(folder);
  for (int zone = 0; zone < usnozonecount; ++zone) {
    std::ofstream acc(folder / (usnozonename(zone) + ".acc"), std::ios::binary);
    std::ofstream cat(folder / (usnozonename(zone) + ".cat"), std::ios::binary);
    long long first = 1;
    for (int slice = 0; slice < usnoslicecount; ++slice) {
      char line[64];
      std::snprintf(line, sizeof line, "%6.2f %10lld %10d\r\n", slice * 3.75, first, perslice);
      acc << std::string(line).substr(0, usnoindexlinesize);
      for (int i = 0; i < perslice; ++i) {
        const std::uint32_t ra = static_cast<std::uint32_t>((slice * 3.75 + 3.75 * (i + 0.5) / perslice) * 360000.0);
        const std::uint32_t spd =
            static_cast<std::uint32_t>((zone * 7.5 + 7.5 * ((i * 7919) % perslice + 0.5) / perslice) * 360000.0);
        const std::uint32_t mag = 100000 + 100 + static_cast<std::uint32_t>(i % 40);  // blue 10.0, red 10.0..13.9
        const std::uint32_t words[3] = {ra, spd, mag};
        for (std::uint32_t w : words) {
          const char bytes[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
                                 static_cast<char>(w)};
          cat.write(bytes, 4);
        }
      }
      first += perslice;
    }
  }
}

void runusno(bool cancel) {
  auto progressshown = std::make_shared<bool>(false);
  // The progress window, watched from its showing on: the loop it runs holds back this run's timers.
  struct Twatch : QObject {
    std::shared_ptr<bool> shown;
    bool cancel = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<TProgressWithAbort*>(o)) {
          if (!*shown && dialog->windowTitle() == QStringLiteral("Caricamento USNO")) {
            *shown = true;
            bool text = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
              if (label->text() == QStringLiteral("Lettura delle stelle USNO-A")) text = true;
            check(text, "the progress window says \"Lettura delle stelle USNO-A\"");
            if (cancel)
              for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Annulla")) QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
          }
        }
      return false;
    }
  };
  auto* watch = new Twatch;
  watch->setParent(qApp);
  watch->shown = progressshown;
  watch->cancel = cancel;
  qApp->installEventFilter(watch);

  waitfor(
      [=] {
        if (!firstframe()) return false;
        // The user's settings: the USNO folder and a star limit that reaches the faint stars.
        preferences.usnofolder = (root / "usno").string();
        star_limit_mag = 1500;
        check(use_usno_stars == 0, "the USNO stars start switched off");
        menucommand(Tcommand::usnostars);
        check(use_usno_stars == 1, "the command switches the USNO stars on");
        // Zoomed in with Z (the key, or the zoom command of the toolbar when the key does not reach the view)
        // until the field is narrow enough for the USNO stars; each step waits for its frame.
        auto keys = std::make_shared<int>(0);
        auto lastfield = std::make_shared<double>(chartview.field);
        waitfor(
            [=] {
              if (chartview.field < 0.0154) {
                waitfor(
                    [=] {
                      if (!*progressshown) return false;
                      if (usnofield.loadwanted) return false;
                      if (cancel) {
                        check(use_usno_stars == 0, "Annulla switches the USNO stars off");
                        check(usnofield.raLo == -1 && usnofield.decHi == -1, "no field stays loaded after Annulla");
                      } else {
                        if (usnofield.used == 0) return false;
                        check(use_usno_stars == 1, "the USNO stars stay on");
                        check(usnofield.recordsread > 0, "the zones were read");
                        check(usnofield.used > 0, "the field holds stars");
                      }
                      check(*progressshown, "the progress window \"Caricamento USNO\" was shown");
                      finish();
                      return true;
                    },
                    300, "the USNO field after the frame");
                return true;
              }
              if (*keys < 3 || chartview.field < *lastfield) {
                QTest::keyClick(skyview, Qt::Key_Z);
              } else {
                menucommand(Tcommand::zoomin);
              }
              *lastfield = chartview.field;
              ++*keys;
              invalidateview();
              return false;
            },
            240, "the view zoomed in below 0.9 degree");
        return true;
      },
      240, "the first frame");
}

// ---- pictures -------------------------------------------------------------------------------------------------

fs::path picturefolder() { return root / "XDG_DATA_HOME" / "quilmar" / "sfondo"; }

// Two 16 x 16 grey pictures and their index (count, then C, A, B of each as little-endian floats).
void writepictures() {
  fs::create_directories(picturefolder());
  std::vector<char> picture(18, 0);
  picture[2] = 3, picture[12] = 16, picture[14] = 16, picture[16] = 8, picture[17] = 0x20;
  picture.resize(18 + 16 * 16, 100);
  for (int i = 0; i < 2; ++i) {
    std::ofstream f(picturefolder() / ("dsky" + std::to_string(i) + ".tga"), std::ios::binary);
    f.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  }
  std::ofstream index(picturefolder() / "sfondo.dat", std::ios::binary);
  auto put = [&index](std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    index.write(bytes, 4);
  };
  auto putfloat = [&put](float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put(v);
  };
  put(2);
  for (int i = 0; i < 2; ++i)
    for (float f : {0.0f, 0.0f, i ? -1.0f : 1.0f, 0.01f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f}) putfloat(f);
}

// Presses Shift+R in the sky view (or gives the command of that key when `bykey` is false) once the current
// callback has returned, and answers the question with `button`.
void deletewithanswer(const QString& button, bool bykey, std::shared_ptr<int> asked, const std::function<void()>& then) {
  waitfor(
      [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* box = qobject_cast<QMessageBox*>(w);
          if (!box || !box->isVisible()) continue;
          if (box->text() != QStringLiteral("Conferma eliminazione immagine?")) continue;
          ++*asked;
          check(box->windowTitle() == QStringLiteral("Attenzione"), "the question's caption is \"Attenzione\"");
          QAbstractButton* chosen = nullptr;
          for (QAbstractButton* b : box->buttons())
            if (b->text() == button) chosen = b;
          check(chosen != nullptr, "the question has " + button.toStdString());
          if (chosen) QMetaObject::invokeMethod(chosen, &QAbstractButton::click, Qt::QueuedConnection);
          QTimer::singleShot(200, qApp, then);
          return true;
        }
        return false;
      },
      60, "the question before the deletion");
  QTimer::singleShot(0, qApp, [bykey] {
    if (!bykey) return menucommand(Tcommand::keyshiftr);
    skyview->setFocus();
    QTest::keyClick(skyview, Qt::Key_R, Qt::ShiftModifier);
  });
}

void runpictures() {
  auto asked = std::make_shared<int>(0);
  waitfor(
      [=] {
        if (!firstframe()) return false;
        check(backgroundset && backgroundset->count == 2, "the two pictures of the per-user folder are registered");
        if (!backgroundset) {
          finish();
          return true;
        }
        menucommand(Tcommand::editpictures);
        check(painterstate.image_registration_mode == 1, "\"Edit &Vistane\" opens the picture editor");
        deletewithanswer(QStringLiteral("Annulla"), true, asked, [=] {
          check(*asked == 1, "Shift+R asked once");
          check(backgroundset->count == 2, "Annulla deletes nothing");
          check(fs::exists(picturefolder() / "dsky1.tga"), "both picture files stay after Annulla");
          deletewithanswer(QStringLiteral("OK"), false, asked, [=] {
            check(*asked == 2, "Shift+R asked again");
            check(backgroundset->count == 1, "OK deletes the current picture");
            check(!fs::exists(picturefolder() / "dsky1.tga"), "the last file number is gone after the renumbering");
            std::ifstream index(picturefolder() / "sfondo.dat", std::ios::binary);
            char count = 0;
            index.read(&count, 1);
            check(count == 1, "the index is rewritten with one picture");
            finish();
          });
        });
        return true;
      },
      240, "the first frame");
}

// ---- names ----------------------------------------------------------------------------------------------------

void runnames() {
  auto target = std::make_shared<Object>();
  waitfor(
      [=] {
        if (!firstframe()) return false;
        check(!skynames.stars.loaded(), "without name files no star table is loaded");
        // A star alone under the pointer: the brightest pixels of the view, tried in turn.
        const QImage frame = skyview->grab().toImage();
        std::vector<std::pair<int, QPoint>> bright;
        for (int y = 8; y < frame.height() - 8; y += 2)
          for (int x = 8; x < frame.width() - 8; x += 2) {
            const QRgb c = frame.pixel(x, y);
            const int v = qRed(c) + qGreen(c) + qBlue(c);
            if (v > 300) bright.push_back({v, QPoint(x, y)});
          }
        std::sort(bright.begin(), bright.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QPoint at(-1, -1);
        for (std::size_t i = 0; i < bright.size() && i < 400 && at.x() < 0; ++i) {
          std::vector<Tobjecthit> picks;
          mouseposition = {bright[i].second.x(), bright[i].second.y()};
          if (objectsnear(picks, 8, 3) == 1 && picks[0].object.kind == Objectkind::star &&
              picks[0].object.sector >= 0) {
            at = bright[i].second;
            *target = picks[0].object;
          }
        }
        check(at.x() >= 0, "a star alone under the pointer");
        if (at.x() < 0) {
          finish();
          return true;
        }
        QTest::mouseClick(skyview, Qt::LeftButton, {}, at);
        QTest::mouseMove(skyview, at);
        // Its information window; the name button asks for the name.
        waitfor(
            [=] {
              TStarDialog* dialog = nullptr;
              for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<TStarDialog*>(w); d && d->isVisible()) dialog = d;
              if (!dialog) return false;
              auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("control603"));
              check(button != nullptr && button->isEnabled(), "the information window's name button");
              if (!button) {
                finish();
                return true;
              }
              waitfor(
                  [=] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                      if (auto* input = qobject_cast<QInputDialog*>(w); input && input->isVisible()) {
                        input->setTextValue(QStringLiteral("Stella di prova"));
                        input->accept();
                        return true;
                      }
                    return false;
                  },
                  60, "the question for the name");
              QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
              waitfor(
                  [=] {
                    const std::string_view name = skynames.stars.find(target->sector, static_cast<std::uint32_t>(target->offset));
                    if (name.empty()) return false;
                    check(name == "Stella di prova", "the star has the name given");
                    // Kept in the per-user folder under the data's key, never beside the installed data.
                    check(!findpath(platform::userdatafolder(), usernametablename(starnameheaderfile)).empty() &&
                              !findpath(platform::userdatafolder(), usernametablename(starnameblobfile)).empty(),
                          "the table is saved in the per-user folder under the data's key");
                    check(findpath(program.string() + "/", starnameblobfile).empty(), "nothing written in the data folder");
                    // The chart names the star so.
                    std::string text;
                    mouseposition = {at.x(), at.y()};
                    nearestobjectname(text, 1);
                    check(text.rfind("Stella di prova", 0) == 0, "the chart names the star \"Stella di prova\" (" + text + ")");
                    finish();
                    return true;
                  },
                  60, "the name in the star table");
              return true;
            },
            60, "the star's information window");
        return true;
      },
      240, "the first frame");
}

void start() {
  QTimer::singleShot(0, qApp, [] {
    if (scenario == "disc") rundisc();
    else if (scenario == "usno") runusno(false);
    else if (scenario == "usnocancel") runusno(true);
    else if (scenario == "names") runnames();
    else if (scenario == "pictures") runpictures();
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s disc|usno|usnocancel|names|pictures\n", argv[0]);
    return 2;
  }
  scenario = argv[1];
  const std::string made = privateuserfolders("skydata");
  if (made.empty()) return 2;
  root = made;
  realdata = fs::path(platform::programfolder()) / "dati";
  if (scenario == "disc" || scenario == "names") {
    // A program folder whose data lack the sky headers (disc) or the name tables (names).
    program = root / "program";
    fs::create_directories(program / "dati");
    for (const auto& entry : fs::directory_iterator(realdata)) {
      const std::string name = entry.path().filename().string();
      const bool left = scenario == "disc" ? name == "sectors.hdr" : name.rfind("sectname.", 0) == 0 || name.rfind("sectdsna.", 0) == 0;
      if (!left) fs::create_symlink(entry.path(), program / "dati" / name);
    }
    platform::setprogramfolder(program.string() + "/");
  } else if (scenario == "usno" || scenario == "usnocancel") {
    writeusnofolder(root / "usno", 600);
  } else if (scenario == "pictures") {
    writepictures();
  }
  return inprocess::runprogram(argv[0], root);
}
