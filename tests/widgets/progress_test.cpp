// Progress dialog: the percentage, Cancel stopping a busy loop, and nothing else of the program running
// inside the loop.
#include "widgets/progress.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "tests/widgets/widgettestsupport.h"

namespace {

// Queues a click of the left button on a widget, as the window system would.
void queueclick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(at);
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

TEST(ProgressWithAbort, PercentIsTruncated) {
  widgettest::app();
  TProgressWithAbort progress(nullptr);
  EXPECT_TRUE(progress.isVisible());
  EXPECT_EQ(progress.percent(), 0);
  const struct {
    float fraction;
    int percent;
  } cases[] = {{0.999f, 99}, {1.0f, 100}, {0.5f, 50}, {0.0f, 0}, {-0.5f, 0}, {1.5f, 100}};
  for (const auto& c : cases) {
    EXPECT_FALSE(progress.SetPercent(c.fraction));
    EXPECT_EQ(progress.percent(), c.percent) << c.fraction;
  }
}

TEST(ProgressWithAbort, CancelStopsABusyLoopAtOnce) {
  widgettest::app();
  TProgressWithAbort progress(nullptr);
  auto* cancel = progress.control<QPushButton>(idcancel);
  ASSERT_NE(cancel, nullptr);
  int stoppedat = -1;
  for (int i = 0; i <= 1000; ++i) {
    if (i == 10) queueclick(cancel);  // the user clicks while the loop is busy
    if (progress.SetPercent(static_cast<float>(i) / 1000.0f)) {
      stoppedat = i;
      break;
    }
  }
  EXPECT_EQ(stoppedat, 10);
  EXPECT_FALSE(progress.isVisible());
  EXPECT_TRUE(progress.SetPercent(0.5f));  // after closing: true, no failure
}

TEST(ProgressWithAbort, OtherTimersWaitUntilTheLoopEnds) {
  widgettest::app();
  int ticks = 0;
  QObject outside;
  QTimer timer(&outside);
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  {
    TProgressWithAbort progress(nullptr);
    timer.start();
    for (int i = 0; i < 50; ++i) progress.SetPercent(i / 50.0f);
    EXPECT_EQ(ticks, 0);
  }
  QCoreApplication::processEvents();
  EXPECT_GE(ticks, 1);
  timer.stop();
}

}  // namespace
