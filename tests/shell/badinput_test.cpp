// Bad input at the program's doors, piece by piece: a notice box that outlives its splash owner, notices kept
// in a file for programs that watch a run, preferences and telescope settings files that are FIFOs, devices or
// links, situation files that are not regular files, the all-or-nothing hand-over and its exit code, the
// instance lock that a damaged file cannot block, the runtime folder without $XDG_RUNTIME_DIR, and the sweep of
// what killed runs left behind.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "shell/commandline.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "widgets/windowservices.h"
#include "shell/singleinstance.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/undo.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using Tstrings = std::vector<std::string>;

bool spinuntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

std::string readtext(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- The notice box and the splash window ------------------------------------------------------------------

// The first chart frame ends the splash window; it may be painted while a notice owned by the splash runs its
// event loop (a situation refused at start). The box must not die with its owner under the code that waits for
// its answer (the old program freed it twice and aborted): it goes over to the main frame and is answered there.
TEST(Noticebox, OutlivesTheSplashWindowThatOwnedIt) {
  Tuserfolders folders;
  windowservices.setanswerer(nullptr);
  auto* view = new TClientWindow;
  auto frame = std::make_unique<TDecoratedFrame2>(view);
  frame->winId();
  auto* splash = new TStartupWindow("Quilmar", "", loadsplashglyphs());
  startupwindow = splash;
  windowservices.startupwindow = splash;
  splash->show();
  bool closed = false, answeredinmainframe = false;
  // Inside the box's loop: first the splash goes (as the first frame does it), then the box is answered.
  QTimer::singleShot(100, [&] {
    closestartupwindow();
    closed = true;
    QTimer::singleShot(100, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          answeredinmainframe = box->windowHandle() && box->windowHandle()->transientParent() == frame->windowHandle();
          box->buttons().front()->click();
        }
    });
  });
  const Tanswer answer = shownotice("Questo non \xE8 un file situazione valido");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(answeredinmainframe);
  EXPECT_EQ(answer, Tanswer::ok);
  EXPECT_EQ(startupwindow, nullptr);
  frame.reset();
}

TEST(Noticebox, ProgramsWatchingARunReadTheNoticesFromAFile) {
  Tuserfolders folders;
  const std::string log = folders.root() + "notices.txt";
  Tloganswerer prompter(log);
  windowservices.setanswerer(&prompter);
  EXPECT_EQ(shownotice("Il file dati\\deepsky.tab \xE8 danneggiato:\nriga due"), Tanswer::ok);
  EXPECT_EQ(ask("Salvare?", "Quilmar", Tbuttons::yesnocancel), Tanswer::cancel);
  EXPECT_EQ(ask("Continuare?", "Quilmar", Tbuttons::yesno), Tanswer::no);
  windowservices.setanswerer(nullptr);
  EXPECT_EQ(readtext(log),
            "ok\tMessaggio\tIl file dati\\deepsky.tab \xC3\xA8 danneggiato:\\nriga due\n"
            "yesnocancel\tQuilmar\tSalvare?\n"
            "yesno\tQuilmar\tContinuare?\n");
}

// ---- Files that are not what their names say --------------------------------------------------------------

// What stands under a file's name.
enum class Tthing { fifo, linktodevnull, folder, linktofifo, large };
struct Tthingcase {
  const char* name;
  Tthing thing;
};
const Tthingcase things[] = {{"FIFO", Tthing::fifo},
                             {"link to /dev/null", Tthing::linktodevnull},
                             {"folder", Tthing::folder},
                             {"link to a FIFO", Tthing::linktofifo},
                             {"larger than its reader takes", Tthing::large}};

void make(Tthing thing, const std::string& path, std::size_t large = std::size_t{2} << 20) {
  std::error_code ignored;
  fs::create_directories(fs::path(path).parent_path(), ignored);
  fs::remove_all(path, ignored);
  switch (thing) {
    case Tthing::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Tthing::linktodevnull: ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); break;
    case Tthing::folder: fs::create_directories(path); break;
    case Tthing::linktofifo:
      fs::remove(path + ".fifo", ignored);
      ASSERT_EQ(mkfifo((path + ".fifo").c_str(), 0600), 0);
      ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
      break;
    case Tthing::large: {
      std::ofstream out(path, std::ios::binary);
      out << "[AppData]\n";
      out << std::string(large, '#');
      break;
    }
  }
}

// A preferences file that is a FIFO made the start wait for ever; a link to a device had the device replaced at
// exit. Such a file is neither read nor written: the defaults are used, one notice says why, and the thing under
// the name is as it was after the save.
TEST(Preferencesfile, IsReadAndWrittenOnlyWhenItIsARegularFileOfTheUser) {
  for (const Tthingcase& c : things) {
    SCOPED_TRACE(c.name);
    Tuserfolders folders;
    platform::resetfilenotices();
    std::vector<std::string> notices;
    platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
    const std::string path = preferencespath();
    make(c.thing, path);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    EXPECT_FALSE(preferencesusable(path));
    EXPECT_EQ(openpreferences(), nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Il file delle preferenze"), std::string::npos) << notices[0];
    loaddefaultregistrysettings("/opt/dati");
    EXPECT_EQ(preferences.maxstars, 50000);
    // A settings object opened before the file was replaced writes nothing through it either.
    fs::remove_all(path);
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    make(c.thing, path);
    saveregistrysettings(settings);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (c.thing == Tthing::linktodevnull) {
      EXPECT_EQ(fs::read_symlink(path), "/dev/null");
    }
    if (c.thing == Tthing::linktofifo) {
      EXPECT_TRUE(fs::is_fifo(path + ".fifo"));
    }
    if (c.thing == Tthing::large) {
      EXPECT_EQ(fs::file_size(path), 10u + (std::size_t{2} << 20));
    }
    platform::setmessagehandler({});
    preferences.reset();
  }
  platform::resetfilenotices();
}

TEST(Preferencesfile, ALinkToARegularFileOfTheUserIsFollowed) {
  Tuserfolders folders;
  const std::string target = folders.root() + "dotfiles/quilmar.conf";
  fs::create_directories(fs::path(target).parent_path());
  std::ofstream(target) << "[AppData]\nMaxStars=1234\n";
  fs::create_directories(platform::userconfigfolder());
  ASSERT_EQ(symlink(target.c_str(), preferencespath().c_str()), 0);
  auto settings = openpreferences();
  ASSERT_NE(settings, nullptr);
  loadregistrysettings(*settings, "/opt/dati");
  EXPECT_EQ(preferences.maxstars, 1234);
  preferences.maxstars = 4321;
  saveregistrysettings(*settings);
  settings.reset();
  EXPECT_TRUE(fs::is_symlink(preferencespath()));
  EXPECT_NE(readtext(target).find("MaxStars=4321"), std::string::npos);
  preferences.reset();
}

// A situation given by path that is a FIFO froze the window; /dev/zero grew it until it aborted.
TEST(Situationfile, OnlyARegularFileIsReadAndNeverWithoutEnd) {
  Tuserfolders folders;
  Tscriptedprompter prompter;  // a notice it has no answer for fails the test
  windowservices.setanswerer(&prompter);
  const std::string base = folders.root() + "s/";
  for (const Tthingcase& c : things) {
    SCOPED_TRACE(c.name);
    const std::string path = base + std::to_string(static_cast<int>(c.thing)) + ".vsit";
    if (c.thing == Tthing::large) {
      // Sparse: larger than any situation, without the disc space.
      fs::create_directories(base);
      const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(maxsituationbytes) + 1), 0);
      close(fd);
    } else {
      make(c.thing, path);
    }
    EXPECT_EQ(loadsituationfile(path), -1);
  }
  EXPECT_EQ(loadsituationfile("/dev/zero"), -1);
  EXPECT_TRUE(prompter.asked.empty());
  // An empty regular file is a file: refused with its message.
  std::ofstream(base + "empty.vsit").close();
  prompter.answers = {Tanswer::ok};
  EXPECT_EQ(loadsituationfile(base + "empty.vsit"), -2);
  EXPECT_EQ(prompter.asked.size(), 1u);
  windowservices.setanswerer(nullptr);
}

// ---- The hand-over -----------------------------------------------------------------------------------------

// The server and the client of one process: the strings queued, all or none.
class Handoverpair : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = instancefolder();
    ASSERT_FALSE(folder.empty());
    commandqueue.reset();
    server = std::make_unique<Tinstanceserver>(folder);
    ASSERT_TRUE(server->listen());
  }
  void TearDown() override { commandqueue.reset(); }
  // What the server queued for its sky view.
  static Tstrings received() { return {commandqueue.strings.begin(), commandqueue.strings.end()}; }
  // The client runs in a thread of its own (it waits without an event loop) while this one serves.
  Thandoverresult handover(const Tstrings& strings, bool serve = true) {
    Thandoverresult result = Thandoverresult::noinstance;
    std::atomic<bool> done{false};
    std::thread client([&] {
      result = handoverto(folder, strings, 2000);
      done = true;
    });
    if (serve) spinuntil([&] { return done.load(); }, 30000);
    client.join();
    return result;
  }
  Tuserfolders folders;
  std::string folder;
  std::unique_ptr<Tinstanceserver> server;
};

TEST_F(Handoverpair, AllStringsArriveTogether) {
  EXPECT_EQ(handover({"--load_situation", "/tmp/a b.vsit", "--activate"}), Thandoverresult::handedover);
  spinuntil([&] { return received().size() == 3; }, 2000);
  EXPECT_EQ(received(), (Tstrings{"--load_situation", "/tmp/a b.vsit", "--activate"}));
}

// A second start's command line as the program reads it: handed over whole (with the final "--activate"), and the
// start ends with 3 having queued nothing of its own.
TEST_F(Handoverpair, ASecondStartHandsItsCommandLineOverAndEndsWithThree) {
  int exitcode = -1;
  std::atomic<bool> done{false};
  std::thread second([&] {
    exitcode = runcommandline({"--load_situation", "/tmp/a b.vsit"}, true, folder);
    done = true;
  });
  spinuntil([&] { return done.load(); }, 30000);
  second.join();
  EXPECT_EQ(exitcode, commandline_handedover);
  EXPECT_EQ(received(), (Tstrings{"--load_situation", "/tmp/a b.vsit", "--activate"}));
}

// A path longer than a frame holds was dropped, and the running window then took "--activate" for the file.
TEST_F(Handoverpair, AStringThatCannotBeSentStopsTheWholeHandOver) {
  const std::string longpath = "/" + std::string(maxhandoverbytes + 10, 'p') + ".vsit";
  EXPECT_EQ(handover({"--load_situation", longpath, "--activate"}), Thandoverresult::refused);
  EXPECT_EQ(handover({"--load_situation", std::string("a\0b", 3), "--activate"}), Thandoverresult::refused);
  spinuntil([] { return false; }, 300);
  EXPECT_TRUE(received().empty());
}

// A window that does not answer (its thread busy) refuses the hand-over in effect: the second start says so,
// and what it sent is not queued when the window wakes up.
TEST_F(Handoverpair, AWindowThatDoesNotAnswerQueuesNothingLater) {
  EXPECT_EQ(handover({"--load_situation", "late.vsit", "--activate"}, false), Thandoverresult::refused);
  spinuntil([] { return false; }, 500);  // the window wakes up and reads what waited
  EXPECT_TRUE(received().empty());
}

// Every connection slot held by idle clients: the one silent the longest gives way, so a second start still
// reaches the window (it was refused at once, and the start ended with nothing on the screen).
TEST_F(Handoverpair, IdleConnectionsGiveWayToASecondStart) {
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < maxhandoverconnections; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(QString::fromStdString(server->socketpath()));
    ASSERT_TRUE(idle.back()->waitForConnected(2000));
  }
  ASSERT_TRUE(spinuntil([&] { return server->connections() == maxhandoverconnections; }));
  EXPECT_EQ(handover({"--activate"}), Thandoverresult::handedover);
  EXPECT_EQ(received(), (Tstrings{"--activate"}));
}

// ---- The instance lock and the runtime folder ---------------------------------------------------------------

// A lock file left damaged (or by a process that died) was never taken: every start waited 5 s and opened a
// window that did not serve later starts.
TEST(Instancelock, ADamagedOrStaleLockFileIsTaken) {
  const char* contents[] = {"", "garbage\x01\x02\xFF", "999999999\nquilmar\nelsewhere\n", "12\n"};
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    Tuserfolders folders;
    const std::string folder = instancefolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "instance.lock", std::ios::binary) << content;
    Tinstancelock lock(folder);
    EXPECT_TRUE(lock.held());
    Tinstancelock second(folder);
    EXPECT_FALSE(second.held());
  }
  // Something other than a regular file under the name: removed and taken.
  for (Tthing thing : {Tthing::fifo, Tthing::folder, Tthing::linktodevnull}) {
    Tuserfolders folders;
    const std::string folder = instancefolder();
    make(thing, folder + "instance.lock");
    Tinstancelock lock(folder);
    EXPECT_TRUE(lock.held());
    struct stat st {};
    ASSERT_EQ(lstat((folder + "instance.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
}

// Without $XDG_RUNTIME_DIR (or with one that is not private) the lock and socket went to /tmp, shared with every
// other user's reach: a private folder in the user's cache folder is used, and one that is not private refused.
TEST(Instancefolder, WithoutAPrivateRuntimeFolderThePerUserCacheIsUsed) {
  Tuserfolders folders;
  const std::string cache = platform::usercachefolder();
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  struct Tcase {
    const char* name;
    std::function<void()> prepare;
    bool cache;
  } cases[] = {
      {"private runtime folder", [] {}, false},
      {"no XDG_RUNTIME_DIR", [] { unsetenv("XDG_RUNTIME_DIR"); }, true},
      {"relative XDG_RUNTIME_DIR", [] { setenv("XDG_RUNTIME_DIR", "run", 1); }, true},
      {"runtime folder others can enter", [&] { chmod(runtime.c_str(), 0755); }, true},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    chmod(runtime.c_str(), 0700);
    c.prepare();
    const std::string folder = instancefolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.compare(0, cache.size(), cache) == 0, c.cache) << folder;
    EXPECT_EQ(folder.find("/tmp/quilmar-"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  // The cache's runtime folder itself opened to others: refused.
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = instancefolder();
  chmod(fallback.c_str(), 0755);
  EXPECT_EQ(instancefolder(), "");
  chmod(fallback.c_str(), 0700);
  EXPECT_EQ(instancefolder(), fallback);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  chmod(runtime.c_str(), 0700);
}

// ---- The sweep at start ---------------------------------------------------------------------------------------

TEST(Sweep, RemovesWhatKilledRunsLeftAndNothingElse) {
  Tuserfolders folders;
  const std::string cache = platform::usercachefolder();
  const std::string data = platform::userdatafolder();
  // A process id that no process has (beyond the kernel's limit), and ours.
  const std::string dead = cache + "run-999999999/", alive = cache + "run-" + std::to_string(getpid()) + "/";
  for (const std::string& f : {dead, alive, data + "SAVED/", cache + "run-abc/"}) fs::create_directories(f);
  std::ofstream(dead + "undo000.sit") << "x";
  std::ofstream(alive + "undo000.sit") << "x";
  const auto old = [](const std::string& path) {
    std::ofstream(path) << "half a situation";
    const timeval then[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(path.c_str(), then);
  };
  old(cache + "qsit-1.sit.Xy12Zw");
  old(data + "default.sit.AbCdEf");
  old(data + "SAVED/sky.vsit.a1b2c3");
  old(data + "SAVED/notes.txt.a1b2c3");
  std::ofstream(data + "SAVED/fresh.sit.zz7zzz") << "being written";
  EXPECT_EQ(sweeporphans(), 4);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive + "undo000.sit"));
  EXPECT_TRUE(fs::exists(cache + "run-abc/"));
  EXPECT_FALSE(fs::exists(cache + "qsit-1.sit.Xy12Zw"));
  EXPECT_FALSE(fs::exists(data + "default.sit.AbCdEf"));
  EXPECT_FALSE(fs::exists(data + "SAVED/sky.vsit.a1b2c3"));
  EXPECT_TRUE(fs::exists(data + "SAVED/notes.txt.a1b2c3"));
  EXPECT_TRUE(fs::exists(data + "SAVED/fresh.sit.zz7zzz"));
  fs::remove_all(alive);
}

}  // namespace
