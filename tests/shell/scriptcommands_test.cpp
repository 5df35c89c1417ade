// The script commands of the window: the Script menu's rows (every item shown, the texts that follow the
// running state), the caption, saving and opening packages through the file chooser (a failed save reported, a
// damaged package leaving the script in memory), the keys' commands, the video form placement keys, and the
// Qt Multimedia back end's forms over a view (their names, places and scaling) with media files written here.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#ifdef QUILMAR_QT_MULTIMEDIA
#include <QMediaPlayer>
#endif

#include <elf.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "annotations/script.h"
#include "annotations/scripthost.h"
#include "annotations/scriptpackage.h"
#include "annotations/scriptplayer.h"
#include "annotations/windows/scripteditor.h"
#include "chart/view/framestate.h"
#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "raster/export.h"
#include "raster/framebuffer.h"
#include "shell/dispatcher.h"
#include "widgets/windowservices.h"
#include "shell/media.h"
#include "shell/scriptcommands.h"
#include "tests/shell/testsupport.h"

namespace {

namespace fs = std::filesystem;

class Tscriptedchooser : public Ttestchooser {
 public:
  std::vector<std::string> paths;
  std::vector<Tfilerequest> asked;
  bool choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    asked.push_back(request);
    if (paths.empty()) return false;
    choice.path = paths.front();
    paths.erase(paths.begin());
    return true;
  }
};

class ScriptCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    static const bool dispatcher = [] {
      installdispatcher();
      return true;
    }();
    (void)dispatcher;
    windowservices.setanswerer(&prompter);
    chooser.install(prompter);
    resetscript();
    scriptstate.folder = users.root() + "SCRIPT/";
    fs::create_directories(scriptstate.folder);
  }
  void TearDown() override {
    resetscript();
    scriptstate.folder.clear();
    windowservices.setanswerer(nullptr);
    setscripthost(nullptr);
  }
  // A script of two slides whose files exist (their contents do not matter to the package).
  void twoslides() {
    for (const char* name : {"SS000000.SIT", "SS000001.SIT"}) std::ofstream(scriptstate.folder + name) << name;
    scriptactions = {TSingleAction{"NEWDIA \"SS000000.SIT\",Y,802"}, TSingleAction{"WAITKEY"},
                     TSingleAction{"NEWDIA \"SS000001.SIT\",\"Fine\",802"}};
  }

  Tuserfolders users;
  Tscriptedprompter prompter;
  Tscriptedchooser chooser;
};

TEST_F(ScriptCommands, EveryItemOfTheScriptMenuIsInTheMenu) {
  // The items with ids above 2133 (open, save, edit, run from a slide) are shown like the others.
  for (int id : {2131, 2139, 2138, 2137, 2132, 2190}) {
    SCOPED_TRACE(id);
    const Tcommandrow* row = commandrow(tocommand(id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->menu, Tmenu::script);
  }
  // The keys and the toolbar's button and popup item have no menu item.
  for (int id : {2092, 2093, 2133, 2134, 2135}) {
    SCOPED_TRACE(id);
    ASSERT_NE(commandrow(tocommand(id)), nullptr);
    EXPECT_EQ(commandrow(tocommand(id))->menu, Tmenu::none);
    EXPECT_NE(commandrow(tocommand(id))->run, nullptr);
  }
  for (int id : {2131, 2139, 2138, 2137, 2132, 2190}) EXPECT_NE(commandrow(tocommand(id))->run, nullptr) << id;
}

TEST_F(ScriptCommands, NewAndEditOpenTheEditorAndEditWarnsAboutAnotherWidth) {
  ASSERT_EQ(setbackbuffersize(1000, 600), 0);
  newscriptcommand(nullptr);
  ASSERT_TRUE(diapopup);
  EXPECT_TRUE(diapopup->isVisible());
  EXPECT_TRUE(prompter.asked.empty());
  twoslides();  // made for 802 pixels
  prompter.answers = {Tanswer::ok};
  editscript(nullptr);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, uistring(ui::otherresolution));
  ASSERT_TRUE(diapopup);
  EXPECT_TRUE(diapopup->isVisible());
  ASSERT_EQ(setbackbuffersize(804, 600), 0);  // within 5 pixels: no warning
  editscript(nullptr);
  EXPECT_EQ(prompter.asked.size(), 1u);
  deletescripteditor();
  freebackbuffer();
}

// The jump prompt of the script editor: a sixth digit is refused as it is typed, and the whole title shows.
TEST_F(ScriptCommands, TheJumpPromptRefusesASixthDigitAndShowsItsTitle) {
  windowservices.setanswerer(nullptr);  // the program's text prompt
  QString shown;
  int width = 0, titlewidth = 0;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    QTest::keyClicks(field, "123456");
    shown = field->text();
    QFont bold = dialog->font();
    bold.setBold(true);
    titlewidth = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
    width = dialog->width();
    dialog->accept();
  });
  std::string text;
  ASSERT_TRUE(windowservices.asktext(nullptr, uistring(ui::jumptitle), "A quale diapositiva vuoi saltare\n(1-3)",
                                     text, 5));
  EXPECT_EQ(shown, QStringLiteral("12345"));
  EXPECT_EQ(text, "12345");
  EXPECT_GE(width, titlewidth + 100) << "the title beside the title bar's icon and buttons";
}

TEST_F(ScriptCommands, TheRunItemsFollowTheScript) {
  Tcommandenable q = querycommand(tocommand(2132));
  EXPECT_FALSE(q.enabled);  // no script
  twoslides();
  q = querycommand(tocommand(2132));
  EXPECT_TRUE(q.enabled);
  EXPECT_EQ(q.text, "Esegui script");
  EXPECT_EQ(q.check, 0);
  EXPECT_EQ(querycommand(tocommand(2190)).text, "Esegui dalla &diapositiva...");
  scriptstate.running = true;
  q = querycommand(tocommand(2132));
  EXPECT_EQ(q.text, "Ferma script");
  EXPECT_EQ(q.check, 1);
  EXPECT_EQ(querycommand(tocommand(2093)).text, "Salta alla &diapositiva...");
  // The film of the script (its item sits with the print items) needs a script too.
  EXPECT_TRUE(querycommand(tocommand(2195)).enabled);
  scriptactions.clear();
  EXPECT_FALSE(querycommand(tocommand(2195)).enabled);
}

TEST_F(ScriptCommands, TheCaptionNamesTheScriptAndWhetherItRuns) {
  EXPECT_EQ(scriptcaption(), "Quilmar");
  twoslides();
  EXPECT_EQ(scriptcaption(), "Quilmar - Script senza nome");
  scriptstate.running = true;
  EXPECT_EQ(scriptcaption(), "Quilmar - Script senza nome in esecuzione");
  scriptstate.untitled = false;
  scriptstate.path = "/tmp/città.vscr";
  EXPECT_EQ(scriptcaption(), "Quilmar - Script /tmp/citt\xE0.vscr in esecuzione");
  scriptstate.running = false;
  EXPECT_EQ(scriptcaption(), "Quilmar - Script /tmp/citt\xE0.vscr");
}

TEST_F(ScriptCommands, SaveThenOpenBringsTheScriptBack) {
  twoslides();
  scriptstate.modified = true;
  const std::string path = users.root() + "mostra.vscr";
  chooser.paths = {path};
  EXPECT_EQ(savescriptcommand(nullptr), 0);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].save);
  EXPECT_EQ(chooser.asked[0].filters, "File script|*.vscr;*.scr|");
  EXPECT_EQ(chooser.asked[0].defaultextension, "vscr");
  EXPECT_FALSE(scriptstate.modified);
  EXPECT_TRUE(fs::exists(path));

  newscriptcommand(nullptr);  // saved: no question
  EXPECT_EQ(scriptactioncount(), 0);
  chooser.paths = {path};
  openscriptcommand(nullptr);
  EXPECT_EQ(scriptactioncount(), 3);
  EXPECT_EQ(scriptstate.path, path);
  EXPECT_FALSE(scriptstate.untitled);
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(ScriptCommands, AScriptThatCannotBeSavedIsReportedAndStaysModified) {
  twoslides();
  scriptstate.modified = true;
  chooser.paths = {users.root() + "nowhere/mostra.vscr"};
  prompter.answers = {Tanswer::ok};
  EXPECT_NE(savescriptcommand(nullptr), 0);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Impossibile salvare lo script");
  EXPECT_TRUE(scriptstate.modified);
  EXPECT_FALSE(fs::exists(users.root() + "nowhere/mostra.vscr"));
}

// A name refused for what stands under it (a FIFO, a read-only file) is told once, saying why.
TEST_F(ScriptCommands, AScriptAimedAtARefusedNameIsToldOnceSayingWhy) {
  struct Tcase {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* told;
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "non \xE8 un file normale dell'utente"},
      {"read-only file",
       [](const std::string& p) {
         std::ofstream(p) << "old";
         ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
       },
       "File di sola lettura: "},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    twoslides();
    scriptstate.modified = true;
    const std::string path = users.root() + "refused-" + std::to_string(&c - cases) + ".vscr";
    c.make(path);
    chooser.paths = {path};
    prompter.asked.clear();
    prompter.answers = {Tanswer::ok, Tanswer::ok};
    EXPECT_NE(savescriptcommand(nullptr), 0);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_NE(prompter.asked[0].text.find(c.told), std::string::npos) << prompter.asked[0].text;
    EXPECT_TRUE(scriptstate.modified);
  }
}

TEST_F(ScriptCommands, ADamagedPackageLeavesTheScriptInMemory) {
  twoslides();
  const std::string path = users.root() + "rotto.vscr";
  std::ofstream(path, std::ios::binary) << "VSCR\x01garbage";
  chooser.paths = {path};
  prompter.answers = {Tanswer::ok};
  openscriptcommand(nullptr);
  EXPECT_EQ(scriptactioncount(), 3);
  EXPECT_EQ(scriptactions[2].text, "NEWDIA \"SS000001.SIT\",\"Fine\",802");
  EXPECT_TRUE(fs::exists(scriptstate.folder + "SS000001.SIT"));
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Errore durante la lettura del file");
}

TEST_F(ScriptCommands, AModifiedScriptIsOfferedForSavingAndCancelKeepsIt) {
  twoslides();
  scriptstate.modified = true;
  prompter.answers = {Tanswer::cancel};
  newscriptcommand(nullptr);
  EXPECT_EQ(scriptactioncount(), 3);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Lo script in memoria non \xE8 stato salvato. Salvare?");
  prompter.answers = {Tanswer::no};
  newscriptcommand(nullptr);
  EXPECT_EQ(scriptactioncount(), 0);
  EXPECT_FALSE(fs::exists(scriptstate.folder + "SS000000.SIT"));
}

TEST_F(ScriptCommands, TheKeysStepTheRunningScriptOnly) {
  twoslides();
  scriptpagedown();  // not running: nothing
  EXPECT_FALSE(scriptstate.running);
  runscript();
  EXPECT_TRUE(scriptstate.running);
  EXPECT_EQ(currentslidenumber(), 1);
  scriptpagedown();  // the wait of slide 1
  EXPECT_TRUE(scriptstate.waitingforkey);
  scriptpagedown();  // slide 2, the end
  EXPECT_EQ(currentslidenumber(), 2);
  scriptpageup();  // back to the start of the slide before (only its NEWDIA ran)
  EXPECT_EQ(currentslidenumber(), 1);
  scriptpagedown();
  scriptpagedown();
  scriptpagedown();  // nothing left: the script ends
  EXPECT_FALSE(scriptstate.running);
  runscript();
  view_dirty = 0;
  scriptescape();
  EXPECT_FALSE(scriptstate.running);
  EXPECT_EQ(view_dirty, 1) << "the chart is drawn again without the slide's texts";
}

// A script of damaged slides without a wait, run as the command line and the file association run it: the
// damage is told once in the run, not once for each slide (nor twice for the first), and a package that is no
// package is refused with its notice.
TEST_F(ScriptCommands, DamagedSlidesAreToldOnceARun) {
  installscriptcommands();
  scriptstate.folder = users.root() + "SCRIPT/";
  fs::create_directories(scriptstate.folder);
  Tscriptpackage package;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "SS00000" + std::to_string(i) + ".SIT";
    package.lines.push_back("NEWDIA \"" + name + "\",Y,802");
    const std::string damaged = "SITUFILE10 damaged";
    package.members.push_back({name, std::vector<std::uint8_t>(damaged.begin(), damaged.end())});
  }
  const std::vector<std::uint8_t> bytes = encodescriptpackage(package);
  const std::string path = users.root() + "rotte.vscr";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  const auto told = [this](const std::string& text) {
    return std::count_if(prompter.asked.begin(), prompter.asked.end(), [&](const Tquestion& q) { return q.text == text; });
  };
  prompter.answers.assign(8, Tanswer::ok);
  executescriptfile(path);
  EXPECT_EQ(scriptactioncount(), 3);
  EXPECT_EQ(told("Questo non \xE8 un file situazione valido"), 1);
  EXPECT_EQ(prompter.asked.size(), 1u);
  // Run again: told again, once.
  endscript();
  prompter.asked.clear();
  scriptbuttoncommand();
  EXPECT_EQ(told("Questo non \xE8 un file situazione valido"), 1);
  EXPECT_EQ(prompter.asked.size(), 1u);
  endscript();
  // A situation file given as a script: refused with its notice, the script in memory stays.
  prompter.asked.clear();
  const std::string situation = users.root() + "vista.vsit";
  std::ofstream(situation, std::ios::binary) << "SITUFILE10" << std::string(400, '\0');
  executescriptfile(situation);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Errore durante la lettura del file");
  EXPECT_EQ(scriptactioncount(), 3);
  EXPECT_FALSE(scriptstate.running);
  removescriptcommands();
}

// While the script editor places a video form, Enter and Esc on the chart are the editor's OK and Cancel (with
// nothing else placed, they close it); otherwise the keys go on to their own commands.
TEST_F(ScriptCommands, EnterAndEscPlaceAVideoFormOnlyWhileOneIsPlaced) {
  ASSERT_EQ(setbackbuffersize(1000, 600), 0);
  EXPECT_EQ(diaplacementkey(1303), 1303);  // no form placed
  aviplacement.formid = 0;                 // 0 is what showing a form gives when none was shown
  EXPECT_EQ(diaplacementkey(1303), 1303);
  struct {
    int command, result;
    bool editoropen;
  } const cases[] = {{1303, 0, false}, {1304, 0, false}, {2134, 2134, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    newscriptcommand(nullptr);
    ASSERT_TRUE(diapopup && diapopup->isVisible());
    aviplacement.formid = 1;
    EXPECT_EQ(diaplacementkey(c.command), c.result);
    EXPECT_EQ(diapopup && diapopup->isVisible(), c.editoropen);
    aviplacement.reset();
  }
  deletescripteditor();
  freebackbuffer();
}

// ---- The Qt Multimedia back end ---------------------------------------------------------------------------------

// A 16-bit mono WAV file of a 440 Hz tone.
void writetone(const std::string& path, double seconds) {
  const int rate = 8000;
  const auto samples = static_cast<std::uint32_t>(rate * seconds);
  std::vector<std::uint8_t> b;
  auto u32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&b](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  u32(36 + samples * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate))));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A short uncompressed clip of 64 x 48 pixels written by the program's own film writer.
bool writeclip(const std::string& path) {
  Tbitmapinfoheader frame;
  frame.biWidth = 64;
  frame.biHeight = 48;
  Tavicompression compression;
  compression.codec = Tavicodec::dib;
  Taviwriter writer;
  if (createavi(writer, path, frame, 10, compression) != Tavifailure::none) return false;
  std::vector<std::uint8_t> bits(64 * 48 * 4);
  for (int f = 0; f < 10; ++f) {
    for (std::size_t i = 0; i < bits.size(); i += 4) bits[i + 2] = static_cast<std::uint8_t>(25 * f);
    if (writeaviframe(writer, bits.data(), frame) != Tavifailure::none) return false;
  }
  return closeavi(writer) == Tavifailure::none;
}

TEST_F(ScriptCommands, TheBackEndsFormsLieOverTheViewScaledToItsWidth) {
  auto layer = makeqtmedialayer();
  if (!layer) GTEST_SKIP() << "no media back end in this build";
#ifdef QUILMAR_QT_MULTIMEDIA
  if (!QMediaPlayer().isAvailable()) GTEST_SKIP() << "no media back end on this machine";
#endif
  const std::string clip = users.root() + "clip.avi", tone = users.root() + "tono.wav";
  ASSERT_TRUE(writeclip(clip));
  writetone(tone, 0.5);
  QWidget view;
  view.resize(401, 300);
  // Made for 802 pixels, shown in 401: half the place and size.
  const int id = layer->showaviform(nullptr, &view, clip, 100, 60, 401, 802, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(layer->aviformname(id), clip);
  EXPECT_EQ(layer->aviformx(id), 100);
  EXPECT_EQ(layer->aviformy(id), 60);
  const QList<QWidget*> forms = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(forms.size(), 1);
  EXPECT_EQ(forms[0]->pos(), QPoint(50, 30));
  layer->scaleaviforms(802, 802);
  EXPECT_EQ(forms[0]->pos(), QPoint(100, 60));
  layer->moveaviform(id, 10, 20);
  EXPECT_EQ(forms[0]->pos(), QPoint(10, 20));
  EXPECT_EQ(layer->aviformx(id), 10);
  layer->playmp3(tone, 0);
  layer->setavitime(200);
  layer->stopallsounds();
  layer->deleteaviforms();
  EXPECT_EQ(layer->aviformname(id), "");
  EXPECT_TRUE(view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(ScriptCommands, AMediaModuleThatCannotBeLoadedIsToldOnceAndTheFormsKeepTheirPlaces) {
  auto layer = makeqtmedialayer(users.root() + "nomodule/");
  if (!layer) GTEST_SKIP() << "no media back end in this build";
  platform::setnoticequeue(true);
  QWidget view;
  // Nothing is loaded before the first clip or sound: no notice yet.
  layer->setclipping(0, 0, 401, 300);
  layer->scaleaviforms(401, 802);
  EXPECT_TRUE(platform::takenotices().empty());
  const int id = layer->showaviform(nullptr, &view, "clip.avi", 100, 60, 401, 802, 0);
  layer->playmp3("tono.wav", 0);
  const std::vector<platform::Tnotice> notices = platform::takenotices();
  platform::setnoticequeue(false);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].text.find(users.root() + "nomodule/" + mediamodulename), std::string::npos) << notices[0].text;
  EXPECT_NE(notices[0].text.find("non pu\xF2 essere caricato"), std::string::npos) << notices[0].text;
  // The null layer stands in: the form keeps its name and place, nothing is shown or played.
  ASSERT_GT(id, 0);
  EXPECT_EQ(layer->aviformname(id), "clip.avi");
  EXPECT_EQ(layer->aviformx(id), 100);
  EXPECT_FALSE(layer->aviformplaying(id));
  EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
}

// A module cut short (as a copy interrupted half-way leaves it), or a FIFO, a folder or a text under its name,
// is never handed to the loader: one notice, then the show goes on silently as with no module at all.
TEST_F(ScriptCommands, AMediaModuleCutShortOrNotAFileIsToldOnceAndNeverLoaded) {
  const std::string module = std::string(QUILMAR_BIN_DIR) + "/" + mediamodulename;
  if (!makeqtmedialayer() || !fs::is_regular_file(module)) GTEST_SKIP() << "no media module in this build";
  std::ifstream in(module, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Where the loadable bytes end, from the module's own program headers: the rest of the file (symbols, debug
  // sections, section headers) is never mapped, so a copy cut anywhere after this point still loads.
  Elf64_Ehdr header{};
  ASSERT_GE(whole.size(), sizeof header);
  std::memcpy(&header, whole.data(), sizeof header);
  ASSERT_EQ(header.e_phentsize, sizeof(Elf64_Phdr));
  ASSERT_LE(header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), whole.size());
  std::uint64_t loadend = 0;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, whole.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD) loadend = std::max<std::uint64_t>(loadend, segment.p_offset + segment.p_filesz);
  }
  ASSERT_GT(loadend, 8192u);
  ASSERT_LE(loadend, whole.size());
  enum Tkind { cutshort, namedfifo, namedfolder, plaintext };
  struct Tcase {
    const char* name;
    Tkind kind;
    std::size_t bytes;  // of the module kept, for `cutshort`
  } cases[] = {{"the last loadable byte missing", cutshort, loadend - 1},
               {"half the loadable bytes", cutshort, loadend / 2},
               {"4 KB", cutshort, 4096},
               {"header only", cutshort, 64},
               {"FIFO", namedfifo, 0},
               {"folder", namedfolder, 0},
               {"text", plaintext, 0}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = users.root() + "module-" + std::to_string(&c - cases) + "/";
    fs::create_directories(folder);
    const std::string path = folder + mediamodulename;
    if (c.kind == cutshort) std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(c.bytes));
    if (c.kind == namedfifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == namedfolder) fs::create_directories(path);
    if (c.kind == plaintext) std::ofstream(path) << "not a library\n";
    auto layer = makeqtmedialayer(folder);
    platform::setnoticequeue(true);
    QWidget view;
    const int id = layer->showaviform(nullptr, &view, "clip.avi", 100, 60, 401, 802, 0);
    layer->playmp3("tono.wav", 0);
    layer->playmp3("tono.wav", 0);
    const std::vector<platform::Tnotice> notices = platform::takenotices();
    platform::setnoticequeue(false);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find(path), std::string::npos) << notices[0].text;
    EXPECT_NE(notices[0].text.find("non pu\xF2 essere caricato"), std::string::npos) << notices[0].text;
    ASSERT_GT(id, 0);
    EXPECT_EQ(layer->aviformname(id), "clip.avi");
    EXPECT_FALSE(layer->aviformplaying(id));
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
  }
}

TEST_F(ScriptCommands, NoFormIsShownWhileAFilmIsRendered) {
  QWidget view;
  avirecording = true;
  EXPECT_EQ(showaviform(nullptr, &view, "clip.avi", 0, 0, 802, 802, 0), 0);
  avirecording = false;
}

}  // namespace
