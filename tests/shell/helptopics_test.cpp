// The help topics the main frame can ask for: every menu item (its command id), every toolbar button (20000 +
// its command) and every item of a button's popup, the contents and index commands of the "?" menu, and topic
// 666. Each must open a written page of the help folder the build makes beside the executable.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/platform.h"
#include "shell/dispatcher.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "widgets/help.h"
#include "widgets/helpdialog.h"
#include "widgets/toolbar.h"
#include "widgets/validators.h"
#include "testsupport.h"

namespace {

class HelpTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    framestate.reset();
    preferences.reset();
    platform::setprogramfolder(QUILMAR_BIN_DIR "/");
    installdispatcher();
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
    sethelpopener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    sethelpopener({});
    frame.reset();
    platform::setprogramfolder("");
  }
  // The topic of every menu item of the frame, with the item's text.
  std::map<int, std::string> menutopics() const {
    std::map<int, std::string> topics;
    std::vector<QMenu*> menus;
    for (QAction* a : frame->menuBar()->actions())
      if (a->menu()) menus.push_back(a->menu());
    while (!menus.empty()) {
      QMenu* m = menus.back();
      menus.pop_back();
      for (QAction* a : m->actions()) {
        if (a->menu()) {
          menus.push_back(a->menu());
        } else if (!a->isSeparator()) {
          // F1 on an item asks for its command id; only "Esci" has none and asks for the chart's page.
          EXPECT_TRUE(a->data().toInt() != 0 || a->text() == QStringLiteral("&Esci")) << a->text().toStdString();
          topics[helptopic(a->data().toInt(), 0, 0)] = a->text().toStdString();
        }
      }
    }
    return topics;
  }
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
  std::vector<std::string> opened;
};

TEST_F(HelpTopics, EveryMenuItemHasAWrittenPage) {
  const auto topics = menutopics();
  ASSERT_GT(topics.size(), 60u);
  for (const auto& [topic, text] : topics) {
    SCOPED_TRACE(text);
    EXPECT_NE(helppage(topic), "") << "menu topic " << topic;
  }
}

TEST_F(HelpTopics, EveryToolbarButtonAndPopupItemHasAWrittenPage) {
  for (const Ttoolbarbutton& b : toolbarbuttons) {
    SCOPED_TRACE(b.command);
    EXPECT_NE(helppage(helptopic(0, 0, b.command)), "") << "button topic " << 20000 + b.command;
    for (const Tbuttonmenuitem& item : buttonmenuitems(b.command))
      EXPECT_NE(helppage(helptopic(item.command, 0, 0)), "") << "popup item topic " << item.command;
  }
}

TEST_F(HelpTopics, ChartContentsAndIndexHavePages) {
  EXPECT_NE(helppage(666), "");
  ASSERT_TRUE(frame->commandaction(Tcommand::helpcontents));
  ASSERT_TRUE(frame->commandaction(Tcommand::helpindex));
  frame->commandaction(Tcommand::helpcontents)->trigger();
  frame->commandaction(Tcommand::helpindex)->trigger();
  menucommand(Tcommand::helpcontents);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], QUILMAR_BIN_DIR "/help/contents.html");
  EXPECT_EQ(opened[1], QUILMAR_BIN_DIR "/help/index.html");
  EXPECT_EQ(opened[2], opened[0]);
}

// A dialog with one edit, made from a given template.
class Tsampledialog : public THelpDialog {
 public:
  Tsampledialog(QWidget* parent, int templateid) : THelpDialog(parent, templateid), field(addedit(101)) {}
  TEdit* field;
};

// F1 in a dialog asks for the dialog's topic (its template + 10000, the shared topic of a variant); F1 on the
// chart, with no menu open and no button under the mouse, for topic 666.
TEST_F(HelpTopics, F1InADialogOpensItsTopicAndOnTheChartTopic666) {
  struct Tcase {
    int templateid, topic;
  };
  for (const Tcase c : {Tcase{4010, 14010}, Tcase{4011, 14010}, Tcase{4101, 14101}, Tcase{5011, 15010}}) {
    SCOPED_TRACE(c.templateid);
    opened.clear();
    Tsampledialog dialog(frame.get(), c.templateid);
    dialog.setupdialog();
    dialog.show();
    dialog.activateWindow();
    dialog.field->setFocus();
    QApplication::processEvents();
    QTest::keyClick(dialog.field, Qt::Key_F1);
    ASSERT_NE(helppage(c.topic), "");
    EXPECT_EQ(opened, std::vector<std::string>{helppage(c.topic)});
  }
  opened.clear();
  frame->show();
  frame->activateWindow();
  view->setFocus();
  QApplication::processEvents();
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(opened, std::vector<std::string>{helppage(666)});
}

}  // namespace
