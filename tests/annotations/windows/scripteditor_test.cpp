// The script editor, its lists and its small dialogs: offscreen, driven by control ids, with the fake script
// host of the slide-show tests (its situation files, questions and notices).
#include "tests/annotations/windows/testapplication.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "annotations/textlabels.h"
#include "annotations/windows/annotationwindows.h"
#include "annotations/windows/scriptdialogs.h"
#include "annotations/windows/scripteditor.h"
#include "annotations/windows/scriptwindows.h"
#include "raster/framebuffer.h"
#include "settings/configuration.h"
#include "tests/annotations/scripttestsupport.h"
#include "tests/widgets/scriptedanswerer.h"
#include "widgets/validators.h"

namespace {

// The next modal dialog of class T: `act` runs on it once it is shown.
template <class T>
void whenmodal(std::function<void(T&)> act) {
  // A modal dialog runs its own event loop inside the call that opens it, so the test must arm
  // this poll before that call. The timer then fires within the dialog's loop every 5 ms. It has
  // no parent and deletes itself on both ways out.
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
    // Both conditions matter: another modal class may be on top, and a dialog can already be the
    // active modal widget before it is shown.
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      // The timer stops before `act` runs, because `act` may open a further dialog whose event
      // loop would let this poll fire again and run `act` twice.
      timer->stop();
      timer->deleteLater();
      // `act` has to close the dialog, by OK or Cancel; otherwise the call that opened it does not
      // return and the test hangs.
      act(*d);
      return;
    }
    // After 10 s the test fails instead of hanging. Closing whatever modal widget is active lets
    // the blocked call return, so the rest of the test still runs.
    if (started->elapsed() > 10000) {
      ADD_FAILURE() << "no modal dialog of the expected class opened";
      timer->stop();
      timer->deleteLater();
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    }
  });
  timer->start();
}

// The row texts from top to bottom, as plain strings that a test can compare with one expected
// vector.
std::vector<std::string> items(QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// Fixture for the editor and its dialogs. Much of what the tests check lives in globals
// (`scriptstate`, `callouts`, `calloutdefaults`, `annotationfont`), so a test sets the script and
// position first, then opens the editor, and SetUp and TearDown both reset the dialog values.
class ScriptEditor : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    application();
    ScriptTest::SetUp();
    resetscriptdialogvalues();
    ASSERT_EQ(setbackbuffersize(802, 600), 0);
  }
  void TearDown() override {
    // The editor goes first, while the script state, the chart and the back buffer it works on
    // still exist.
    deletescripteditor();
    resetscriptdialogvalues();
    diaplacement.reset();
    freebackbuffer();
    ScriptTest::TearDown();
  }
  // Keeps the pointer that the list helpers use; the editor itself is destroyed by
  // deletescripteditor() in TearDown.
  TDiaPopup& open() {
    editor = openscripteditor(nullptr);
    return *editor;
  }
  // This and actions() dereference `editor`, so open() has to come first in a test.
  QListWidget* slides() const { return editor->slidelist(); }
  QListWidget* actions() const { return editor->actionlist(); }
  // Two slides: the first with a movie in step mode and a wait, the second with a pause.
  void twoslides() {
    writeslide("SS000000.SIT");
    writeslide("SS000001.SIT");
    // One string per script line, and the tests count on these indices: 0 is the first NEWDIA, 1
    // MOVIE, 2 WAITKEY, 3 the second NEWDIA, 4 PAUSE.
    setscript({"NEWDIA \"SS000000.SIT\",\"Primo\",802", "MOVIE STEP,1 h,0.5 s,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE",
               "WAITKEY", "NEWDIA \"SS000001.SIT\",Y,802", "PAUSE 5 s"});
    // Both values are line indices, not slide numbers: `currentslide` is the slide's NEWDIA line
    // and `nextaction` the line before which the next recorded action goes. Here that is the first
    // slide, just ahead of its MOVIE.
    scriptstate.currentslide = 0;
    scriptstate.nextaction = 1;
  }
  // Edits the first action of the first slide; `dialog` answers the callout dialog that opens.
  template <class Tanswerdialog>
  void editfirstaction(Tanswerdialog dialog) {
    scriptstate.currentslide = 0;
    scriptstate.nextaction = 1;
    open();
    actions()->setCurrentRow(0);
    // Armed before editscriptaction(), which returns only once `dialog` has closed the callout
    // dialog. On OK the placement has then begun and the caller goes on with calloutplacekey().
    whenmodal<TDiaCalloutDialog>(dialog);
    editor->editscriptaction();
  }
  TDiaPopup* editor = nullptr;
};

TEST_F(ScriptEditor, AnEmptyScriptShowsTheStartAndEndItemsAndOnlyNewSlideRecords) {
  open();
  EXPECT_EQ(items(slides()), (std::vector<std::string>{"-- Inizio script --", "-- Fine script --"}));
  EXPECT_EQ(items(actions()), (std::vector<std::string>{"[Fine diapositiva]"}));
  // With no slide there is nothing to attach an action to, so the recording buttons stay grey
  // until a new slide exists.
  EXPECT_FALSE(editor->addcalloutbutton()->isEnabled());
  for (const QPushButton* button : editor->recordingbuttons()) EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  EXPECT_TRUE(editor->newslidebutton()->isEnabled());
  EXPECT_FALSE(editor->deleteactionbutton()->isEnabled());
}

TEST_F(ScriptEditor, TheListsShowTheSlidesAndTheActionsOfTheCurrentSlide) {
  twoslides();
  open();
  // A slide's title is the quoted second field of its NEWDIA line; the second slide has a bare Y
  // there, so its row ends after the number.
  EXPECT_EQ(items(slides()), (std::vector<std::string>{"-- Inizio script --", "  1- Primo", "  2- ",
                                                       "-- Fine script --"}));
  EXPECT_EQ(items(actions()), (std::vector<std::string>{"Animazione di durata 10 s", "Attende un tasto",
                                                        "[Fine diapositiva]"}));
  EXPECT_EQ(slides()->currentRow(), 1);
  EXPECT_EQ(actions()->currentRow(), 0);
  EXPECT_TRUE(editor->deleteactionbutton()->isEnabled());
  // "[Fine diapositiva]" disables "Cancella azione" and puts the position before the next slide.
  actions()->setCurrentRow(2);
  // An action row maps to the slide's line plus 1 plus the row: 0 + 1 + 2 = 3, which is the line
  // of the second NEWDIA. An action recorded now therefore still belongs to slide 1.
  EXPECT_EQ(scriptstate.nextaction, 3);
  EXPECT_FALSE(editor->deleteactionbutton()->isEnabled());
}

TEST_F(ScriptEditor, TheStartItemPutsThePositionBeforeTheFirstSlideAndTheEndItemStaysSelected) {
  twoslides();
  open();
  slides()->setCurrentRow(0);
  EXPECT_EQ(scriptstate.currentslide, -1);
  EXPECT_EQ(scriptstate.nextaction, 0);
  EXPECT_FALSE(editor->addcalloutbutton()->isEnabled());
  EXPECT_TRUE(editor->newslidebutton()->isEnabled());
  slides()->setCurrentRow(3);
  EXPECT_EQ(scriptstate.currentslide, 3);
  EXPECT_EQ(slides()->currentRow(), 3);
  EXPECT_EQ(items(actions()), (std::vector<std::string>{"Pausa di durata 5 s", "[Fine diapositiva]"}));
}

TEST_F(ScriptEditor, EditingAMovieOpensItsValuesAndOkReplacesTheLineInPlace) {
  twoslides();
  open();
  actions()->setCurrentRow(0);
  whenmodal<TDiaAnimationDialog>([](TDiaAnimationDialog& d) {
    // The dialog is filled from the MOVIE line: STEP checks 701, the next three fields go to 101
    // to 103, and SIMTIME and PRESERVECALLOUTS leave 201 and 202 unchecked.
    EXPECT_EQ(d.checkstate(701), 1);
    EXPECT_EQ(d.text(101).toStdString(), "1 h");
    EXPECT_EQ(d.text(102).toStdString(), "0.5 s");
    EXPECT_EQ(d.text(103).toStdString(), "10 s");
    EXPECT_EQ(d.checkstate(201), 0);
    EXPECT_EQ(d.checkstate(202), 0);
    d.settext(103, QStringLiteral("20 s"));
    d.click(idok);
  });
  editor->editscriptaction();
  // Only the changed field differs; the line keeps its index and its other words, and no line is
  // added.
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000000.SIT\",\"Primo\",802",
                                               "MOVIE STEP,1 h,0.5 s,20 s,SIMTIME,PRESERVECALLOUTS,SINGLE", "WAITKEY",
                                               "NEWDIA \"SS000001.SIT\",Y,802", "PAUSE 5 s"}));
  // Cancel leaves the line as it is.
  actions()->setCurrentRow(0);
  whenmodal<TDiaAnimationDialog>([](TDiaAnimationDialog& d) { d.click(idcancel); });
  editor->editscriptaction();
  EXPECT_EQ(lines()[1], "MOVIE STEP,1 h,0.5 s,20 s,SIMTIME,PRESERVECALLOUTS,SINGLE");
  EXPECT_EQ(scriptactioncount(), 5);
}

TEST_F(ScriptEditor, ATextCalloutNeedsTwoConfirmationsAndEscCancelsOnlyThePlacement) {
  twoslides();
  open();
  actions()->setCurrentRow(2);  // before the end of slide 1
  // Armed before the click on 602, which blocks until the callout dialog closes.
  whenmodal<TDiaCalloutDialog>([](TDiaCalloutDialog& d) {
    d.textedit()->setPlainText(QStringLiteral("Vega\nLira"));
    d.click(idok);
  });
  editor->click(602);
  ASSERT_TRUE(placingcallout());
  EXPECT_TRUE(editor->placing());
  // While a callout is being placed the editor shrinks to a prompt: the lists are hidden and the
  // Cancel button stays.
  EXPECT_FALSE(editor->actionlist()->isVisibleTo(editor));
  EXPECT_TRUE(editor->control(idcancel)->isVisibleTo(editor));
  EXPECT_EQ(editor->text(801).toStdString(),
            "Con il pulsante del mouse posiziona il testo e la linea di riferimento nel punto desiderato.");
  // Esc on the chart: the callout goes, the editor stays.
  EXPECT_EQ(calloutplacekey(1304), 0);
  EXPECT_FALSE(placingcallout());
  EXPECT_TRUE(callouts.empty());
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(editor->placing());
  // Nothing is written to the script before the second confirmation, so a cancelled placement has
  // no line to take back.
  EXPECT_EQ(scriptactioncount(), 5);

  whenmodal<TDiaCalloutDialog>([](TDiaCalloutDialog& d) {
    d.textedit()->setPlainText(QStringLiteral("Vega"));
    d.click(idok);
  });
  editor->click(602);
  EXPECT_EQ(calloutplacekey(1303), 0);  // the box is down
  EXPECT_TRUE(placingcallout());
  EXPECT_EQ(scriptactioncount(), 5);
  EXPECT_EQ(calloutplacekey(1303), 0);  // the anchor: recorded
  EXPECT_FALSE(placingcallout());
  ASSERT_EQ(scriptactioncount(), 6);
  EXPECT_EQ(scriptkeyword(lines()[3]), Tscriptkeyword::callout);
  // A CALLOUT line has 23 fields: seven numbers, fifteen font words and, last, the text. Splitting
  // with that limit makes back() the text.
  EXPECT_EQ(scriptfields(lines()[3], 23).back(), "Vega");
  // Esc with nothing placed closes the editor and clears the chart.
  editor->cmcancel();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(callouts.empty());
}

TEST_F(ScriptEditor, ChangingACalloutTextRewritesTheDelcalloutThatRemovesIt) {
  writeslide("SS000000.SIT");
  // The fifth field, ff, is the text colour. It is read as 0xRRGGBB, so the dialog's button below
  // shows 0x0000FF with no bytes swapped.
  const std::string old = "CALLOUT 0,0,0,0,ff,800000ff,c000ff00,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Vecchio";
  // One DELCALLOUT for another text comes first, then two for this one, to show that the search
  // passes over other texts and stops at the first match.
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", old, "DELCALLOUT Altro", "DELCALLOUT Vecchio", "DELCALLOUT Vecchio"});
  editfirstaction([](TDiaCalloutDialog& d) {
    EXPECT_EQ(d.textedit()->toPlainText().toStdString(), "Vecchio");
    EXPECT_EQ(d.buttoncolour(601), 0x0000FFu);
    EXPECT_EQ(d.checkstate(201), 1);
    d.textedit()->setPlainText(QStringLiteral("Nuovo"));
    d.click(idok);
  });
  ASSERT_TRUE(placingcallout());
  // The first confirmation puts the box down, the second the anchor; only then is the edited line
  // written back.
  calloutplacekey(1303);
  calloutplacekey(1303);
  const std::vector<std::string> now = lines();
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(scriptfields(now[1], 23).back(), "Nuovo");
  EXPECT_EQ(now[2], "DELCALLOUT Altro");
  EXPECT_EQ(now[3], "DELCALLOUT Nuovo");
  EXPECT_EQ(now[4], "DELCALLOUT Vecchio");  // only the first is rewritten
  // The edited text must not remain as the starting text, or the next new callout would open with
  // it.
  EXPECT_TRUE(calloutdefaults.initialtext.empty());
}

TEST_F(ScriptEditor, AnEditedCalloutWhosePlacementIsCancelledStaysAsItWas) {
  writeslide("SS000000.SIT");
  const std::string old = "CALLOUT 0,0,0,0,ff,800000ff,c000ff00,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Vecchio";
  const std::vector<std::string> script = {"NEWDIA \"SS000000.SIT\",Y,802", old, "DELCALLOUT Vecchio"};
  for (int confirmed : {0, 1}) {  // Esc at once, or Esc after the box was put down and the arrow is placed
    SCOPED_TRACE(confirmed);
    // The script is set again in each pass so that the second case doesn't depend on what the
    // first one left.
    setscript(script);
    editfirstaction([](TDiaCalloutDialog& d) {
      d.textedit()->setPlainText(QStringLiteral("Nuovo"));
      d.click(idok);
    });
    ASSERT_TRUE(placingcallout());
    // One confirmation leaves the box down and the anchor still open, the last state in which the
    // placement can be cancelled.
    for (int i = 0; i < confirmed; ++i) calloutplacekey(1303);
    calloutplacekey(1304);
    EXPECT_FALSE(placingcallout());
    // The DELCALLOUT line is compared too: renaming it before the placement is complete would
    // leave it naming a text that no callout has.
    EXPECT_EQ(lines(), script);
  }
}

// An edit whose callout goes away during its placement (a right click clears the chart's callouts) leaves the
// line alone, and a new callout placed afterwards only adds its own line.
TEST_F(ScriptEditor, AnEditWhoseCalloutWentAwayLeavesTheLineToLaterCallouts) {
  writeslide("SS000000.SIT");
  const std::string old = "CALLOUT 0,0,0,0,ff,800000ff,c000ff00,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Vecchio";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", old, "WAITKEY"});
  editfirstaction([](TDiaCalloutDialog& d) {
    d.textedit()->setPlainText(QStringLiteral("Nuovo"));
    d.click(idok);
  });
  ASSERT_TRUE(placingcallout());
  // Emptying the global list stands for the right click on the chart; the editor isn't told and
  // finds out at its next command.
  callouts.clear();
  editor->cmcancel();  // what was being placed went away: the editor's buttons come back
  EXPECT_FALSE(editor->placing());
  whenmodal<TDiaCalloutDialog>([](TDiaCalloutDialog& d) {
    d.textedit()->setPlainText(QStringLiteral("Vega"));
    d.click(idok);
  });
  editor->click(602);
  EXPECT_EQ(calloutplacekey(1303), 0);
  EXPECT_EQ(calloutplacekey(1303), 0);
  ASSERT_EQ(scriptactioncount(), 4);
  const std::vector<std::string> now = lines();
  EXPECT_EQ(std::count(now.begin(), now.end(), old), 1);
  EXPECT_EQ(std::count_if(now.begin(), now.end(),
                          [](const std::string& l) {
                            return scriptkeyword(l) == Tscriptkeyword::callout && scriptfields(l, 23).back() == "Vega";
                          }),
            1);
}

TEST_F(ScriptEditor, AShortCalloutLineIsEditedWithZerosAndAnEmptyText) {
  writeslide("SS000000.SIT");
  // Only 3 of the 23 fields are present; the colours read as 0 and the text as empty instead of
  // the edit being refused.
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "CALLOUT 1,2,3"});
  editfirstaction([](TDiaCalloutDialog& d) {
    EXPECT_TRUE(d.textedit()->toPlainText().isEmpty());
    EXPECT_EQ(d.buttoncolour(603), 0u);
    d.click(idcancel);
  });
  EXPECT_EQ(lines()[1], "CALLOUT 1,2,3");
}

TEST_F(ScriptEditor, AJumpOutsideTheSlidesIsRefused) {
  twoslides();
  open();
  // The answerer isn't passed to the editor: being alive in this scope is enough for its queued
  // texts to answer the input prompts, so it has to outlive the clicks.
  Tscriptedanswerer answerer;
  struct Tcase {
    const char* typed;
    bool recorded;
  };
  // With two slides the valid targets are 1 and 2, so 0 and 3 lie just outside each end, and x is
  // no number at all. A refusal gives one notice and leaves the script alone; the accepted jump
  // gives none.
  for (const Tcase& k : {Tcase{"0", false}, Tcase{"3", false}, Tcase{"x", false}, Tcase{"2", true}}) {
    SCOPED_TRACE(k.typed);
    answerer.texts = {k.typed};
    const int before = scriptactioncount();
    host.notices.clear();
    editor->click(614);
    EXPECT_EQ(scriptactioncount(), before + (k.recorded ? 1 : 0));
    EXPECT_EQ(host.notices, k.recorded ? std::vector<std::string>{} : std::vector<std::string>{"Diapositiva inesistente"});
  }
  ASSERT_FALSE(answerer.textrequests.empty());
  EXPECT_EQ(answerer.textrequests.back().prompt, "A quale diapositiva vuoi saltare\n(1-2)");
  EXPECT_EQ(answerer.textrequests.back().maxlength, 5);
  EXPECT_EQ(lines()[1], "JUMP 2");
}

TEST_F(ScriptEditor, APastedSlideLandsBeforeTheCurrentSlideOrAtTheEnd) {
  twoslides();
  open();
  slides()->setCurrentRow(1);
  editor->copyslide();
  // A slide is copied with its actions: NEWDIA, MOVIE and WAITKEY, three lines.
  ASSERT_EQ(scriptstate.clipboard.size(), 3u);
  slides()->setCurrentRow(3);  // "-- Fine script --"
  editor->pasteslide();
  EXPECT_EQ(slidecount(), 3);
  EXPECT_EQ(lines()[5], "NEWDIA \"SS000000.SIT\",\"Primo\",802");
  EXPECT_EQ(scriptstate.currentslide, 5);
  EXPECT_EQ(scriptstate.nextaction, 8);
  // Row 3 was the end item before the paste and is now slide 3, the one just pasted; the end item
  // has moved to row 4.
  EXPECT_EQ(slides()->currentRow(), 3);
  slides()->setCurrentRow(2);  // slide 2: the paste goes before it
  editor->pasteslide();
  EXPECT_EQ(lines()[3], "NEWDIA \"SS000000.SIT\",\"Primo\",802");
  EXPECT_EQ(lines()[6], "NEWDIA \"SS000001.SIT\",Y,802");
  EXPECT_EQ(scriptstate.currentslide, 3);
}

TEST_F(ScriptEditor, APastedSlideMovesTheJumpsToTheSlidesAfterIt) {
  // Slide 1 jumps to slide 2, slide 2 back to slide 1; a copy of slide 2 pasted before slide 2 becomes slide 2:
  // the old slide 2, now 3, is still the first slide's target and the copy's own jump still reaches slide 1.
  writeslide("SS000000.SIT");
  writeslide("SS000001.SIT");
  setscript({"NEWDIA \"SS000000.SIT\",\"Primo\",802", "JUMP 2", "NEWDIA \"SS000001.SIT\",Y,802", "JUMP 1"});
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 1;
  open();
  // The copy goes before the selected slide, so a jump to slide 2 or later has to be raised by
  // one, while a jump to slide 1 keeps its number.
  slides()->setCurrentRow(2);
  editor->copyslide();
  editor->pasteslide();
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000000.SIT\",\"Primo\",802", "JUMP 3",
                                               "NEWDIA \"SS000001.SIT\",Y,802", "JUMP 1",
                                               "NEWDIA \"SS000001.SIT\",Y,802", "JUMP 1"}));
}

TEST_F(ScriptEditor, AnActionPastedAtTheSlideEndIsAppendedToTheSlide) {
  twoslides();
  open();
  actions()->setCurrentRow(1);
  editor->copyaction();
  EXPECT_EQ(scriptstate.actionclipboard, "WAITKEY");
  actions()->setCurrentRow(2);  // "[Fine diapositiva]": nothing to copy there
  editor->copyaction();
  EXPECT_EQ(scriptstate.actionclipboard, "WAITKEY");
  editor->pasteaction();
  EXPECT_EQ(lines()[3], "WAITKEY");
  EXPECT_EQ(lines()[4], "NEWDIA \"SS000001.SIT\",Y,802");
  // Cutting there neither copies nor asks to delete anything.
  actions()->setCurrentRow(actions()->count() - 1);
  host.questions.clear();
  const std::vector<std::string> before = lines();
  editor->cutaction();
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(lines(), before);
}

TEST_F(ScriptEditor, AnotherScriptKeepsOnlyActionsThatNameNoSlideOrFile) {
  struct Tcase {
    const char* line;
    bool kept;
  };
  // A jump's slide number and a sound's or picture's file name mean something only in the script
  // they were copied from, so those actions are dropped. The lower-case "waitkey" shows that the
  // keyword is matched without regard to case.
  const Tcase cases[] = {{"PAUSE 5 s", true},         {"waitkey", true},           {"DELCALLOUT Vega", true},
                         {"INTERPOLATE 2 s", true},   {"TIMEJUMP", true},          {"JUMP 2", false},
                         {"STARTSOUND a.wav", false}, {"SHOWJPG 0,0,0,0,0,a.jpg", false}};
  for (const Tcase& k : cases) {
    SCOPED_TRACE(k.line);
    scriptstate.actionclipboard = k.line;
    // The slide clipboard is filled in each pass because it must be emptied whatever the action
    // clipboard holds: a NEWDIA line names a situation file.
    scriptstate.clipboard = {"NEWDIA \"SS000000.SIT\",Y,802"};
    newscript();
    EXPECT_EQ(scriptstate.actionclipboard, k.kept ? k.line : "");
    EXPECT_TRUE(scriptstate.clipboard.empty());
  }
}

TEST_F(ScriptEditor, TheTitleEditCommitsWhenItLosesTheFocus) {
  twoslides();
  open();
  slides()->setCurrentRow(2);
  editor->starttitleedit();
  QLineEdit* edit = editor->titleedit();
  ASSERT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->text().toStdString(), "");
  // The title is stored between quotes in the NEWDIA line, so quotes within it must survive being
  // written and read back.
  edit->setText(QStringLiteral("Saturno \"anelli\""));
  editor->committitle();
  EXPECT_FALSE(edit->isVisible());
  EXPECT_EQ(slidetitle(lines()[3]), "Saturno \"anelli\"");
  EXPECT_EQ(items(slides())[2], "  2- Saturno \"anelli\"");
}

TEST_F(ScriptEditor, DeletingTheSelectedActionAsksWithItsDescription) {
  twoslides();
  open();
  actions()->setCurrentRow(1);
  // The host answers yes to the deletion question; the question quotes the same description that
  // the action list shows.
  host.answer = true;
  editor->click(605);
  EXPECT_EQ(host.questions, (std::vector<std::string>{"Vuoi cancellare l'azione \"Attende un tasto\" ?"}));
  EXPECT_EQ(scriptactioncount(), 4);
}

TEST_F(ScriptEditor, ThePlayerAndTheEditorReadTheMovieWordsAlike) {
  struct Tcase {
    const char* line;
    bool continuous, realtime, deletecallouts;
  };
  // Each line goes through both readers, first the dialog and then the player, and both must reach
  // the same three flags. The lower-case line shows that the words are matched in any case.
  const Tcase cases[] = {
      {"MOVIE STEP,1 s,0,1 s,SIMTIME,DELETECALLOUTS,SINGLE", false, false, true},
      {"MOVIE step,1 s,0,1 s,simtime,deletecallouts,single", false, false, true},
      {"MOVIE CONT,1 s,0,1 s,REALTIME,PRESERVECALLOUTS,SINGLE", true, true, false},
      {"MOVIE CONT,1 s", true, true, false},  // a short line: the missing words read as their defaults
  };
  writeslide("SS000000.SIT");
  for (const Tcase& k : cases) {
    SCOPED_TRACE(k.line);
    setscript({"NEWDIA \"SS000000.SIT\",Y,802", k.line});
    open();
    actions()->setCurrentRow(0);
    whenmodal<TDiaAnimationDialog>([&k](TDiaAnimationDialog& d) {
      EXPECT_EQ(d.checkstate(702), k.continuous ? 1 : 0);
      EXPECT_EQ(d.checkstate(201), k.realtime ? 1 : 0);
      EXPECT_EQ(d.checkstate(202), k.deletecallouts ? 1 : 0);
      d.click(idcancel);
    });
    editor->editscriptaction();
    // There has to be a callout on the chart, or `callouts` would be empty whether or not the
    // movie clears it.
    addcallout("Vega", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    executescriptaction(1);
    EXPECT_EQ(anim_mode, k.continuous ? 1 : 0);
    EXPECT_EQ(anim_use_clock, k.realtime ? 1 : 0);
    EXPECT_EQ(callouts.empty(), k.deletecallouts);
    // The movie that was started and any callout it kept must be gone before the next case runs.
    endtimedaction();
    clearcallouts();
  }
}

// ---- The small dialogs ----------------------------------------------------------------------------------------

TEST_F(ScriptEditor, ThePauseDialogStartsWaitingForAKeyAndItsArrowsStopAtZero) {
  // setupdialog() fills the dialog without Execute(), so no modal loop runs and the test can drive
  // the controls directly.
  TDiaPauseDialog d(nullptr);
  d.setupdialog();
  EXPECT_EQ(d.checkstate(201), 1);
  EXPECT_FALSE(d.durationfield()->isEnabled());
  EXPECT_EQ(d.text(101).toStdString(), "15 s");
  d.click(201);
  EXPECT_TRUE(d.durationfield()->isEnabled());
  // The click writes the global at once, without waiting for OK.
  EXPECT_EQ(pausewaitkey, 0);
  d.settext(101, QStringLiteral("0 s"));
  // A step of 1 is the downward arrow: from 0 s it has nowhere to go, since a pause can't be
  // negative.
  d.spin(1);
  EXPECT_EQ(d.text(101).toStdString(), "0 s");
  // The duration is kept as typed, decimal comma included, and in the same record that the
  // interpolation uses.
  d.settext(101, QStringLiteral("2,5 s"));
  d.click(idok);
  EXPECT_EQ(interpolationchoice.durationtext, "2,5 s");
}

TEST_F(ScriptEditor, TheMovieDialogShowsTheSentenceOfItsModeAndItsArrowsGoNegative) {
  TDiaAnimationDialog d(nullptr);
  d.setupdialog();
  EXPECT_EQ(d.checkstate(702), 1);
  EXPECT_EQ(d.text(801).toStdString(), "Ogni SECONDO il tempo della simulazione");
  EXPECT_FALSE(d.waitfield()->isVisibleTo(&d));
  EXPECT_EQ(d.checkstate(202), 1);  // callouts cleared unless kept
  d.click(701);
  EXPECT_EQ(d.text(801).toStdString(), "Ogni PASSO il tempo della simulazione");
  EXPECT_EQ(d.text(803).toStdString(), "Attendi");
  EXPECT_TRUE(d.waitfield()->isVisibleTo(&d));
  d.settext(101, QStringLiteral("0 s"));
  // The same downward arrow goes below zero here, from 0 to -0.1 s, because a movie's step may run
  // time backwards.
  d.spin(101, 1);
  EXPECT_EQ(d.text(101).toStdString(), "-0.1 s");
  d.click(201);  // the computer's clock greys the step
  EXPECT_FALSE(d.stepfield()->isEnabled());
  d.click(idcancel);
  EXPECT_TRUE(moviedefaults.realtime);  // a click on the clock choice stays
  EXPECT_EQ(moviedefaults.mode, 1);
}

TEST_F(ScriptEditor, TheCalloutDialogStartsBlackOnWhiteInGreenAndKeepsColoursOnCancel) {
  Tscriptedanswerer answerer;
  answerer.colours = {0x123456};
  {
    TDiaCalloutDialog d(nullptr);
    d.setupdialog();
    EXPECT_EQ(d.buttoncolour(601), 0x000000u);
    EXPECT_EQ(d.buttoncolour(602), 0xFFFFFFu);
    EXPECT_EQ(d.buttoncolour(603), 0x00FF00u);
    EXPECT_EQ(d.checkstate(201), 1);
    EXPECT_EQ(d.checkstate(202), 1);
    // The click opens the colour chooser, which the answerer answers with 0x123456. The choice
    // goes into the defaults straight away, which is why Cancel doesn't undo it.
    d.click(602);
    d.setcheck(202, 0);
    d.click(idcancel);
  }
  EXPECT_EQ(calloutdefaults.backgroundcolour, 0x123456u);
  EXPECT_FALSE(calloutdefaults.borderswitch);
  TDiaCalloutDialog again(nullptr);
  again.setupdialog();
  EXPECT_EQ(again.buttoncolour(602), 0x123456u);
}

TEST_F(ScriptEditor, AFontChosenForACalloutBringsItsColourAndIsTheTextLabelsFontToo) {
  // A negative height is the character height in pixels, so -24 appears below as a pixel size of
  // 24; weight 700 is bold.
  Tlogfont chosenfont = makelogfont(-24, 700, "DejaVu Serif");
  chosenfont.words[5] = 1;  // italic
  // The font chooser is modal: the test chooses in it once it shows, its colour through the colour chooser.
  Tscriptedanswerer answerer;
  answerer.colours = {0xC08040};
  bool chosen = false;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &chosen, chosenfont] {
    auto* chooser = qobject_cast<TCalloutFontDialog*>(QApplication::activeModalWidget());
    if (!chooser || !chooser->isVisible()) return;
    // Stopped before the clicks below, so that no event loop run by them can enter this handler
    // again.
    poll->stop();
    poll->deleteLater();
    EXPECT_EQ(chooser->colour(), 0x000000u);  // the chooser starts from the text colour
    chooser->fontchooser()->setCurrentFont(logfonttoqfont(chosenfont));
    chooser->click(601);
    chooser->click(idok);
    chosen = true;
  });
  poll->start(5);
  {
    TDiaCalloutDialog d(nullptr);
    d.setupdialog();
    // Blocks until the poll has closed the font chooser. If no chooser opens, the click returns
    // with `chosen` still false and the next check fails.
    d.click(604);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(d.buttoncolour(601), 0xC08040u);  // "Colore carattere..." shows the chooser's colour at once
    EXPECT_EQ(d.textedit()->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(d.textedit()->font().italic());
    d.click(idcancel);
  }
  // Cancel keeps the choice for the next callout, and the text labels' dialog opens with the same font.
  EXPECT_EQ(calloutdefaults.textcolour, 0xC08040u);
  // Callouts and text labels share this one global font, so the label dialog opened below shows it
  // with nothing copied between the two dialogs.
  EXPECT_EQ(annotationfont.words, chosenfont.words);
  TTextlabelDialog labels(nullptr);
  labels.setupdialog();
  const QFont shown = labels.textedit()->font();
  EXPECT_EQ(shown.family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(shown.pixelSize(), 24);
  EXPECT_TRUE(shown.italic());
  EXPECT_TRUE(shown.bold());
  // OK confirms the shared font as the callout's record.
  TDiaCalloutDialog again(nullptr);
  again.setupdialog();
  again.textedit()->setPlainText(QStringLiteral("Vega"));
  // Choosing a font changes the shared one; OK is what copies it, with the text, into the
  // callout's own record.
  again.click(idok);
  EXPECT_EQ(calloutdefaults.font.words, chosenfont.words);
  EXPECT_EQ(calloutdefaults.text, "Vega");
}

// A person in the colour chooser: each choice records the custom colours offered and may add one of its own.
struct Tcustomcolouranswerer : Tscriptedanswerer {
  std::vector<std::array<std::uint32_t, 16>> offered;
  std::vector<std::uint32_t> added;  // the custom colour 0 each choice leaves (a Windows colour word); 0: none
  bool choosecolour(QColor& colour, std::array<std::uint32_t, 16>& custom, QWidget* owner) override {
    // Recorded before the array is changed, so that it holds what the caller passed in and not
    // what this choice leaves.
    offered.push_back(custom);
    // Each choice uses up one entry; once the list is empty the custom colours pass through
    // unchanged.
    if (!added.empty()) {
      if (added.front() != 0) custom[0] = added.front();
      added.erase(added.begin());
    }
    return Tscriptedanswerer::choosecolour(colour, custom, owner);
  }
};

TEST_F(ScriptEditor, TheTextLabelsColourChooserOffersTheCustomColoursTheCalloutDialogLeft) {
  // This test changes two globals that others read, so it saves them here and puts them back at
  // the end.
  const std::array<std::uint32_t, 16> savedcustom = windowservices.customcolours;
  const std::int32_t savedcolour = textlabel_colour;
  // A chooser opened past the window services (Qt's own, with its own custom colours) is closed at once, so that
  // the test goes on and finds the services were not asked.
  bool bypassed = false;
  QTimer guard;
  guard.setSingleShot(true);
  // A zero interval fires on the first pass of an event loop: the loop of a chooser that bypassed
  // the services, or the processEvents() call after the click.
  guard.setInterval(0);
  QObject::connect(&guard, &QTimer::timeout, [&bypassed] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* chooser = qobject_cast<QColorDialog*>(w); chooser && chooser->isVisible()) {
        bypassed = true;
        chooser->reject();
      }
  });
  Tcustomcolouranswerer answerer;
  answerer.colours = {0x204060, 0x805030};
  // A Windows colour word holds blue in the high byte and red in the low one, so 0x80A0C0 is
  // written 0xC0A080.
  answerer.added = {0x00C0A080u};  // 0x80A0C0 as a Windows colour word
  {
    TDiaCalloutDialog callout(nullptr);
    callout.setupdialog();
    callout.click(603);  // "Colore bordo..."
    callout.click(idcancel);
  }
  TTextlabelDialog labels(nullptr);
  labels.setupdialog();
  // Started only now, so that it can't fire and be spent while the callout dialog is in use.
  guard.start();
  labels.click(601);  // "Colore..."
  QApplication::processEvents();
  EXPECT_FALSE(bypassed);
  // Two choices must have gone through the services, the border colour and then the label colour;
  // the ASSERT protects the accesses to index 1 below.
  ASSERT_EQ(answerer.offered.size(), 2u);
  EXPECT_EQ(answerer.offered[1][0], 0x00C0A080u);  // the callout dialog's custom colour is offered to the label
  EXPECT_EQ(answerer.offered[1], windowservices.customcolours);
  // The label's chooser starts from the current label colour; the mask keeps the 24 colour bits of
  // the signed value.
  EXPECT_EQ(answerer.colourstarts[1], static_cast<std::uint32_t>(savedcolour) & 0xFFFFFFu);
  EXPECT_EQ(textlabel_colour, 0x805030);  // the colour chosen is the next label's
  labels.click(idcancel);
  textlabel_colour = savedcolour;
  windowservices.customcolours = savedcustom;
}

TEST_F(ScriptEditor, AFontChosenForATextLabelIsTheNextCalloutsFont) {
  const Tlogfont labelfont = makelogfont(-18, 400, "DejaVu Sans Mono");
  Tscriptedanswerer answerer;
  // The label dialog's font button gets this font from the answerer, so no chooser window opens.
  answerer.fonts = {logfonttoqfont(labelfont)};
  {
    TTextlabelDialog labels(nullptr);
    labels.setupdialog();
    labels.click(602);
    labels.click(idcancel);
  }
  TDiaCalloutDialog d(nullptr);
  d.setupdialog();
  EXPECT_EQ(d.textedit()->font().family(), QStringLiteral("DejaVu Sans Mono"));
  // Nothing was chosen in this dialog: OK alone records the shared font, which the label dialog
  // changed even though it was cancelled.
  d.click(idok);
  EXPECT_EQ(logfontface(calloutdefaults.font), "DejaVu Sans Mono");
  EXPECT_EQ(calloutdefaults.font.height(), -18);
}

TEST_F(ScriptEditor, TheFontChooserOffersTheTextColourBesideTheFont) {
  Tscriptedanswerer answerer;
  answerer.colours = {0xFF8000};
  Tlogfont font = makelogfont(-20, 400, "DejaVu Serif");
  TCalloutFontDialog d(nullptr, font, 0x102030);
  d.setupdialog();
  EXPECT_EQ(d.colour(), 0x102030u);
  EXPECT_EQ(d.text(601), QStringLiteral("Colore..."));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Carattere"));
  d.click(601);
  // The colour chooser starts from the colour given to the constructor, and its answer replaces
  // only the colour; the font and its height come back unchanged.
  EXPECT_EQ(answerer.colourstarts, std::vector<std::uint32_t>{0x102030u});
  EXPECT_EQ(d.colour(), 0xFF8000u);
  EXPECT_EQ(logfontface(d.font()), "DejaVu Serif");
  EXPECT_EQ(d.font().height(), -20);
}

TEST_F(ScriptEditor, EditingACalloutLineMakesItsFontTheSharedFont) {
  writeslide("SS000000.SIT");
  Tlogfont linefont = makelogfont(-30, 700, "DejaVu Serif");
  linefont.words[5] = 1;
  std::string line = "CALLOUT 1,2,3,4,0,80FFFFFF,8000FF00";
  // The font's words follow the first seven fields as hexadecimal without leading zeros, the form
  // in which the line is parsed; the text has to come last.
  for (std::uint32_t w : linefont.words) line += "," + QString::number(w, 16).toUpper().toStdString();
  line += ",Vega";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", line});
  editfirstaction([](TDiaCalloutDialog& d) {
    EXPECT_EQ(d.textedit()->toPlainText(), QStringLiteral("Vega"));
    EXPECT_EQ(d.textedit()->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(d.textedit()->font().italic());
    // The dialog is cancelled on purpose: the line's font becomes the shared one when the editing
    // opens, not when it is confirmed.
    d.click(idcancel);
  });
  EXPECT_EQ(annotationfont.words, linefont.words);
  EXPECT_TRUE(annotationfontset);
}

TEST_F(ScriptEditor, TheDeletionDialogListsEveryCalloutWithItsOwnIndex) {
  EXPECT_EQ(TDiaDelCalloutDialog(nullptr).Execute(), idcancel);  // nothing on screen: closes by itself
  addcallout("Vega", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  addcallout("Due\r\nrighe", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  addcallout("Vega", nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
  TDiaDelCalloutDialog d(nullptr);
  d.setupdialog();
  QListWidget* list = d.calloutlist();
  // The rows are sorted by text, and each character of a line break shows as a space, so "\r\n"
  // gives two.
  EXPECT_EQ(items(list), (std::vector<std::string>{"Due  righe", "Vega", "Vega"}));
  std::vector<int> indices;
  // Each row carries the callout's index in `callouts`, since sorting breaks the link between row
  // and index. The indices are sorted before the comparison because the order of the two equal
  // "Vega" rows doesn't matter.
  for (int i = 0; i < list->count(); ++i) indices.push_back(list->item(i)->data(Qt::UserRole).toInt());
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
  list->setCurrentRow(2);
  d.click(idok);
  // The result is the callout's index, not the row: row 2 is one of the two "Vega" callouts, at
  // index 0 or 2.
  EXPECT_EQ(d.result(), list->item(2)->data(Qt::UserRole).toInt());
}

// A picture on the chart is offered for deletion by its file name, and the DELCALLOUT line carries that name:
// the picture's path is the script folder of this computer, which a saved script does not carry.
TEST_F(ScriptEditor, APictureIsDeletedByItsFileName) {
  writeslide("SS000000.SIT");
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "SHOWJPG 1,2,3,4,0,foto.jpg"});
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 1;
  open();
  actions()->setCurrentRow(1);  // after the picture: it is on the chart
  // Moving the position plays the slide's lines up to it, so the picture is on the chart although
  // no player ran; the ASSERTs guard the accesses to callouts[0].
  ASSERT_EQ(callouts.size(), 1u);
  ASSERT_EQ(callouts[0].kind, 1);
  ASSERT_NE(callouts[0].text, "foto.jpg") << "the chart holds the picture by its path";
  whenmodal<TDiaDelCalloutDialog>([](TDiaDelCalloutDialog& d) {
    QListWidget* list = d.calloutlist();
    EXPECT_EQ(items(list), std::vector<std::string>{"foto.jpg"});
    list->setCurrentRow(0);
    d.click(idok);
  });
  editor->click(612);
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000000.SIT\",Y,802", "SHOWJPG 1,2,3,4,0,foto.jpg",
                                               "DELCALLOUT foto.jpg"}));
  // Played, the line removes the picture.
  actions()->setCurrentRow(2);
  // Row 2 is now the end of the slide, past the DELCALLOUT, so the line's file name has to match a
  // callout that the chart holds by its path.
  EXPECT_TRUE(callouts.empty());
}

}  // namespace
