// The dialog base: controls by id, OK/Cancel/Help, focus-out and OK checks, live apply, wait cursor.
#include "widgets/helpdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "widgets/help.h"
#include "widgets/validators.h"
#include "widgets/windowservices.h"
#include "tests/widgets/widgettestsupport.h"

namespace {

TEST(ControlIds, KindsFollowTheNumbering) {
  const struct {
    int id;
    Tcontrolkind kind;
  } cases[] = {{1, Tcontrolkind::ok},       {2, Tcontrolkind::cancel},  {9, Tcontrolkind::help},
               {3, Tcontrolkind::other},    {100, Tcontrolkind::other}, {101, Tcontrolkind::edit},
               {200, Tcontrolkind::edit},   {201, Tcontrolkind::check}, {301, Tcontrolkind::combo},
               {401, Tcontrolkind::group},  {501, Tcontrolkind::list},  {601, Tcontrolkind::button},
               {701, Tcontrolkind::radio},  {801, Tcontrolkind::label}, {901, Tcontrolkind::bar},
               {999, Tcontrolkind::bar},    {1000, Tcontrolkind::other}};
  for (const auto& c : cases) EXPECT_EQ(controlkindofid(c.id), c.kind) << c.id;
}

TEST(Help, TopicOfATemplateIsItsIdPlus10000WithThreeExceptions) {
  const struct {
    int templateid, topic;
  } cases[] = {{4010, 14010}, {4011, 14010}, {4069, 14069}, {4070, 14069}, {5010, 15010},
               {5011, 15010}, {4014, 14014}, {100, 10100},  {105, 0}};
  for (const auto& c : cases) EXPECT_EQ(helpidoftemplate(c.templateid), c.topic) << c.templateid;
}

// A program folder holding help/14010.html (as HELP/14010.HTML, to show the case-blind lookup).
class HelpPages : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
    folder = std::filesystem::temp_directory_path() / ("quilmar_help_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "HELP");
    std::ofstream(folder / "HELP" / "14010.HTML") << "<html>stelle</html>";
    platform::setprogramfolder(folder.string() + "/");
    sethelpopener([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    sethelpopener({});
    platform::setprogramfolder("");
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::vector<std::string> opened;
};

TEST_F(HelpPages, AiutoOpensTheTopicOfTheBaseTemplate) {
  THelpDialog dialog(nullptr, 4011);
  dialog.setupdialog();
  dialog.click(idhelp);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]), folder / "HELP" / "14010.HTML");
}

TEST_F(HelpPages, AMissingPageShowsNothingAndIsLogged) {
  THelpDialog dialog(nullptr, 4020);
  testing::internal::CaptureStderr();
  dialog.click(idhelp);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(log.find("14020.html"), std::string::npos) << log;
  EXPECT_FALSE(showhelpcontext(nullptr, 14020));
  EXPECT_FALSE(showhelpcontents(nullptr));
}

// When no browser takes the page the user is told so, with the page's path to open it by hand, in a box owned by
// the window that asked (the dialog's "Aiuto"); a request of no window is told after the next frame.
TEST_F(HelpPages, WithoutABrowserTheUserIsToldWhereThePageIs) {
  std::ofstream(folder / "HELP" / "contents.html") << "<html>guida</html>";
  widgettest::Tmessages messages;
  std::vector<widgettest::Tmessages::Tmessage>& notices = messages.shown;
  sethelpopener([](const std::string&) { return false; });
  THelpDialog dialog(nullptr, 4011);
  dialog.setupdialog();
  dialog.click(idhelp);
  EXPECT_FALSE(showhelpcontents(nullptr));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].text.find("Nessun browser"), std::string::npos) << notices[0].text;
  EXPECT_NE(notices[0].text.find((folder / "HELP" / "14010.HTML").string()), std::string::npos) << notices[0].text;
  EXPECT_EQ(notices[0].owner, &dialog);
  EXPECT_NE(notices[1].text.find((folder / "HELP" / "contents.html").string()), std::string::npos) << notices[1].text;
  // The path is a line of its own, and the box that shows the notice is wide enough for it: the text around it
  // made the box break the path after its first "/".
  const QString path = QString::fromStdString((folder / "HELP" / "contents.html").string());
  EXPECT_TRUE(QString::fromStdString(notices[1].text).split(QLatin1Char('\n')).contains(path)) << notices[1].text;
  int labelwidth = 0, pathwidth = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    labelwidth = label->contentsRect().width();
    pathwidth = label->fontMetrics().horizontalAdvance(path);
    box->accept();
  });
  Tanswerer answerer;
  answerer.ask(Tquestion{notices[1].text, "Messaggio", Tbuttons::ok}, nullptr);
  EXPECT_GE(labelwidth, pathwidth);
}

TEST_F(HelpPages, ATemplateWithoutTopicDoesNothing) {
  THelpDialog dialog(nullptr, 105);
  testing::internal::CaptureStderr();
  dialog.click(idhelp);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(opened.empty());
}

TEST(WaitCursor, NestedObjectsRestoreInReverseOrder) {
  widgettest::app();
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QGuiApplication::setOverrideCursor(Qt::CrossCursor);  // the cursor before the outermost
  {
    TWaitCursor outer;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      TWaitCursor inner;
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A small settings dialog in the pattern of the star settings: a check box applied at once, an edit
// written by the dialog itself, a "default" button.
std::int32_t showstars = 1;
std::int32_t offset = 30;

class Tsample : public THelpDialog {
 public:
  explicit Tsample(QWidget* parent = nullptr) : THelpDialog(parent, 4014) {
    stars = addcheck(201, "Visualizza le stelle");
    magnitude = addedit(101, new TMvValidator);
    addbutton(601, "default");
    year = addedit(102, new TYearRangeValidator);
    addbuttons();
    oncommand(201, [this] {
      showstars = checkstate(201);
      ++changes;
      live.changed();
    });
    oncommand(601, [this] {
      offset = 0;
      const auto quiet = live.quiet();
      settext(101, "0.0");  // the dialog's own write: no change notification
    });
    onchange(101, [this] {
      offset = static_cast<std::int32_t>(text(101).toDouble() * 10);
      ++edits;
      live.changed();
    });
  }
  int changes = 0, edits = 0, redraws = 0;
  QCheckBox* stars = nullptr;
  TEdit* magnitude = nullptr;
  TEdit* year = nullptr;

 protected:
  void setupwindow() override {
    live.keep(showstars);
    live.keep(offset);
    setcheck(201, showstars);
    settext(101, QString::number(offset / 10.0, 'f', 1));  // quiet during set-up
  }
};

class SampleDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
    showstars = 1;
    offset = 30;
  }
  Trecordingchart chart;
  const int& redraws = chart.invalidations;
};

// A dialog that keeps its controls as members and names them in its reactions.
class Tmembers : public THelpDialog {
 public:
  Tmembers() : THelpDialog(nullptr, 4014) {
    stars = addcheck(201, "Visualizza le stelle");
    magnitude = addedit(101);
    reset = addbutton(601, "default");
    addbuttons();
    oncommand(stars, [this] { ++clicks; });
    oncommand(reset, [this] {
      const auto quiet = live.quiet();
      magnitude->setText("0.0");  // the dialog's own write: no change notification
    });
    onchange(magnitude, [this] { ++edits; });
  }
  QCheckBox* stars = nullptr;
  TEdit* magnitude = nullptr;
  QPushButton* reset = nullptr;
  int clicks = 0, edits = 0;

 protected:
  void setupwindow() override { magnitude->setText("3.0"); }  // quiet during set-up
};

TEST(MemberControls, ReactionsNamedByControlActAsThoseNamedById) {
  widgettest::app();
  Tmembers dialog;
  dialog.setupdialog();
  EXPECT_EQ(dialog.edits, 0);
  EXPECT_EQ(dialog.idof(dialog.stars), 201);
  EXPECT_EQ(dialog.idof(dialog.magnitude), 101);
  EXPECT_EQ(dialog.idof(nullptr), 0);
  dialog.stars->click();
  dialog.click(201);  // the id still names the control for tests and help pages
  EXPECT_EQ(dialog.clicks, 2);
  QTest::keyClicks(dialog.magnitude, "5");
  EXPECT_EQ(dialog.edits, 1);
  dialog.reset->click();
  EXPECT_EQ(dialog.magnitude->text(), "0.0");
  EXPECT_EQ(dialog.edits, 1);
}

// Two controls placed under one id: an error in debug builds; otherwise the first keeps the id and its reactions.
class Tclash : public THelpDialog {
 public:
  Tclash() : THelpDialog(nullptr, 4014) {
    first = addbutton(601, "primo");
    second = addbutton(601, "secondo");
    oncommand(601, [this] { ++clicks; });
  }
  QPushButton* first = nullptr;
  QPushButton* second = nullptr;
  int clicks = 0;
};

TEST(ControlIds, TwoControlsUnderOneIdAreAnError) {
  widgettest::app();
#ifdef QT_NO_DEBUG
  testing::internal::CaptureStderr();
  Tclash dialog;
  EXPECT_NE(testing::internal::GetCapturedStderr().find("control 601 of dialog 4014 is placed twice"),
            std::string::npos);
  EXPECT_EQ(dialog.idof(dialog.first), 601);
  EXPECT_EQ(dialog.idof(dialog.second), 0);
  EXPECT_EQ(dialog.control(601), dialog.first);
  dialog.second->click();
  EXPECT_EQ(dialog.clicks, 0);
  dialog.first->click();
  EXPECT_EQ(dialog.clicks, 1);
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Tclash{}, "control 601 of dialog 4014 is placed twice");
#endif
}

TEST_F(SampleDialog, ControlsAreFoundByIdAndSetUpQuietly) {
  Tsample dialog;
  dialog.setupdialog();
  EXPECT_NE(dialog.control<QCheckBox>(201), nullptr);
  EXPECT_EQ(dialog.control<QCheckBox>(101), nullptr);  // 101 is an edit
  EXPECT_EQ(dialog.control(555), nullptr);
  EXPECT_EQ(dialog.checkstate(201), 1);
  EXPECT_EQ(dialog.text(101), "3.0");
  EXPECT_EQ(dialog.edits, 0);  // set-up writes are not notified
  EXPECT_EQ(redraws, 0);
}

TEST_F(SampleDialog, ChangesApplyAtOnceAndCancelRestoresThem) {
  Tsample dialog;
  dialog.setupdialog();
  dialog.click(201);
  EXPECT_EQ(showstars, 0);
  EXPECT_EQ(redraws, 1);
  QTest::keyClick(dialog.magnitude, Qt::Key_End);
  QTest::keyClick(dialog.magnitude, Qt::Key_Backspace);
  QTest::keyClicks(dialog.magnitude, "5");
  EXPECT_EQ(dialog.text(101), "3.5");
  EXPECT_EQ(offset, 35);
  dialog.click(601);  // "default": its own write of the field is not a change
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(dialog.text(101), "0.0");
  const int editsbefore = dialog.edits;
  dialog.click(idcancel);
  EXPECT_EQ(dialog.result(), idcancel);
  EXPECT_EQ(showstars, 1);
  EXPECT_EQ(offset, 30);
  EXPECT_EQ(dialog.edits, editsbefore);
}

TEST_F(SampleDialog, OkKeepsTheChanges) {
  Tsample dialog;
  dialog.setupdialog();
  dialog.click(201);
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(showstars, 0);
}

TEST_F(SampleDialog, OkChecksTheEditsAndStaysOpenOnARefusal) {
  widgettest::Tmessages messages;
  Tsample dialog;
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.settext(102, "2000000");
  dialog.click(idok);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "L'anno deve essere compreso tra -1000000 e 1000000");
  EXPECT_EQ(messages.shown[0].owner, &dialog) << "the refusal is owned by the edit control's window";
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), dialog.year);
  dialog.settext(102, "1999");
  dialog.click(idok);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), idok);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(SampleDialog, LeavingARefusedEditForAnotherControlTakesTheFocusBack) {
  widgettest::Tmessages messages;
  Tsample dialog;
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.settext(102, "1000001");
  dialog.year->setFocus();
  QApplication::processEvents();
  dialog.stars->setFocus();  // to another control of the dialog
  QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), dialog.year);
  // Going to Cancel is not checked.
  dialog.control(idcancel)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(messages.shown.size(), 1u);
  dialog.click(idcancel);
}

// The same reactions reached through the controls the add... calls return: a click, a typed text and the
// dialog's own quiet writes behave as they do by id.
class Tsamplebycontrol : public THelpDialog {
 public:
  Tsamplebycontrol() : THelpDialog(nullptr, 4014) {
    stars = addcheck(201, "Visualizza le stelle");
    field = addedit(101);
    group(401, "Stile");
    first = addradio(701, "Diffuse");
    second = addradio(702, "Nette");
    end();
    addbuttons();
    oncommand(stars, [this] { ++clicks; });
    oncommand(second, [this] { ++clicks; });
    onchange(field, [this] { ++edits; });
  }
  QCheckBox* stars;
  TEdit* field;
  QRadioButton* first;
  QRadioButton* second;
  int clicks = 0, edits = 0;

 protected:
  void setupwindow() override {
    setcheck(stars, 1);
    setcheck(first, 1);
    field->setText("3.0");  // quiet during set-up
  }
};

TEST_F(SampleDialog, ReactionsByControlAreThoseOfItsId) {
  Tsamplebycontrol dialog;
  dialog.setupdialog();
  EXPECT_EQ(dialog.edits, 0) << "set-up writes are not notified";
  EXPECT_EQ(dialog.checkstate(201), 1);
  EXPECT_EQ(THelpDialog::checkstate(dialog.stars), 1);
  EXPECT_EQ(THelpDialog::checkstate(dialog.first), 1);
  dialog.click(201);
  EXPECT_EQ(dialog.clicks, 1);
  EXPECT_EQ(THelpDialog::checkstate(dialog.stars), 0);
  dialog.second->click();
  EXPECT_EQ(dialog.clicks, 2);
  EXPECT_EQ(dialog.checkstate(701), 0);
  dialog.settext(101, "4.0");
  EXPECT_EQ(dialog.edits, 1);
  {
    const auto quiet = dialog.live.quiet();
    dialog.field->setText("5.0");
    dialog.stars->click();
  }
  EXPECT_EQ(dialog.edits, 1) << "a quiet write is no change";
  EXPECT_EQ(dialog.clicks, 2) << "nor a quiet click";
  // The states as setcheck and checkstate by id give them: indeterminate, and a radio button cleared alone.
  struct {
    QAbstractButton* control;
    int id, state, expected;
  } const cases[] = {{dialog.stars, 201, 2, 2}, {dialog.stars, 201, 0, 0}, {dialog.second, 702, 0, 0},
                     {dialog.first, 701, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " set to " << c.state);
    THelpDialog::setcheck(c.control, c.state);
    EXPECT_EQ(THelpDialog::checkstate(c.control), c.expected);
    EXPECT_EQ(dialog.checkstate(c.id), c.expected);
  }
  EXPECT_EQ(THelpDialog::checkstate(nullptr), -1);
  EXPECT_EQ(dialog.edits, 1);
  EXPECT_EQ(dialog.clicks, 2) << "setcheck notifies nothing";
}

}  // namespace
