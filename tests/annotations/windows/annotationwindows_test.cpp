// The annotation windows offscreen, driven by control ids: the popup base never takes the activation; the text
// dialog adds a label being placed and opens its popup ("Annulla" drops the label, the close box keeps it); the
// frame popup; the chooser highlights the selected frame and deletes or takes up the chosen entry; the horizon
// editor's editing, files, Cancel and preview, and its panel's colours by day and under night vision.
#include "tests/annotations/windows/testapplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "annotations/annotationlist.h"
#include "annotations/horizonfile.h"
#include "annotations/textlabels.h"
#include "annotations/windows/annotationwindows.h"
#include "annotations/windows/horizoneditor.h"
#include "chart/layers/fovframes.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "tests/widgets/scriptedanswerer.h"
#include "widgets/bitmaps.h"
#include "widgets/uitext.h"

namespace {

class AnnotationWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    textlabels.reset();
    fieldsofview.reset();
    chart = new QWidget;
    chart->resize(400, 300);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != chart) w->close();
    QApplication::processEvents();
    delete chart;
    textlabels.reset();
    fieldsofview.reset();
  }
  QWidget* chart = nullptr;
};

TEST_F(AnnotationWindows, PopupBaseNeverTakesTheActivation) {
  TInfoPopup popup(chart, 4040);
  EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(popup.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(popup.focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(popup.isModal());
}

// Runs a modal dialog's steps once it is shown.
void whenshown(std::function<void(QWidget*)> steps) {
  QTimer::singleShot(0, [steps] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TTextlabelDialog*>(w); d && d->isVisible()) return steps(d);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TSelectAnnotationDialog*>(w); d && d->isVisible()) return steps(d);
  });
}

TEST_F(AnnotationWindows, TextDialogAddsALabelBeingPlacedWithItsPopup) {
  for (int radio : {701, 702, 703}) {
    SCOPED_TRACE(radio);
    textlabels.reset();
    whenshown([radio](QWidget* w) {
      auto* d = static_cast<TTextlabelDialog*>(w);
      EXPECT_EQ(d->checkstate(701), 1);  // the map is checked when the dialog opens
      d->textedit()->setPlainText(QString::fromUtf8("Città\nnuova"));
      d->click(radio);
      d->click(1);
    });
    ASSERT_EQ(runtextlabeldialog(chart), 1);
    ASSERT_EQ(textlabels.labels.size(), 1u);
    const Ttextlabel& l = textlabels.labels[0];
    EXPECT_EQ(l.mode, radio - 701);
    EXPECT_EQ(l.text, "Citt\xE0\nnuova");  // Windows-1252
    EXPECT_EQ(textlabels.placing, 0);
    ASSERT_NE(textlabelpopup(), nullptr);
    EXPECT_TRUE(textlabelpopup()->isVisible());
    if (radio == 703) {
      EXPECT_EQ(l.position, T3fvector(200, 150, 0));  // the centre pixel
    }
    // "Annulla" drops it.
    textlabelpopup()->click(2);
    QApplication::processEvents();
    EXPECT_TRUE(textlabels.labels.empty());
    EXPECT_EQ(textlabels.placing, -1);
  }
  // The close box keeps the label; a key that ends the placement closes the popup after the chart's frame (the
  // window's call after every frame), and so does a situation that replaces the labels.
  whenshown([](QWidget* w) { static_cast<TTextlabelDialog*>(w)->click(1); });
  ASSERT_EQ(runtextlabeldialog(chart), 1);
  textlabelpopup()->close();
  QApplication::processEvents();
  EXPECT_EQ(textlabels.labels.size(), 1u);
  EXPECT_EQ(textlabels.placing, -1);
  whenshown([](QWidget* w) { static_cast<TTextlabelDialog*>(w)->click(1); });
  ASSERT_EQ(runtextlabeldialog(chart), 1);
  QPointer<TPlacementPopup> popup = textlabelpopup();
  EXPECT_EQ(textlabelplacekey(1303), 0);
  closeendedplacementpopups();
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
  EXPECT_EQ(textlabels.labels.size(), 2u);
  whenshown([](QWidget* w) { static_cast<TTextlabelDialog*>(w)->click(1); });
  ASSERT_EQ(runtextlabeldialog(chart), 1);
  popup = textlabelpopup();
  closeendedplacementpopups();  // the label is still being placed
  QApplication::processEvents();
  ASSERT_FALSE(popup.isNull());
  EXPECT_TRUE(popup->isVisible());
  ASSERT_TRUE(loadtextlabels({}));
  closeendedplacementpopups();
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
  EXPECT_TRUE(textlabels.labels.empty());
  // Cancel of the dialog adds nothing.
  whenshown([](QWidget* w) { static_cast<TTextlabelDialog*>(w)->click(2); });
  EXPECT_EQ(runtextlabeldialog(chart), 2);
  EXPECT_TRUE(textlabels.labels.empty());
}

TEST_F(AnnotationWindows, FramePopupEndsTheFramePlacement) {
  addfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1));
  openfieldpopup(chart);
  ASSERT_NE(fieldpopup(), nullptr);
  fieldpopup()->click(2);
  QApplication::processEvents();
  EXPECT_TRUE(fieldsofview.frames.empty());
  addfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1));
  openfieldpopup(chart);
  QPointer<TPlacementPopup> popup = fieldpopup();
  EXPECT_EQ(fieldplacekey(1304), 0);  // Esc through the chart's keys
  closeendedplacementpopups();       // after the frame
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
  EXPECT_TRUE(fieldsofview.frames.empty());
  // A situation's frames replace the one being placed: its popup goes too.
  addfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, 1));
  openfieldpopup(chart);
  popup = fieldpopup();
  closeendedplacementpopups();
  QApplication::processEvents();
  ASSERT_FALSE(popup.isNull());
  EXPECT_TRUE(popup->isVisible());
  replacefields({});
  closeendedplacementpopups();
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
}

TEST_F(AnnotationWindows, ChooserHighlightsAndDeletes) {
  addtextlabel(labelmode_screen, 0, "etichetta", makelogfont(16, 400, ""), T3fvector(1, 1, 0));
  textlabels.placing = -1;
  for (int i = 0; i < 2; ++i) addfield(fieldshape_circle, fieldmode_view, 0.01 * (i + 1), 0, 0, nullptr, T3fvector(0, 0, 1));
  fieldsofview.placing = -1;
  int highlighted = -2;
  whenshown([&highlighted](QWidget* w) {
    auto* d = static_cast<TSelectAnnotationDialog*>(w);
    QListWidget* list = d->annotationlist();
    ASSERT_EQ(list->count(), 3);
    // The second frame (a circle of 2 x 0.02 rad): select it by its code.
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toULongLong() == 0x20000001u) list->setCurrentRow(i);
    highlighted = fieldsofview.highlighted;
    d->click(1);
  });
  deleteannotationcommand(chart);
  EXPECT_EQ(highlighted, 1);
  EXPECT_EQ(fieldsofview.highlighted, -1);
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  EXPECT_EQ(fieldsofview.frames[0].size1, 0.01);
  EXPECT_EQ(annotationchoice, 0x20000001u);
  // OK with nothing selected deletes nothing.
  whenshown([](QWidget* w) { static_cast<TSelectAnnotationDialog*>(w)->click(1); });
  deleteannotationcommand(chart);
  EXPECT_EQ(annotationchoice, annotationnone);
  EXPECT_EQ(textlabels.labels.size(), 1u);
  EXPECT_EQ(fieldsofview.frames.size(), 1u);
  // Moving: the frames only; the chosen frame is taken up with the frame popup.
  whenshown([](QWidget* w) {
    auto* d = static_cast<TSelectAnnotationDialog*>(w);
    QListWidget* list = d->annotationlist();
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    d->click(1);
  });
  movefieldcommand(chart);
  EXPECT_EQ(fieldsofview.placing, 0);
  EXPECT_NE(fieldpopup(), nullptr);
}

class HorizonEditor : public AnnotationWindows {
 protected:
  void SetUp() override {
    AnnotationWindows::SetUp();
    home = std::filesystem::temp_directory_path() / ("quilmar-horizon-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    sethorizonpoints({{100, 800}});
  }
  void TearDown() override {
    sethorizonpoints({});
    AnnotationWindows::TearDown();
    std::filesystem::remove_all(home);
  }
  THorizonWindow* open() {
    showhorizoneditor(chart);
    THorizonWindow* e = horizoneditor();
    e->resize(3600 / 4 + 30, 1800 / 4 + 220);  // a panel of 900 x 450 pixels
    QApplication::processEvents();
    return e;
  }
  // Every file dialog gives `chosen` (empty: cancelled); the notices' texts are kept.
  struct Tanswers : Tscriptedanswerer {
    std::vector<std::string> notices;
    std::string chosen;
    Tanswer ask(const Tquestion& question, QWidget* owner) override {
      notices.push_back(question.text);
      return Tscriptedanswerer::ask(question, owner);
    }
    bool choosefile(const Tfilerequest&, QWidget*, Tfilechoice& choice) override {
      choice.path = chosen;
      return !chosen.empty();
    }
  };
  std::filesystem::path home;
  Tanswers answers;
  std::vector<std::string>& notices = answers.notices;
  std::string& chosen = answers.chosen;
};

TEST_F(HorizonEditor, ClicksEditTheWorkingCopyAndOkGivesItToTheChart) {
  THorizonWindow* e = open();
  TPointWindow* panel = e->panel();
  ASSERT_EQ(panel->width(), 900);
  ASSERT_EQ(panel->height(), 450);
  EXPECT_EQ(panel->points.size(), 1u);
  const auto press = [panel](int x, int y, Qt::MouseButton b) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), panel->mapToGlobal(QPointF(x, y)), b, b, Qt::NoModifier);
    QApplication::sendEvent(panel, &event);
  };
  press(450, 200, Qt::LeftButton);   // (1800, 800)
  press(25, 100, Qt::LeftButton);    // (100, 400): the point of that azimuth moves
  press(452, 203, Qt::RightButton);  // within 3 pixels of (450, 200)... sqrt(13) > 3: nothing
  ASSERT_EQ(panel->points.size(), 2u);
  EXPECT_EQ(panel->points[0].zenith, 400);
  press(451, 201, Qt::RightButton);  // deleted
  EXPECT_EQ(panel->points.size(), 1u);
  EXPECT_EQ(horizonpoints.size(), 1u);
  EXPECT_EQ(horizonpoints[0].zenith, 800);  // nothing reaches the chart before OK
  // With the line switch off, clicks change nothing.
  qobject_cast<QCheckBox*>(e->control(THorizonWindow::idshowline))->setChecked(false);
  e->click(202);
  press(700, 300, Qt::LeftButton);
  EXPECT_EQ(panel->points.size(), 1u);
  qobject_cast<QCheckBox*>(e->control(THorizonWindow::idshowline))->setChecked(true);
  e->click(202);
  e->click(604);
  QApplication::processEvents();
  ASSERT_EQ(horizonpoints.size(), 1u);
  EXPECT_EQ(horizonpoints[0].zenith, 400);
  EXPECT_EQ(show_horizon, 1);
}

// As the editor opens, every control's text fits the control, no two controls overlap, and the instruction lines
// end inside the window.
TEST_F(HorizonEditor, EveryTextFitsAtTheDefaultFont) {
  showhorizoneditor(chart);
  THorizonWindow* e = horizoneditor();
  QApplication::processEvents();
  std::vector<QWidget*> shown;
  for (int id : {THorizonWindow::idshowline, THorizonWindow::idflat, THorizonWindow::idloadline, THorizonWindow::idsaveline,
                 THorizonWindow::idshowpanorama, THorizonWindow::idloadpanorama, THorizonWindow::idapply,
                 THorizonWindow::iddiscard, THorizonWindow::idhelpbutton}) {
    QWidget* c = e->control(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_LE(c->sizeHint().width(), c->width()) << qobject_cast<QAbstractButton*>(c)->text().toStdString();
    for (QWidget* other : shown) EXPECT_FALSE(c->geometry().intersects(other->geometry())) << id;
    shown.push_back(c);
    EXPECT_LT(c->geometry().right(), e->instructionx()) << id;
  }
  for (int i = 0; i < 5; ++i) {
    const QString line = fromcp1252(uistring(ui::horizoninstruction1 + i));
    EXPECT_LE(e->instructionx() + e->fontMetrics().horizontalAdvance(line), e->width()) << line.toStdString();
  }
  e->close();
}

TEST_F(HorizonEditor, LoadedLineReachesTheChartAndCancelTakesItBack) {
  const std::string file = (home / "linea.ori").string();
  ASSERT_EQ(writehorizonfile(file, {{0, 700}, {1800, 600}}), Thorizonfileerror::none);
  THorizonWindow* e = open();
  chosen = file;
  e->click(602);
  EXPECT_EQ(e->panel()->points.size(), 2u);
  // The chart's profile follows the loaded line at once: 30 degrees at azimuth 180.
  EXPECT_NEAR(horizonaltitude(3.14159265358979) * 180 / 3.14159265358979, 30, 1);
  e->click(605);
  QApplication::processEvents();
  EXPECT_NEAR(horizonaltitude(3.14159265358979) * 180 / 3.14159265358979, 10, 1);
  ASSERT_EQ(horizonpoints.size(), 1u);
  // A file with a bad tag: its message and nothing changes.
  std::ofstream(home / "male.ori", std::ios::binary) << "ORIZZONTA\0\0\0\0";
  e = open();
  chosen = (home / "male.ori").string();
  e->click(602);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Questo non \xE8 un file orizzonte valido");
  EXPECT_EQ(e->panel()->points.size(), 1u);
  // Saving an empty line writes 13 bytes.
  e->click(603);
  chosen = (home / "vuota.ori").string();
  e->click(601);
  EXPECT_EQ(std::filesystem::file_size(chosen), 13u);
  e->cancel();
}

TEST_F(HorizonEditor, CancelRestoresThePanoramaFile) {
  const std::filesystem::path dati = home / "quilmar" / "dati";
  std::filesystem::create_directories(dati);
  // Not a PNG: refused, nothing changes.
  std::ofstream(home / "non.png") << "nessuna immagine";
  THorizonWindow* e = open();
  chosen = (home / "non.png").string();
  e->click(606);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Panorama PNG non valido");
  EXPECT_FALSE(std::filesystem::exists(dati / "horizon.png"));
  // A real picture replaces the user's panorama; Cancel takes it away again.
  QImage picture(8, 4, QImage::Format_ARGB32);
  picture.fill(QColor(10, 20, 30, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString((home / "nuovo.png").string())));
  chosen = (home / "nuovo.png").string();
  e->click(606);
  EXPECT_TRUE(std::filesystem::exists(dati / "horizon.png"));
  EXPECT_EQ(horizonpanoramasource, chosen);
  e->click(605);
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(dati / "horizon.png"));
  EXPECT_EQ(horizonpanoramasource, "");
  // With a panorama of the user's own, Cancel (here Esc) puts that one back byte for byte.
  std::ofstream(dati / "horizon.png", std::ios::binary) << "il vecchio";
  e = open();
  e->click(606);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(e, &escape);
  QApplication::processEvents();
  std::ifstream in(dati / "horizon.png", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "il vecchio");
  EXPECT_FALSE(std::filesystem::exists(dati / "horizon.png.orig"));
}

TEST_F(HorizonEditor, PanelColoursFollowNightVision) {
  struct Tcase {
    bool night;
    QRgb fill, border, grid, line, point;
  };
  const Tcase cases[] = {
      {false, qRgb(0, 0, 128), qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)},
      {true, qRgb(64, 0, 0), qRgb(255, 0, 0), qRgb(128, 0, 0), qRgb(192, 0, 0), qRgb(255, 0, 0)},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.night ? "night" : "day");
    presentation.night = c.night;
    THorizonWindow* e = open();
    TPointWindow* panel = e->panel();
    ASSERT_EQ(panel->width(), 900);
    panel->panoramashown = false;
    panel->lineshown = true;
    // One point at (100, 800): a horizontal line at y = 800 (pixel row 200), its mark at pixel (25, 200).
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), 900);
    EXPECT_EQ(image.pixel(12, 12), c.fill);
    EXPECT_EQ(image.pixel(0, 12), c.border);
    EXPECT_EQ(image.pixel(12, 225), c.grid);  // the solid 0 degree line
    EXPECT_EQ(image.pixel(300, 200), c.line);
    EXPECT_EQ(image.pixel(25, 200), c.point);
    e->cancel();
    QApplication::processEvents();
  }
  presentation.night = false;
}

}  // namespace
