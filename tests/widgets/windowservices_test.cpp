// The program's own answerer: its message boxes are wide enough for their titles; after the end of the session
// nothing it shows holds the program.
#include "widgets/windowservices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <vector>

#include <string>

#include "tests/widgets/widgettestsupport.h"
#include "widgets/progress.h"

namespace {

// A notice whose text is narrower than its title ("Fuso orario modificato" over three short lines) is as wide as
// its title in the bold face of a title bar plus the bar's icon and buttons, so the window system does not cut
// the title ("Fuso orari...modificato"); so is a box with a long title or a long text.
TEST(Answerer, AMessageBoxIsWideEnoughForItsTitle) {
  widgettest::app();
  struct Tcase {
    const char* caption;
    const char* text;
  } const cases[] = {
      {"Fuso orario modificato", "Ricordati di controllare\nl'impostazione dell'ora estiva\nnella finestra \"data e ora\"."},
      {"Uscita dal programma e salvataggio della situazione corrente per il prossimo avvio", "S\xEC?"},
      {"Messaggio", "Un testo lungo, molto pi\xF9 lungo del titolo della finestra che lo mostra, su una riga sola."},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.caption);
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QFont bold = box->font();
      bold.setBold(true);
      needed = QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100;
      width = box->width();
      box->accept();
    });
    Tanswerer answerer;
    answerer.ask(Tquestion{c.text, c.caption, Tbuttons::ok}, nullptr);
    EXPECT_GE(width, needed);
  }
}

// The end of the session while a box waits for its answer and a progress window shows work under way: the box
// closes as its Esc key would, the progress window stays; the notices and questions that come after it, and the
// dialogs, show nothing and are answered as Esc would (a box then would wait for a user who has gone).
TEST(Answerer, AfterTheEndOfTheSessionNothingWaitsForTheUser) {
  widgettest::app();
  windowservices.setanswerer(nullptr);
  TProgressWithAbort progress(nullptr);
  progress.show();
  // Whatever box is still open a while after the end of the session is counted and closed.
  std::vector<std::string> leftopen;
  QTimer sweeper;
  QObject::connect(&sweeper, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      leftopen.push_back(box->text().toStdString());
      box->accept();
    }
  });
  QTimer::singleShot(50, [&] {
    windowservices.endsession();
    sweeper.start(500);
  });
  const Tanswer open = windowservices.ask(nullptr, "Aperta alla fine della sessione?", "Attenzione", Tbuttons::yesno);
  EXPECT_EQ(open, Tanswer::no);
  EXPECT_TRUE(progress.isVisible()) << "the work under way goes on to its end";
  const struct {
    Tbuttons buttons;
    Tanswer want;
  } cases[] = {{Tbuttons::ok, Tanswer::ok}, {Tbuttons::okcancel, Tanswer::cancel}, {Tbuttons::yesno, Tanswer::no},
               {Tbuttons::yesnocancel, Tanswer::cancel}};
  for (const auto& c : cases)
    EXPECT_EQ(windowservices.ask(nullptr, "Dopo la fine della sessione?", "Attenzione", c.buttons), c.want);
  EXPECT_EQ(windowservices.notice("Nessun browser disponibile per mostrare la guida."), Tanswer::ok);
  std::string text = "proposta";
  EXPECT_FALSE(windowservices.asktext(nullptr, "Titolo", "Testo", text));
  Tfilechoice choice;
  EXPECT_FALSE(windowservices.choosefile(nullptr, Tfilerequest{}, choice));
  std::uint32_t rgb = 0x123456;
  EXPECT_FALSE(windowservices.choosecolour(nullptr, rgb));
  EXPECT_EQ(rgb, 0x123456u);
  sweeper.stop();
  EXPECT_TRUE(leftopen.empty()) << ::testing::PrintToString(leftopen);
  windowservices.resetsession();
}

}  // namespace
