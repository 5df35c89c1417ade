// The program's own answerer: its message boxes are wide enough for their titles.
#include "widgets/windowservices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <string>

#include "tests/widgets/widgettestsupport.h"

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

}  // namespace
