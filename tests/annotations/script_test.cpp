// The script model: the lines the builders write, the fields and texts read back, durations, the slide
// operations with their renumbering of jumps, media copies and emptying the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "tests/annotations/scripttestsupport.h"

namespace {

using scripttest::ScriptTest;
namespace fs = std::filesystem;

// Drives the script model through its global state and checks what is left behind. A test fills
// the list of lines with setscript, places scriptstate.currentslide and nextaction, calls an
// operation and then compares the lines, the position, the modified flag and what host collected
// as notices or questions. Positions are line indices from 0 with -1 for no current slide, while
// slide numbers and jump targets count from 1, so both kinds of number meet in the slide tests.
// Tests that add slides or copy media also look at the files in the script's folder.
const std::string ff(1, static_cast<char>(0xFF));
// In stored texts 0xFE stands for a carriage return and 0xFF for a line feed; in a slide's title
// 0xFF stands for a double quote instead. They are joined to the literals with + because a hex
// escape takes in every hex digit after it: "\xFFcielo" would read the c as part of the number.
const std::string fe(1, static_cast<char>(0xFE));

// A script of three slides with jumps to each of them in slide 3.
const std::vector<std::string> threeslides = {
    "NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 1 s",
    "NEWDIA \"SS000001.SIT\",\"Due\",802", "PAUSE 1 s",
    "NEWDIA \"SS000002.SIT\",Y,802", "JUMP 1", "JUMP 2", "JUMP 3"};

class Script : public ScriptTest {};

TEST_F(Script, BuildersWriteTheLinesOfTheFormat) {
  Tlogfont font;
  // Each word gets a value of its own, so a word left out, repeated or moved shows in the CALLOUT
  // line. The words are written in hexadecimal, 10 to 14 coming out as a to e, and the negative
  // height as its unsigned 32-bit pattern fffffff2.
  for (int i = 0; i < 15; ++i) font.words[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
  font.words[0] = 0xFFFFFFF2u;  // height -14
  struct Tcase {
    const char* name;
    std::function<int()> build;
    std::string line;
  };
  // A decimal comma must become a point, since the comma separates fields: "1,5 d" is stored as
  // 1.5 d. An empty duration becomes 0 instead of an empty field, because scriptfields drops empty
  // fields and the later ones would move up. The callout's text comes last, after 4 reals, 3
  // hexadecimal values and 15 font words, so the comma in "Vega," needs no escape.
  const Tcase cases[] = {
      {"movie with an empty wait", [] { return addmovieaction(true, "1 h", "", "10 s", false, false, false); },
       "MOVIE CONT,1 h,0,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE"},
      {"stepped movie", [] { return addmovieaction(false, "1,5 d", "0,3 s", "1 min", true, true, true); },
       "MOVIE STEP,1.5 d,0.3 s,1 min,REALTIME,DELETECALLOUTS,CYCLE"},
      {"wait for a key", [] { return addwaitkeyaction(); }, "WAITKEY"},
      {"pause with a decimal comma", [] { return addpauseaction("2,5 s"); }, "PAUSE 2.5 s"},
      {"empty pause", [] { return addpauseaction(""); }, "PAUSE 0"},
      {"eased interpolation", [] { return addinterpolateaction("15 s", true, false); },
       "INTERPOLATE 15 s,PRESERVECALLOUTS,NONLINEAR"},
      {"linear interpolation", [] { return addinterpolateaction("1,5 min", false, true); },
       "INTERPOLATE 1.5 min,DELETECALLOUTS,LINEAR"},
      {"jump", [] { return addjumpaction(3); }, "JUMP 3"},
      {"delete a two-line text", [] { return adddelcalloutaction("Giove\r\nSaturno"); },
       "DELCALLOUT Giove" + fe + ff + "Saturno"},
      {"text callout",
       [&font] { return addcalloutaction("Vega,\nLira", font, 0.25, -0.5, 1, 0, 0xFFFF00, 0x80000040, 0xC0FF0000); },
       "CALLOUT 2.500000e-01,-5.000000e-01,1.000000e+00,0.000000e+00,ffff00,80000040,c0ff0000,fffffff2,1,2,3,4,5,6,7,"
       "8,9,a,b,c,d,e,Vega," + ff + "Lira"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    setscript({"NEWDIA \"SS000000.SIT\",Y,802"});
    scriptstate.currentslide = 0;
    // The builder puts its line at nextaction and moves nextaction past it, from 1 to 2, so that a
    // second call would add its line after the first.
    scriptstate.nextaction = 1;
    // Cleared after setscript and before the call, so the flag checked below can have been set by
    // nothing but the builder.
    scriptstate.modified = false;
    ASSERT_EQ(c.build(), 0);
    ASSERT_EQ(scriptactioncount(), 2);
    EXPECT_EQ(scriptactions[1].text, c.line);
    EXPECT_EQ(scriptstate.nextaction, 2);
    EXPECT_TRUE(scriptstate.modified);
  }
  EXPECT_TRUE(host.notices.empty());
}

// The refusal is told by the return value -1 alone: no notice is shown, no line is added and the
// script does not count as modified.
TEST_F(Script, BuildersRefuseSilentlyWithoutACurrentSlide) {
  setscript({"NEWDIA \"SS000000.SIT\",Y,802"});
  scriptstate.currentslide = -1;
  EXPECT_EQ(addpauseaction("1 s"), -1);
  EXPECT_EQ(addwaitkeyaction(), -1);
  EXPECT_EQ(addjumpaction(1), -1);
  EXPECT_EQ(scriptactioncount(), 1);
  EXPECT_FALSE(scriptstate.modified);
  EXPECT_TRUE(host.notices.empty());
}

TEST_F(Script, FieldsAndKeywords) {
  // Keywords match whatever their case, but as whole words: JUMPS and TIMEJUMP are not taken for
  // JUMP.
  EXPECT_EQ(scriptkeyword("newdia \"a\",Y,1"), Tscriptkeyword::newdia);
  EXPECT_EQ(scriptkeyword("JUMP 2"), Tscriptkeyword::jump);
  EXPECT_EQ(scriptkeyword("JUMPS 2"), Tscriptkeyword::other);
  EXPECT_EQ(scriptkeyword("TIMEJUMP"), Tscriptkeyword::timejump);
  EXPECT_EQ(scriptkeyword("WAITKEY"), Tscriptkeyword::waitkey);
  // Empty fields are skipped, not returned as "", so a field's index counts the filled fields
  // before it: "1 s" is field 1 here although two commas precede it.
  EXPECT_EQ(scriptfields("MOVIE CONT,,1 s,,,0,10 s"), (std::vector<std::string>{"CONT", "1 s", "0", "10 s"}));
  // With a limit of 6 the sixth field takes the rest of the line, commas included, which keeps a
  // file name such as a,b.jpg whole.
  EXPECT_EQ(scriptfields("SHOWJPG 1,2,3,4,ff,a,b.jpg", 6),
            (std::vector<std::string>{"1", "2", "3", "4", "ff", "a,b.jpg"}));
  // The name starts where the keyword's other fields end: at once for STARTSOUND, after five
  // numbers for STARTAVI, inside the quotes for NEWDIA. A line that names no file gives an empty
  // string.
  EXPECT_EQ(scriptlinefile("STARTSOUND tono, la.wav"), "tono, la.wav");
  EXPECT_EQ(scriptlinefile("STARTAVI 10,20,0,0,0,clip.avi"), "clip.avi");
  EXPECT_EQ(scriptlinefile("NEWDIA \"SS000004.SIT\",Y,1024"), "SS000004.SIT");
  EXPECT_EQ(scriptlinefile("PAUSE 1 s"), "");
}

// A line of the script may not hold a real line break, so the two bytes of "\r\n" are stored as
// two other bytes and come back exactly. The list shows one blank for each stored byte, hence the
// two blanks between a and b.
TEST_F(Script, CalloutTextsKeepTheirLineBreaksOnOneLine) {
  const std::string text = "Prima riga\r\nseconda";
  const std::string stored = encodescripttext(text);
  EXPECT_EQ(stored.find('\n'), std::string::npos);
  EXPECT_EQ(stored, "Prima riga" + fe + ff + "seconda");
  EXPECT_EQ(decodescripttext(stored), text);
  // The list text shows blanks where the line breaks are.
  EXPECT_EQ(describescriptaction({"DELCALLOUT a" + fe + ff + "b"}), "Cancella testo a  b");
}

TEST_F(Script, ListTexts) {
  // Exactly at the limit: 15 characters are shown whole, and a sixteenth makes the text its first
  // 15 with "..." after them.
  const std::string fifteen = "123456789012345";
  struct Tcase {
    std::string line, text;
  };
  // A slide with Y in place of a title has an empty text. The texts of callouts are found by
  // counting 22 fields, so the comma in "Ciao, mondo" belongs to the text. An unknown keyword
  // still gets a text of its own rather than an empty one.
  const Tcase cases[] = {
      {"NEWDIA \"SS000000.SIT\",Y,802", ""},
      {"NEWDIA \"SS000000.SIT\",\"Il " + ff + "cielo" + ff + "\",802", "Il \"cielo\""},
      {"MOVIE CONT,1 h,0,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE", "Animazione di durata 10 s"},
      {"PAUSE 2.5 s", "Pausa di durata 2.5 s"},
      {"WAITKEY", "Attende un tasto"},
      {"DELCALLOUT " + fifteen, "Cancella testo " + fifteen},
      {"DELCALLOUT " + fifteen + "6", "Cancella testo " + fifteen + "..."},
      {"CALLOUT 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0," + fifteen + "6", "Visualizza testo " + fifteen + "..."},
      {"CALLOUT 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Ciao, mondo", "Visualizza testo Ciao, mondo"},
      {"JUMP 4", "Salta alla dia 4"},
      {"INTERPOLATE 15 s,PRESERVECALLOUTS,LINEAR", "Interpola prossima dia in 15 s"},
      {"STARTSOUND tono.wav", "Suona tono.wav"},
      {"SHOWJPG 0,0,0,0,0,luna.jpg", "Mostra luna.jpg"},
      {"STARTAVI 1,2,0,0,0,film.avi", "Mostra film.avi"},
      {"BOH 1", "Azione sconosciuta"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(describescriptaction({c.line}), c.text);
  }
}

TEST_F(Script, DurationsInUnitsOfAFractionOfASecond) {
  // The second argument is the number of units in a second. 2.5 s gives 2500 at 1000 units, and at
  // 25 units 62.5, which is rounded to 63. For a MOVIE line the duration is the fourth field, 10 s
  // here, and not the step of 1 h.
  EXPECT_EQ(actionduration({"PAUSE 2.5 s"}, 1000), 2500);
  EXPECT_EQ(actionduration({"PAUSE 2.5 s"}, 25), 63);
  EXPECT_EQ(actionduration({"INTERPOLATE 1 min,PRESERVECALLOUTS"}, 25), 1500);
  EXPECT_EQ(actionduration({"MOVIE CONT,1 h,0,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE"}, 1000), 10000);
  // Lines that show or wait but carry no duration count one unit, whatever the unit is; jumps,
  // sounds and unknown lines count none.
  for (const char* one : {"NEWDIA \"a\",Y,1", "WAITKEY", "CALLOUT 0,0,0,0,0,0,0,x", "DELCALLOUT x",
                          "SHOWJPG 0,0,0,0,0,a.jpg", "STARTAVI 0,0,0,0,0,a.avi"})
    EXPECT_EQ(actionduration({one}, 1000), 1) << one;
  for (const char* none : {"JUMP 1", "TIMEJUMP", "STARTSOUND a.wav", "BOH"}) EXPECT_EQ(actionduration({none}, 1000), 0) << none;
  // A duration no int can hold is clamped, not wrapped.
  EXPECT_EQ(actionduration({"PAUSE 99999999999 y"}, 1000), INT_MAX);
  setscript({"NEWDIA \"a\",Y,1", "PAUSE 2.5 s", "STARTSOUND x.wav", "WAITKEY", "PAUSE 1 s"});
  EXPECT_EQ(scriptduration(0, 1000), 1 + 2500 + 0 + 1 + 1000);
  // The first argument is the index of the line to start from: WAITKEY gives 1 and the last pause
  // 1000.
  EXPECT_EQ(scriptduration(3, 1000), 1001);
  scriptstate.nextaction = 3;
  // The clock adds up the lines before nextaction: 1 for the slide, 2500 for the pause and 0 for
  // the sound.
  EXPECT_EQ(scriptclockms(), 2501);
}

TEST_F(Script, NewdiaTitleWidthAndRetitling) {
  EXPECT_EQ(scriptreferencewidth("NEWDIA \"SS000000.SIT\",Y,1024"), 1024);
  // The comma inside the quoted title does not separate fields, so the width is still found after
  // it. A NEWDIA without a width, or another kind of line, gives -1.
  EXPECT_EQ(scriptreferencewidth("NEWDIA \"SS000000.SIT\",\"a,b\",640"), 640);
  EXPECT_EQ(scriptreferencewidth("NEWDIA \"SS000000.SIT\""), -1);
  EXPECT_EQ(scriptreferencewidth("PAUSE 1 s"), -1);
  TSingleAction a{"NEWDIA \"SS000003.SIT\",Y,1024"};
  // Only the title field changes: Y, or a title set earlier, gives way to the new quoted title,
  // while file and width stay. Quotes within the title are stored as 0xFF, as a plain quote would
  // end the field early; slidetitle turns them back.
  setslidetitle(a, "Orione \"M42\"");
  EXPECT_EQ(a.text, "NEWDIA \"SS000003.SIT\",\"Orione " + ff + "M42" + ff + "\",1024");
  EXPECT_EQ(slidetitle(a.text), "Orione \"M42\"");
  setslidetitle(a, "Toro");
  EXPECT_EQ(a.text, "NEWDIA \"SS000003.SIT\",\"Toro\",1024");
  EXPECT_EQ(scriptreferencewidth(a), 1024);
  // A line that is not a NEWDIA must come out untouched.
  TSingleAction pause{"PAUSE 1 s"};
  setslidetitle(pause, "x");
  EXPECT_EQ(pause.text, "PAUSE 1 s");
}

TEST_F(Script, SlideQueries) {
  setscript(threeslides);
  EXPECT_EQ(slidecount(), 3);
  EXPECT_EQ(slideindex(1), 0);
  // Slides 1 and 2 take two lines each, so the third begins at index 4. Numbers outside 1 to 3
  // give -1.
  EXPECT_EQ(slideindex(3), 4);
  EXPECT_EQ(slideindex(4), -1);
  EXPECT_EQ(slideindex(0), -1);
  EXPECT_EQ(currentslidenumber(), -1);
  scriptstate.currentslide = 2;
  EXPECT_EQ(currentslidenumber(), 2);
  EXPECT_TRUE(scripthasbackjumps(0));  // JUMP 1 at index 5
  setscript({"NEWDIA \"a\",Y,1", "JUMP 2", "NEWDIA \"b\",Y,1"});
  // JUMP 2 at index 1 leads forward to the NEWDIA at index 2, so it is no back jump.
  EXPECT_FALSE(scripthasbackjumps(0));
  setscript({"NEWDIA \"a\",Y,1", "JUMP 9"});
  EXPECT_TRUE(scripthasbackjumps(0));  // a target that does not exist
  EXPECT_FALSE(scripthassounds(0));
  setscript({"NEWDIA \"a\",Y,1", "STARTSOUND x.wav", "PAUSE 1 s"});
  // The search starts at the given index and includes it: the sound at index 1 is found from 1 and
  // no longer from 2.
  EXPECT_TRUE(scripthassounds(1));
  EXPECT_FALSE(scripthassounds(2));
}

TEST_F(Script, ANewSlideTakesTheFirstFreeSlideFile) {
  // The back buffer must exist before addslide, which writes its width into the NEWDIA line. The
  // files written next take the numbers 0 and 1, so the new slide must get 2 even though the
  // script in memory is empty.
  createbackbuffer(640, 480);
  writeslide("SS000000.SIT");
  writeslide("SS000001.SIT");
  ASSERT_EQ(addslide(), 0);
  ASSERT_EQ(scriptactioncount(), 1);
  EXPECT_EQ(scriptactions[0].text, "NEWDIA \"SS000002.SIT\",Y," + std::to_string(backbuffer.width));
  EXPECT_TRUE(fs::exists(scriptfile("SS000002.SIT")));
  EXPECT_EQ(scriptstate.currentslide, 0);
  EXPECT_EQ(scriptstate.nextaction, 1);
  EXPECT_TRUE(scriptstate.modified);
}

TEST_F(Script, AddingASlideAfterSlideOneRenumbersLaterJumps) {
  createbackbuffer(640, 480);
  for (const char* f : {"SS000000.SIT", "SS000001.SIT", "SS000002.SIT"}) writeslide(f);
  setscript(threeslides);
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 1;
  ASSERT_EQ(addslide(), 0);
  ASSERT_EQ(scriptactioncount(), 9);
  // The new slide goes after the whole of slide 1, at index 2, and not at nextaction, which would
  // have parted slide 1 from its pause. Slide 1 keeps its number, so JUMP 1 stays, while old
  // slides 2 and 3 become 3 and 4 and their jumps follow.
  EXPECT_EQ(scriptactions[2].text, "NEWDIA \"SS000003.SIT\",Y," + std::to_string(backbuffer.width));
  EXPECT_EQ(currentslidenumber(), 2);
  EXPECT_EQ(lines()[6], "JUMP 1");
  EXPECT_EQ(lines()[7], "JUMP 3");
  EXPECT_EQ(lines()[8], "JUMP 4");
}

TEST_F(Script, ANewSlideMayOpenWithTheTextsOfThePreviousOne) {
  createbackbuffer(640, 480);
  writeslide("SS000000.SIT");
  const std::string callout = "CALLOUT 1.000000e-01,2.000000e-01,3.000000e-01,4.000000e-01,ffffff,0,40000000,"
                              "fffffff2,0,0,0,190,0,0,0,0,0,0,0,0,0,0,Giove";
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Yes" : "No");
    setscript({"NEWDIA \"SS000000.SIT\",Y,802", callout, "SHOWJPG 0,0,0,0,0,luna.jpg"});
    scriptstate.currentslide = 0;
    scriptstate.nextaction = 3;
    host.answer = answer;
    // Emptied in each round, so the count below is that of this addslide alone.
    host.questions.clear();
    ASSERT_EQ(addslide(), 0);
    EXPECT_EQ(host.questions.size(), 1u);  // asked once, and not for the picture
    if (answer) {
      // Three lines, the new NEWDIA and the copied callout make five; after a No the callout is
      // left out and there are four.
      ASSERT_EQ(scriptactioncount(), 5);
      EXPECT_EQ(lines()[4], callout);
    } else {
      EXPECT_EQ(scriptactioncount(), 4);
    }
  }
}

TEST_F(Script, DeletingASlideRenumbersTheJumpsAfterIt) {
  setscript(threeslides);
  scriptstate.currentslide = 2;  // slide 2
  // Slide 2 is the NEWDIA at index 2 and its pause. JUMP 3 becomes JUMP 2 because its slide moved
  // up. The old JUMP 2 lost its target and keeps its number, so it now leads to the slide that
  // took the place.
  ASSERT_EQ(deleteslide(), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 1 s",
                                              "NEWDIA \"SS000002.SIT\",Y,802", "JUMP 1", "JUMP 2", "JUMP 2"}));
  EXPECT_EQ(scriptstate.currentslide, 2);
  EXPECT_EQ(scriptstate.nextaction, 3);
  // The last slide: jumps to it go to the new last slide.
  setscript({"NEWDIA \"a\",Y,1", "JUMP 2", "NEWDIA \"b\",Y,1", "PAUSE 1 s"});
  scriptstate.currentslide = 2;
  // No slide follows the deleted one, so the jump falls back from 2 to 1, and the current slide
  // becomes the one before, at index 0.
  ASSERT_EQ(deleteslide(), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"NEWDIA \"a\",Y,1", "JUMP 1"}));
  EXPECT_EQ(scriptstate.currentslide, 0);
  scriptstate.currentslide = -1;
  EXPECT_EQ(deleteslide(), -1);
}

TEST_F(Script, DeletingAnActionNeverDeletesANewdia) {
  setscript(threeslides);
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 2;
  scriptstate.modified = false;
  // The line to delete is the one at nextaction. Index 2 is a NEWDIA and is refused, as its slide
  // would otherwise run into the one before; index 1 is a pause and goes.
  EXPECT_EQ(deletescriptaction(), -1);
  EXPECT_EQ(scriptactioncount(), 8);
  EXPECT_FALSE(scriptstate.modified);
  scriptstate.nextaction = 1;
  EXPECT_EQ(deletescriptaction(), 0);
  EXPECT_EQ(scriptactioncount(), 7);
  EXPECT_TRUE(scriptstate.modified);
}

TEST_F(Script, MediaCopiedTwiceGetsASecondName) {
  const fs::path source = folder / "elsewhere" / "tono.wav";
  std::ofstream(source) << "RIFF";
  std::string first, second;
  ASSERT_EQ(copyscriptmedia(first, source.string()), 0);
  // The name is already taken in the folder, so the second copy gets the prefix 1_ and the first
  // file is not overwritten. The name used comes back in the first argument, for the caller to
  // write into the line.
  ASSERT_EQ(copyscriptmedia(second, source.string()), 0);
  EXPECT_EQ(first, "tono.wav");
  EXPECT_EQ(second, "1_tono.wav");
  EXPECT_EQ(folderfiles(), (std::vector<std::string>{"1_tono.wav", "tono.wav"}));
  std::string missing;
  EXPECT_EQ(copyscriptmedia(missing, (folder / "elsewhere" / "none.wav").string()), -1);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0], "Impossibile copiare il file");
}

TEST_F(Script, SoundBuilderCopiesTheFileFirst) {
  const fs::path source = folder / "elsewhere" / "tono.wav";
  std::ofstream(source) << "RIFF";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802"});
  scriptstate.currentslide = 0;
  scriptstate.nextaction = 1;
  ASSERT_EQ(addsoundaction(source.string()), 0);
  // The same source once more: the line must hold the name of the copy, 1_tono.wav, since tono.wav
  // now belongs to the sound.
  ASSERT_EQ(addaviaction(source.string(), 12, 34), 0);
  EXPECT_EQ(lines()[1], "STARTSOUND tono.wav");
  EXPECT_EQ(lines()[2], "STARTAVI 12,34,0,0,0,1_tono.wav");
}

TEST_F(Script, EmptyingTheScriptDeletesOnlyItsOwnFiles) {
  // SS000007.SIT and temp.sit are named by no line and still go, while tono2.wav stays although
  // its name is close to that of the script's sound.
  for (const char* f : {"SS000000.SIT", "SS000007.SIT", "tono.wav", "temp.sit", "appunti.txt", "tono2.wav"})
    std::ofstream(scriptfile(f)) << "x";
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND tono.wav", "STARTSOUND ../../elsewhere/keep.txt"});
  std::ofstream(folder / "elsewhere" / "keep.txt") << "x";
  // Each field starts from a value other than the one newscript must leave, so a reset that was
  // skipped would show.
  scriptstate.clipboard = {"PAUSE 1 s"};
  scriptstate.untitled = false;
  scriptstate.referencewidth = 1024;
  scriptstate.modified = true;
  newscript();
  // The user's own files stay, and nothing outside the folder is touched.
  EXPECT_EQ(folderfiles(), (std::vector<std::string>{"appunti.txt", "tono2.wav"}));
  EXPECT_TRUE(fs::exists(folder / "elsewhere" / "keep.txt"));
  EXPECT_EQ(scriptactioncount(), 0);
  EXPECT_TRUE(scriptstate.clipboard.empty());
  EXPECT_TRUE(scriptstate.untitled);
  EXPECT_EQ(scriptstate.referencewidth, 802);
  EXPECT_EQ(scriptstate.currentslide, -1);
  EXPECT_EQ(scriptstate.nextaction, 0);
  EXPECT_TRUE(scriptstate.modified);  // the caller's
}

TEST_F(Script, TheListOfActionsHoldsEveryLineWhateverItsLength) {
  std::vector<std::string> many(300, "CALLOUT 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,un testo piuttosto lungo");
  setscript(many);
  const std::string text = scriptactionstext();
  EXPECT_GT(text.size(), 4096u);
  // One line feed for each of the 300 lines, so none was dropped or joined to its neighbour.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 300);
  showscriptactions();
  // The whole list reaches the user as a single notice, with nothing cut off.
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0], text);
}

}  // namespace
