// The program's own answerer: its message boxes, text dialogs and list choosers are wide enough for their titles;
// its file chooser speaks Italian in columns wide enough for their texts, and asks before replacing a file in a box
// wide enough for its title;
// after the end of the session nothing it shows holds the program.
#include "widgets/windowservices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QtTest/QTest>

#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "tests/widgets/widgettestsupport.h"
#include "widgets/progress.h"

namespace {

// A notice whose text is narrower than its title ("Fuso orario modificato" over three short lines) is as wide as
// its title in the bold face of a title bar plus the bar's icon and buttons, so the window system does not cut
// the title ("Fuso orari...modificato"); so is a box with a long title or a long text, and so are the line-of-text
// dialog and the list chooser with a short prompt and short items (the telescope driver chooser's title read
// "Scelta...scopio").
TEST(Answerer, ABoxATextDialogAndAChooserAreWideEnoughForTheirTitles) {
  widgettest::app();
  enum class Tkind { box, text, chooser };
  struct Tcase {
    const char* caption;
    const char* text;  // the box's text or the dialog's prompt
    Tkind kind;
  } const cases[] = {
      {"Fuso orario modificato", "Ricordati di controllare\nl'impostazione dell'ora estiva\nnella finestra \"data e ora\".",
       Tkind::box},
      {"Uscita dal programma e salvataggio della situazione corrente per il prossimo avvio", "S\xEC?", Tkind::box},
      {"Messaggio", "Un testo lungo, molto pi\xF9 lungo del titolo della finestra che lo mostra, su una riga sola.",
       Tkind::box},
      {"Scelta del driver del telescopio", "Driver:", Tkind::chooser},
      {"Scelta dell'oggetto da seguire durante l'animazione della carta", "Oggetto:", Tkind::chooser},
      {"Puntamento rapido", "Nome:", Tkind::text},
      {"Nome della nuova situazione rapida da salvare nella cartella", "Nome:", Tkind::text},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.caption);
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      QFont bold = dialog->font();
      bold.setBold(true);
      needed = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100;
      width = dialog->width();
      dialog->reject();
    });
    Tanswerer answerer;
    if (c.kind == Tkind::box) {
      answerer.ask(Tquestion{c.text, c.caption, Tbuttons::ok}, nullptr);
    } else if (c.kind == Tkind::chooser) {
      Titemrequest request{c.caption, c.text, {"LX200", "NexStar"}, 0};
      answerer.chooseitem(request, nullptr);
    } else {
      Ttextrequest request{c.caption, c.text, "", 0};
      answerer.asktext(request, nullptr);
    }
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
  // Whatever box or dialog is still open a while after the end of the session is counted and closed.
  std::vector<std::string> leftopen;
  QTimer sweeper;
  QObject::connect(&sweeper, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == &progress) return;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    leftopen.push_back((box ? box->text() : dialog->windowTitle()).toStdString());
    dialog->reject();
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

// A folder of the test with one file, "prova.pdf", of 200 000 bytes last changed on 17 December 2026 at 10:00 local
// time; removed with the object.
struct Tfilefolder {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("windowservices-" + std::to_string(getpid()));
  Tfilefolder() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prova.pdf", std::ios::binary) << std::string(200000, '%');
    std::tm local{};
    local.tm_year = 2026 - 1900, local.tm_mon = 11, local.tm_mday = 17, local.tm_hour = 10, local.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    utimes((folder / "prova.pdf").c_str(), times);
  }
  ~Tfilefolder() { std::filesystem::remove_all(folder); }
};

// Qt's Italian translation, as the program installs it at start, for the lifetime of the object.
struct Titalianqt {
  QTranslator translator;
  bool loaded = translator.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                                QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                QCoreApplication::installTranslator(&translator);
  ~Titalianqt() { QCoreApplication::removeTranslator(&translator); }
};

// The chooser's list shows the date in Italian ("17/12/26", not "17 Dec 2026") and is as wide as each heading and
// text of the columns beside the name ("Dimensione" was cut to "Dimensio", a type or a date to "PDF...ent"), the
// name taking the rest without scrolling sideways.
TEST(Answerer, TheFileChooserListsItalianDatesInColumnsWideEnough) {
  widgettest::app();
  const Titalianqt italian;
  ASSERT_TRUE(italian.loaded) << "Qt's Italian translations are not installed (qt6-translations-l10n)";
  const Tfilefolder files;
  QStringList texts, headings;
  QList<int> widths, headingwidths, cellwidths;
  int listwidth = 0, viewwidth = 0;  // the columns together, and the list's room for them
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    const auto loaded = [list] { return list->model()->rowCount(list->rootIndex()) > 0; };
    EXPECT_TRUE(QTest::qWaitFor(loaded, 10000));
    QTest::qWait(200);  // the columns laid out for the rows
    const QFontMetrics text(list->font()), heading(list->header()->font());
    for (int column = 1; column < 4 && loaded(); ++column) {
      const QModelIndex cell = list->model()->index(0, column, list->rootIndex());
      texts << cell.data().toString();
      headings << list->model()->headerData(column, Qt::Horizontal).toString();
      widths << list->header()->sectionSize(column);
      cellwidths << text.horizontalAdvance(texts.back());
      headingwidths << heading.horizontalAdvance(headings.back());
    }
    listwidth = list->header()->length();
    viewwidth = list->viewport()->width();
    dialog->reject();
  });
  Tanswerer answerer;
  Tfilechoice choice;
  EXPECT_FALSE(answerer.choosefile(Tfilerequest{true, "Esporta la mappa in PDF o SVG", "File PDF|*.pdf|", 1, "pdf",
                                                files.folder.string() + "/", ""},
                                   nullptr, choice));
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(headings[0], QStringLiteral("Dimensione"));
  EXPECT_TRUE(texts[2].contains(QStringLiteral("17/12/26"))) << texts[2].toStdString();
  EXPECT_FALSE(texts[2].contains(QStringLiteral("Dec"))) << texts[2].toStdString();
  EXPECT_LE(listwidth, viewwidth) << "the list scrolls sideways";
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(headings[k].toStdString() + ": " + texts[k].toStdString());
    EXPECT_GE(widths[k], headingwidths[k] + 6);
    EXPECT_GE(widths[k], cellwidths[k] + 6);
  }
}

// Saving over a file asks first, in a box wide enough for its title, the chooser's ("Esporta la m...n PDF o SVG"
// in Qt's own box); Si replaces the file.
TEST(Answerer, TheQuestionBeforeReplacingAFileShowsItsTitleWhole) {
  widgettest::app();
  const Titalianqt italian;
  const Tfilefolder files;
  int width = 0, needed = 0;
  QString question;
  bool named = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* active = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(active)) {
      QFont bold = box->font();
      bold.setBold(true);
      needed = QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 118;  // icon, buttons, margins: up to 115
      width = box->width();
      question = box->text();
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::YesRole) b->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(active); dialog && !named) {
      named = true;
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("prova"));
      // Pressed outside this handler: the question it may bring up waits for the next poll.
      QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
    }
  });
  poll.start();
  Tanswerer answerer;
  Tfilechoice choice;
  EXPECT_TRUE(answerer.choosefile(Tfilerequest{true, "Esporta la mappa in PDF o SVG", "File PDF|*.pdf|", 1, "pdf",
                                               files.folder.string() + "/", ""},
                                  nullptr, choice));
  poll.stop();
  EXPECT_EQ(choice.path, (files.folder / "prova.pdf").string());
  EXPECT_TRUE(question.startsWith(QStringLiteral("prova.pdf esiste gi"))) << question.toStdString();
  EXPECT_GE(width, needed);
}

}  // namespace
