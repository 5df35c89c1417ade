// The main window as a user meets it, offscreen: keys and clicks go through the frame's window as the window
// system gives them (shortcuts, the toolbar's popups, the dialogs that open), and the checks look at what the
// window shows.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "chart/frame/commands.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "shell/commandservices.h"
#include "shell/decorations.h"
#include "shell/dispatcher.h"
#include "widgets/windowservices.h"
#include "shell/mainframe.h"
#include "shell/nightvision.h"
#include "shell/preferences.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/startup.h"
#include "widgets/toolbar.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// The frame of the program with its toolbar, status bars, menus and commands, shown and active.
class WindowUse : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    framestate.reset();
    displaywords.reset();
    installcommandservices();
    installdecorations();
    windowservices.setanswerer(&prompter);
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
    decorateframe(frame.get());
    refreshcommandactions();
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  }
  void TearDown() override {
    setnightvision(false);
    windowservices.setanswerer(nullptr);
    frame.reset();
    removecommandservices();
    displaywords.reset();
  }
  // A key as the keyboard gives it to the frame's window.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(frame->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
  }
  TDockableGadgetWindow2* toolbar() const { return frame->findChild<TDockableGadgetWindow2*>(); }
  // The menu item of that text.
  QAction* actionnamed(const QString& text) const {
    for (QAction* a : frame->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }

  Tuserfolders folders;
  Tscriptedprompter prompter;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

// The brightest red and the largest green or blue of the pixels in a rectangle of a picture.
struct Tlevels {
  int red = 0, other = 0;
};
Tlevels levels(const QImage& picture, const QRect& rect) {
  Tlevels l;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      l.red = std::max(l.red, qRed(c));
      l.other = std::max({l.other, qGreen(c), qBlue(c)});
    }
  return l;
}

// Where a test leaves its pictures for a person to look at (QUILMAR_TEST_PICTURES, a folder), when asked.
void keeppicture(const QImage& image, const char* name) {
  if (const char* folder = std::getenv("QUILMAR_TEST_PICTURES")) image.save(QString::fromUtf8(folder) + "/" + name);
}

// V turns the whole window red: the menu bar, the toolbar and the status bars, and a menu with greyed items;
// disabled buttons and items are dimmer than enabled ones, and still seen on their background.
TEST_F(WindowUse, NightVisionTurnsEveryColourOfTheWindowRedDisabledDimmest) {
  press(Qt::Key_V);
  ASSERT_EQ(nightvisionstate.nightvision, 1);
  QCoreApplication::processEvents();
  const QImage window = frame->grab().toImage();
  keeppicture(window, "nightwindow.png");
  // Through the night ramp green and blue are pushed down to at most what they give for white.
  const int darkest = std::max(qGreen(throughramp(qRgb(255, 255, 255))), qBlue(throughramp(qRgb(255, 255, 255))));
  ASSERT_LT(darkest, 70);
  // Everything but the chart: the bars above and below the sky view.
  const QPoint viewtop = view->mapTo(frame.get(), QPoint(0, 0));
  const QRect above(0, 0, window.width(), viewtop.y());
  const QRect below(0, viewtop.y() + view->height(), window.width(), window.height());
  EXPECT_LE(levels(window, above).other, darkest);
  EXPECT_LE(levels(window, below).other, darkest);
  EXPECT_GT(levels(window, above).red, 0);

  // The toolbar: an enabled and a disabled button (redo has nothing to redo at start).
  TButtonGadget2* stars = toolbar()->button(2001);
  TButtonGadget2* redo = toolbar()->button(2094);
  ASSERT_TRUE(stars->isEnabled());
  ASSERT_FALSE(redo->isEnabled());
  const QImage on = stars->grab().toImage(), off = redo->grab().toImage();
  keeppicture(off, "nightdisabledbutton.png");
  const Tlevels enabled = levels(on, on.rect()), disabled = levels(off, off.rect());
  EXPECT_LE(enabled.other, darkest);
  EXPECT_LE(disabled.other, darkest);
  EXPECT_LT(disabled.red, enabled.red);
  // The silhouette shows on the face around it.
  const QImage glyph = off.convertToFormat(QImage::Format_RGB32);
  const QRgb face = glyph.pixel(2, glyph.height() / 2);
  int silhouette = 0;
  for (int y = 3; y < glyph.height() - 3; ++y)
    for (int x = 3; x < glyph.width() - 3; ++x) silhouette += glyph.pixel(x, y) != face ? 1 : 0;
  EXPECT_GT(silhouette, 20);

  // A menu with greyed items (the data-disc search, with the data fully installed) and enabled ones.
  const bool wasfull = preferences.fullinstall;
  preferences.fullinstall = true;
  QAction* greyed = actionnamed(QStringLiteral("Ce&rca dati sul CD"));
  QAction* live = actionnamed(QStringLiteral("&Carica situazione..."));
  ASSERT_TRUE(greyed && live);
  QMenu* file = nullptr;
  for (QObject* o : live->associatedObjects())
    if (auto* m = qobject_cast<QMenu*>(o)) file = m;
  ASSERT_NE(file, nullptr);
  press(Qt::Key_F, Qt::AltModifier);  // "&File"
  ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
  ASSERT_FALSE(greyed->isEnabled());
  const QImage menu = file->grab().toImage();
  keeppicture(menu, "nightmenu.png");
  file->close();
  const Tlevels all = levels(menu, menu.rect());
  const Tlevels item = levels(menu, file->actionGeometry(live));
  const Tlevels grey = levels(menu, file->actionGeometry(greyed));
  EXPECT_LE(all.other, darkest);
  EXPECT_LT(grey.red, item.red);
  const QRect g = file->actionGeometry(greyed);
  EXPECT_GT(grey.red, qRed(menu.pixel(g.right() - 2, g.center().y())));  // the text shows on the item's face
  preferences.fullinstall = wasfull;

  // V again: the day colours come back.
  press(Qt::Key_V);
  EXPECT_EQ(nightvisionstate.nightvision, 0);
  EXPECT_GT(levels(frame->grab().toImage(), above).other, 0);
}

// Hands out the scripted files and records the requests.
class Tscriptedchooser : public Ttestchooser {
 public:
  std::vector<std::string> files;
  std::vector<Tfilerequest> asked;
  bool choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    asked.push_back(request);
    if (files.empty()) return false;
    choice.path = files.front();
    files.erase(files.begin());
    return true;
  }
};

// Shift+F9 and F9 open their dialogs in the folder of the preference DefaultSaveDir; a file chosen in another
// folder makes that folder the next dialogs' one.
TEST_F(WindowUse, SituationDialogsOpenInTheDefaultSaveFolder) {
  const fs::path root = folders.root();
  const fs::path chosen = root / "scelta", other = root / "altrove";
  fs::create_directories(chosen);
  fs::create_directories(other);
  preferences.defaultsavedir = chosen.string();
  Tscriptedchooser chooser;
  chooser.install(prompter);
  chooser.files = {(chosen / "vista.sit").string(), (other / "seconda.vsit").string(), (other / "seconda.vsit").string()};
  press(Qt::Key_F9, Qt::ShiftModifier);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].save);
  EXPECT_EQ(chooser.asked[0].folder, chosen.string() + "/");
  EXPECT_EQ(chooser.asked[0].defaultextension, "sit");
  EXPECT_EQ(chooser.asked[0].filters, "File situazione|*.vsit;*.sit|");
  EXPECT_TRUE(fs::exists(chosen / "vista.sit"));
  // The next save proposes the file saved, and its folder stays the dialogs' folder.
  press(Qt::Key_F9, Qt::ShiftModifier);
  ASSERT_EQ(chooser.asked.size(), 2u);
  EXPECT_EQ(chooser.asked[1].file, (chosen / "vista.sit").string());
  EXPECT_TRUE(fs::exists(other / "seconda.vsit"));
  press(Qt::Key_F9);
  ASSERT_EQ(chooser.asked.size(), 3u);
  EXPECT_FALSE(chooser.asked[2].save);
  EXPECT_EQ(chooser.asked[2].folder, other.string() + "/");
  preferences.defaultsavedir = "saved";
}

// Qt's own dialogs speak Italian: the file chooser of F9 offers "Annulla".
TEST_F(WindowUse, QtDialogsSpeakItalian) {
  ASSERT_TRUE(installqttranslations()) << "Qt's Italian translations are not installed (qt6-translations-l10n)";
  QStringList buttons;
  QTimer::singleShot(300, [&buttons] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (!b->text().isEmpty()) buttons << b->text();
    dialog->reject();
  });
  press(Qt::Key_F9);
  EXPECT_TRUE(buttons.contains(QStringLiteral("Annulla"))) << buttons.join(QStringLiteral(", ")).toStdString();
  EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

// "Segui equatore celeste" from the orientation button's popup (right button) changes the chart's frame and asks
// whether the horizon and the atmosphere are to be hidden; Yes hides them.
TEST_F(WindowUse, FrameChangeFromTheToolbarAsksToHideTheHorizon) {
  show_horizon = 1;
  atmospheric_effects = 1;
  orientation_mode = 1;
  TButtonGadget2* orientation = toolbar()->button(2055);
  ASSERT_NE(orientation, nullptr);  // greyed while its dialog is not built; its popup works
  prompter.answers = {Tanswer::yes};
  QTimer::singleShot(200, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Segui equatore celeste")) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
      }
  });
  const QPoint at = orientation->mapTo(frame.get(), orientation->rect().center());
  QTest::mousePress(frame->windowHandle(), Qt::RightButton, {}, at);
  QTest::mouseRelease(frame->windowHandle(), Qt::RightButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.asked.empty(); }, 3000));
  EXPECT_EQ(orientation_mode, 4);
  EXPECT_EQ(prompter.asked[0].text, "Vuoi nascondere l'orizzonte e gli effetti atmosferici?");
  EXPECT_EQ(show_horizon, 0);
  EXPECT_EQ(atmospheric_effects, 0);
  atmospheric_effects = 1;
  orientation_mode = 0;
}

// A start makes the folders the program writes in or offers (SCRIPT, SAVED) and the TEMP folder, and nothing
// inside them: no folder of the instance's own under TEMP.
TEST(StartFolders, AStartMakesOnlyItsFolders) {
  const Tapppaths saved = apppaths;
  Tuserfolders folders;
  buildapppaths(3);
  const fs::path home = apppaths.home;
  struct Case {
    const char* folder;
    bool made;
  } cases[] = {{"SCRIPT", true}, {"SAVED", true}, {"TEMP", true}, {"TEMP/3", false}, {"TEMP/0", false},
               {"COLOR", false}, {"dati", false}};
  for (const Case& c : cases) EXPECT_EQ(fs::is_directory(home / c.folder), c.made) << c.folder;
  for (const char* folder : {"SCRIPT", "SAVED", "TEMP"})
    EXPECT_TRUE(fs::is_empty(home / folder)) << folder << " holds nothing after a start";
  apppaths = saved;
}

}  // namespace
