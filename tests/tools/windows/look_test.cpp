// The windows as a user sees them: the information window's pages for a star and for Jupiter, the find-object
// dialog in its modes, the H-R diagram. Every page's text fits its window at the window's own size (no row cut
// off at the right); with QUILMAR_LOOK_DIR set, the windows are written there as PNG pictures to look at.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>

#include <cstdlib>
#include <string>

#include "tests/tools/windows/windowtestsupport.h"
#include "tools/windows/findobjectdialog.h"
#include "tools/windows/hrdiagramwindow.h"
#include "tools/windows/minorbodywindows.h"
#include "widgets/typeahead.h"

namespace {

using namespace windowtest;

void keep(QWidget* w, const std::string& name) {
  const char* folder = std::getenv("QUILMAR_LOOK_DIR");
  if (!folder || !*folder) return;
  w->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class Look : public WindowTest {};

// Each page of the information window shows its rows whole: no horizontal scroll bar on the data pages.
TEST_F(Look, InformationWindowPages) {
  Tstarrecord r;
  r.position = tofloat(polar_d(152.7 * parsec, 88.7929 * skytest::degree, 7.4071 * skytest::degree));
  r.magnitude = 45;
  r.mask = 1u << star_spectrum | 1u << star_colourindex | 1u << star_parallaxerror | 1u << star_propermotion;
  r.spectrum = 62;
  r.colourindex = 185;
  r.parallaxerror = 83;
  r.propermotion = {1e5f, 2e5f, -1e5f};
  Object betelgeuse = Object::star(-1, 0);
  encodestarrecord(r, betelgeuse.record);
  betelgeuse.record.resize(betelgeuse.record.size() + 8);
  storei32le(betelgeuse.record.data() + betelgeuse.record.size() - 8, -1);
  for (const auto& [name, object] : {std::pair{std::string("star"), betelgeuse},
                                     std::pair{std::string("jupiter"), Object::body(bodyjupiter)}}) {
    auto* w = new TStarDialog(nullptr, object);
    w->setupdialog();
    w->show();
    for (int page = 0; page < 4; ++page) {
      SCOPED_TRACE(name + " page " + std::to_string(page));
      w->showdatapage(page);
      QCoreApplication::processEvents();
      for (int id : {801, 802, 1005}) {
        auto* text = w->control<QPlainTextEdit>(id);
        if (!text->isVisible()) continue;
        EXPECT_FALSE(text->horizontalScrollBar()->isVisible()) << id << "\n" << text->toPlainText().toStdString();
      }
      keep(w, "info-" + name + "-" + std::to_string(page));
    }
  }
}

TEST_F(Look, FindDialogModes) {
  TSearchObjectDialog d(nullptr);
  d.setupdialog();
  d.show();
  for (int mode : {0, 1, 2, 3, 5, 10}) {
    d.choosemode(mode);
    QCoreApplication::processEvents();
    keep(&d, "find-" + std::to_string(mode));
    if (mode != 1) continue;
    // Every Bayer letter shows whole beside the list's scroll bar ("omicron" the longest), with the margins the
    // list's items keep on both sides of their text.
    QListWidget* letters = d.letterslist();
    ASSERT_EQ(letters->count(), 67);
    const int margins = 2 * (letters->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, letters) + 1);
    for (int i = 0; i < letters->count(); ++i) {
      const QString text = letters->item(i)->text();
      EXPECT_LE(letters->fontMetrics().horizontalAdvance(text) + margins, letters->viewport()->width())
          << text.toStdString();
    }
  }
}

TEST_F(Look, HRDiagram) {
  THRGraph graph(nullptr, star(10, 10, 152.7 * parsec, 45, 185), "Betelgeuse");
  graph.show();
  QCoreApplication::processEvents();
  keep(&graph, "hrdiagram");
  EXPECT_EQ(graph.render().size(), QSize(520, 520));
}

// The minor-body windows at their own sizes: every control inside the window.
class LookMinorBodies : public WindowTest {};

TEST_F(LookMinorBodies, FilterFormatEditorsAndProgress) {
  Tminorbody body = newminorbody(true);
  TBodyFilterDialog filter(nullptr);
  TCustomFormatDialog format(nullptr);
  TCometEdit comet(nullptr, body);
  TAsteroidEdit asteroid(nullptr, body);
  std::uint8_t cancel = 0;
  TWDialog progress(nullptr, &cancel);
  const std::pair<THelpDialog*, const char*> windows[] = {
      {&filter, "bodyfilter"}, {&format, "columnformat"}, {&comet, "cometedit"}, {&asteroid, "asteroidedit"},
      {&progress, "progress"}};
  for (const auto& [window, name] : windows) {
    SCOPED_TRACE(name);
    window->setupdialog();
    window->adjustSize();
    window->show();
    QApplication::processEvents();
    for (QWidget* child : window->findChildren<QWidget*>()) {
      if (!child->isVisible() || child->parentWidget() != window) continue;
      EXPECT_TRUE(window->rect().contains(child->geometry())) << child->objectName().toStdString();
    }
    keep(window, name);
    window->hide();
  }
}

}  // namespace
