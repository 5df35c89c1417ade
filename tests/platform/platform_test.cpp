#include "platform/platform.h"
#include "platform/pages.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(Charset, Cp1252RoundTripsEveryAssignedByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(platform::utf8tocp1252(platform::cp1252toutf8(all)), all);
}

TEST(Charset, KnownCharacters) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"Gi\xe0 pi\xf9", "Già più"},
      {"\xb0", "°"},
      {"\x80", "€"},
      {"\x93quoted\x94", "“quoted”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(platform::cp1252toutf8(c.cp1252), c.utf8);
    EXPECT_EQ(platform::utf8tocp1252(c.utf8), c.cp1252);
  }
  // Outside the code page: a question mark. Cut-off and stray bytes are kept as they are.
  EXPECT_EQ(platform::utf8tocp1252("α"), "?");
  EXPECT_EQ(platform::utf8tocp1252("a\xc3"), "a\xc3");
  EXPECT_EQ(platform::utf8tocp1252("\x80x"), "\x80x");
}

TEST(Charset, Cp1252AndUtf16) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(platform::utf16tocp1252(platform::cp1252toutf16(all)), all);
  EXPECT_EQ(platform::cp1252toutf16("\x80\x9f\xe9"), u"\u20ac\u0178\u00e9");
  // Outside the code page, a lone surrogate, a surrogate pair: one question mark each.
  EXPECT_EQ(platform::utf16tocp1252(u"a\u03b1b"), "a?b");
  EXPECT_EQ(platform::utf16tocp1252(std::u16string(u"x") + static_cast<char16_t>(0xD800) + u"y"), "x?y");
  EXPECT_EQ(platform::utf16tocp1252(u"\U0001F52Dz"), "?z");
}

TEST(Messages, DefaultQuestionAnswersCancelAndHandlersReplaceIt) {
  platform::setquestionhandler({});
  EXPECT_FALSE(platform::askokcancel("Inserire il CD", "CD richiesto"));
  std::string seen;
  platform::setquestionhandler([&](const std::string& text, const std::string&) {
    seen = text;
    return true;
  });
  EXPECT_TRUE(platform::askokcancel("domanda", "titolo"));
  EXPECT_EQ(seen, "domanda");
  platform::setquestionhandler({});

  std::string caption;
  platform::setmessagehandler([&](const std::string&, const std::string& c) { caption = c; });
  showmessage("ciao");
  EXPECT_EQ(caption, "Messaggio");
  platform::setmessagehandler({});
}

// Inside a frame nothing is shown or asked: notices wait for the window, questions are answered Cancel
// without reaching the handler. After the frame the notices come out in
// the order they were posted, and notices go straight to the handler again.
TEST(Notices, InsideAFrameNothingIsShownOrAsked) {
  std::vector<std::string> shown;
  int asked = 0;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { shown.push_back(text); });
  platform::setquestionhandler([&](const std::string&, const std::string&) { return ++asked > 0; });

  platform::setframeinprogress(true);
  showmessage("uno");
  platform::postnotice(platform::Tnoticestatus::warning, "due", "Attenzione");
  platform::message("tre", "Errore");
  EXPECT_FALSE(platform::askokcancel("Continuare?", "Attenzione"));
  platform::setframeinprogress(false);

  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(platform::waitingnotices(), 3u);
  const std::vector<platform::Tnotice> notices = platform::takenotices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].text, "uno");
  EXPECT_EQ(notices[0].caption, "Messaggio");
  EXPECT_EQ(notices[0].status, platform::Tnoticestatus::error);
  EXPECT_EQ(notices[1].status, platform::Tnoticestatus::warning);
  EXPECT_EQ(notices[2].caption, "Errore");
  EXPECT_EQ(platform::waitingnotices(), 0u);

  // Outside a frame: at once, unless the window keeps the queue open.
  showmessage("quattro");
  EXPECT_EQ(shown, std::vector<std::string>{"quattro"});
  EXPECT_TRUE(platform::askokcancel("Continuare?", "Attenzione"));
  platform::setnoticequeue(true);
  showmessage("cinque");
  platform::setnoticequeue(false);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(platform::takenotices().size(), 1u);

  platform::setmessagehandler({});
  platform::setquestionhandler({});
}

// A thread that holds its notices (the start's loading thread) keeps what it posts, in order, away from the handler
// and the queue, which belong to the window's thread; it is asked nothing (Cancel); the window's thread meanwhile
// shows its own at once, and the file notices told on either thread are told once.
TEST(Notices, AHoldingThreadKeepsItsNoticesForTheWindowsThread) {
  std::vector<std::string> shown;
  int asked = 0;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { shown.push_back(text); });
  platform::setquestionhandler([&](const std::string&, const std::string&) { return ++asked > 0; });
  platform::resetfilenotices();

  std::vector<platform::Tnotice> kept;
  bool answer = true;
  std::thread loading([&] {
    platform::Tnoticehold hold;
    showmessage("uno");
    platform::postnotice(platform::Tnoticestatus::warning, "due", "Attenzione");
    platform::message("tre", "Errore");
    answer = platform::askokcancel("Continuare?", "Attenzione");
    EXPECT_TRUE(platform::postfilenotice("dati\\a.dat", platform::Tfileproblem::damaged, "quattro"));
    EXPECT_FALSE(platform::postfilenotice("dati\\a.dat", platform::Tfileproblem::damaged, "quattro"));
    kept = hold.take();
  });
  loading.join();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(answer);
  EXPECT_EQ(platform::waitingnotices(), 0u);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].text, "uno");
  EXPECT_EQ(kept[0].status, platform::Tnoticestatus::error);
  EXPECT_EQ(kept[1].text, "due");
  EXPECT_EQ(kept[1].caption, "Attenzione");
  EXPECT_EQ(kept[2].text, "tre");
  EXPECT_EQ(kept[2].caption, "Errore");
  EXPECT_EQ(kept[3].text, "quattro");
  // The window's thread posts them again: now they are shown; the file's notice is not told a second time.
  for (const platform::Tnotice& n : kept) platform::postnotice(n.status, n.text, n.caption);
  EXPECT_EQ(shown, (std::vector<std::string>{"uno", "due", "tre", "quattro"}));
  EXPECT_FALSE(platform::postfilenotice("dati\\a.dat", platform::Tfileproblem::damaged, "quattro"));
  // A hold on the window's thread itself keeps only until it ends.
  {
    platform::Tnoticehold hold;
    showmessage("cinque");
    EXPECT_EQ(hold.take().size(), 1u);
  }
  showmessage("sei");
  EXPECT_EQ(shown.back(), "sei");

  platform::resetfilenotices();
  platform::setmessagehandler({});
  platform::setquestionhandler({});
}

TEST(Memory, PhysicalMemoryIsReported) {
  EXPECT_GT(platform::physicalmemorybytes(), 64ull << 20);
}

// Pages brought in ahead: those wholly inside the block are in memory afterwards, the partial ones at its ends
// are left alone, and what the block holds is unchanged. A shared block is the kind a display server shares.
TEST(Memory, PrefaultBringsInTheWholePagesOfTheBlockKeepingTheirContent) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = 16;
  struct Tcase {
    int flags;
    std::size_t from, bytes;           // the block, in bytes from the mapping's start
    std::size_t firstin, lastin;       // the pages expected in memory afterwards (firstin..lastin-1)
  };
  const Tcase cases[] = {
      {MAP_SHARED | MAP_ANONYMOUS, 0, pages * page, 0, pages},
      {MAP_PRIVATE | MAP_ANONYMOUS, 0, pages * page, 0, pages},
      {MAP_SHARED | MAP_ANONYMOUS, 100, (pages - 1) * page - 200, 1, pages - 2},
      {MAP_SHARED | MAP_ANONYMOUS, 3 * page, 2 * page, 3, 5},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.from);
    void* mapped = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, c.flags, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(mapped);
    bytes[pages / 2 * page + 7] = 0x5A;  // one page written before
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(mapped, pages * page, resident.data()), 0);
    EXPECT_EQ(resident[0] & 1, 0);  // nothing else is in memory yet
    EXPECT_TRUE(platform::prefaultpages(bytes + c.from, c.bytes));
    ASSERT_EQ(mincore(mapped, pages * page, resident.data()), 0);
    for (std::size_t i = 0; i < pages; ++i) {
      const bool written = i == pages / 2;
      EXPECT_EQ((resident[i] & 1) != 0, written || (i >= c.firstin && i < c.lastin)) << "page " << i;
    }
    for (std::size_t i = 0; i < pages * page; ++i)
      if (bytes[i] != (i == pages / 2 * page + 7 ? 0x5A : 0)) ADD_FAILURE() << "byte " << i << " changed";
    munmap(mapped, pages * page);
  }
  EXPECT_FALSE(platform::prefaultpages(nullptr, page));
  EXPECT_FALSE(platform::prefaultpages(reinterpret_cast<void*>(page + 1), page - 2));  // no whole page
}

// Blocks from half a large page up take whole large pages, the last one too; smaller ones are ordinary blocks.
TEST(LargeBlocks, WholeLargePagesFromHalfALargePageUp) {
  constexpr std::size_t large = platform::largepagebytes;
  struct Tcase {
    std::size_t bytes, alignment, usable;
  };
  for (const Tcase& c : std::vector<Tcase>{{1000, 64, 1000},
                                           {large / 2 - 1, 64, large / 2 - 1},
                                           {large / 2, large, large},
                                           {large + 1, large, 2 * large},
                                           {3 * large, large, 3 * large}}) {
    void* block = platform::allocatewholelargepages(c.bytes);
    ASSERT_NE(block, nullptr) << c.bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.bytes;
    EXPECT_GE(malloc_usable_size(block), c.usable) << c.bytes;
    std::memset(block, 1, c.usable);  // all of it is the caller's
    std::free(block);
  }
}

// The CPU quota of the process's control group, from a made-up file-system root: the group named in
// proc/self/cgroup, its files under sys/fs/cgroup; the smallest quota of the group and those above it counts.
TEST(Processors, QuotaOfTheControlGroup) {
  struct Tcase {
    const char* what;
    const char* cgroup;                                  // proc/self/cgroup
    std::vector<std::pair<const char*, const char*>> files;  // under sys/fs/cgroup
    unsigned processors;
  };
  const std::vector<Tcase> cases = {
      {"v2 without a quota", "0::/user.slice\n", {{"user.slice/cpu.max", "max 100000\n"}}, 0},
      {"v2 one processor", "0::/user.slice\n", {{"user.slice/cpu.max", "100000 100000\n"}}, 1},
      {"v2 half a processor is one", "0::/a\n", {{"a/cpu.max", "50000 100000\n"}}, 1},
      {"v2 two and a half are two", "0::/a\n", {{"a/cpu.max", "250000 100000\n"}}, 2},
      {"v2 a parent's smaller quota", "0::/a/b\n",
       {{"a/cpu.max", "200000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}}, 2},
      {"v2 the group's smaller quota", "0::/a/b\n",
       {{"a/cpu.max", "400000 100000\n"}, {"a/b/cpu.max", "300000 100000\n"}}, 3},
      {"v2 the root group (a container's own)", "0::/\n", {{"cpu.max", "300000 100000\n"}}, 3},
      {"v2 malformed", "0::/a\n", {{"a/cpu.max", "lots 100000\n"}}, 0},
      {"v2 zero period", "0::/a\n", {{"a/cpu.max", "100000 0\n"}}, 0},
      {"v2 no file", "0::/a\n", {}, 0},
      {"v1 without a quota", "4:cpu,cpuacct:/g\n",
       {{"cpu,cpuacct/g/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}}, 0},
      {"v1 two processors", "12:memory:/g\n4:cpu,cpuacct:/g\n",
       {{"cpu,cpuacct/g/cpu.cfs_quota_us", "200000\n"}, {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}}, 2},
      {"v1 mounted as cpu", "4:cpuacct,cpu:/g\n",
       {{"cpu/g/cpu.cfs_quota_us", "150000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}}, 1},
      {"v1 cpuset is not cpu", "3:cpuset:/g\n",
       {{"cpuset/g/cpu.cfs_quota_us", "100000\n"}, {"cpuset/g/cpu.cfs_period_us", "100000\n"}}, 0},
      {"hybrid: the smaller of v1 and v2", "4:cpu:/g\n0::/h\n",
       {{"cpu/g/cpu.cfs_quota_us", "400000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}, {"h/cpu.max", "100000 100000\n"}}, 1},
      {"a path out of the tree is ignored", "0::/../../etc\n", {{"cpu.max", "100000 100000\n"}}, 0},
      {"no group file", nullptr, {}, 0},
  };
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("quilmar-cgroup-" + std::to_string(::getpid()));
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "proc/self");
    std::filesystem::create_directories(base / "sys/fs/cgroup");
    if (c.cgroup) std::ofstream(base / "proc/self/cgroup") << c.cgroup;
    for (const auto& [name, text] : c.files) {
      const std::filesystem::path file = base / "sys/fs/cgroup" / name;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << text;
    }
    EXPECT_EQ(platform::cgroupprocessors(base.string() + "/"), c.processors);
  }
  std::filesystem::remove_all(base);
}

// The processors of the affinity mask count, not those of the machine: a process limited to one processor
// (taskset -c 0) has one.
TEST(Processors, AffinityMaskLimitsTheCount) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const unsigned all = platform::usableprocessors();
  EXPECT_GE(all, 1u);
  EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::usableprocessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(platform::usableprocessors(), all);
}

TEST(Folders, XdgFoldersFollowTheEnvironment) {
  setenv("XDG_DATA_HOME", "/tmp/qd", 1);
  setenv("XDG_CACHE_HOME", "/tmp/qc", 1);
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(platform::userdatafolder(), "/tmp/qd/quilmar/");
  EXPECT_EQ(platform::usercachefolder(), "/tmp/qc/quilmar/");
  EXPECT_EQ(platform::userconfigfolder(), "/home/u/.config/quilmar/");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::userdatafolder(), "/home/u/.local/share/quilmar/");
}

// Without HOME the per-user folders are the account's own (from the user database), never the shared /tmp
// that any user can write into.
TEST(Folders, WithoutHomeTheFoldersAreTheAccountsOwn) {
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  struct passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const std::string home = account->pw_dir;
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    if (value)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
    const std::string data = platform::userdatafolder();
    EXPECT_NE(data.rfind("/tmp/.local", 0), 0u) << data;
    EXPECT_EQ(data, home + "/.local/share/quilmar/");
    EXPECT_EQ(platform::userconfigfolder(), home + "/.config/quilmar/");
  }
}

TEST(Folders, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
  const std::string folder = platform::programfolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder, std::string(QUILMAR_BIN_DIR) + "/");
  platform::setprogramfolder("/opt/q");
  EXPECT_EQ(platform::programfolder(), "/opt/q/");
  platform::setprogramfolder("");
  EXPECT_EQ(platform::programfolder(), folder);
}

TEST(Clock, SystemUtcNowAgreesWithTime) {
  const std::time_t now = std::time(nullptr);
  const Tsystemtime st = platform::systemutcnow();
  std::tm tm{};
  gmtime_r(&now, &tm);
  EXPECT_EQ(st.wYear, tm.tm_year + 1900);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
  EXPECT_LT(st.wMilliseconds, 1000);
}

// Time-zone rules derived from the system database, against the published rules of each zone.
TEST(Clock, TimeZoneRulesFromTheDatabase) {
  struct Case {
    const char* zone;
    int bias, daylightbias;
    int startmonth, startweek, startweekday, starthour;  // 0 month: no daylight time
    int endmonth, endweek, endweekday, endhour;
  } cases[] = {
      // EU: last Sunday of March 01:00 UTC to last Sunday of October 01:00 UTC.
      {"Europe/Rome", -60, -60, 3, 5, 0, 2, 10, 5, 0, 3},
      // US: second Sunday of March 02:00 to first Sunday of November 02:00 local.
      {"America/New_York", 300, -60, 3, 2, 0, 2, 11, 1, 0, 2},
      // Southern hemisphere: first Sunday of October to first Sunday of April.
      {"Australia/Sydney", -600, -60, 10, 1, 0, 2, 4, 1, 0, 3},
      {"Asia/Tokyo", -540, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"UTC", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  const char* saved = std::getenv("TZ");
  const std::string savedtz = saved ? saved : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    setenv("TZ", c.zone, 1);
    const Ttimezoneinfo info = platform::localtimezoneinfo(2026);
    EXPECT_EQ(info.Bias, c.bias);
    EXPECT_EQ(info.StandardBias, 0);
    EXPECT_EQ(info.DaylightBias, c.daylightbias);
    EXPECT_EQ(info.DaylightDate.wMonth, c.startmonth);
    EXPECT_EQ(info.StandardDate.wMonth, c.endmonth);
    if (c.startmonth) {
      EXPECT_EQ(info.DaylightDate.wYear, 0);
      EXPECT_EQ(info.DaylightDate.wDay, c.startweek);
      EXPECT_EQ(info.DaylightDate.wDayOfWeek, c.startweekday);
      EXPECT_EQ(info.DaylightDate.wHour, c.starthour);
      EXPECT_EQ(info.StandardDate.wDay, c.endweek);
      EXPECT_EQ(info.StandardDate.wDayOfWeek, c.endweekday);
      EXPECT_EQ(info.StandardDate.wHour, c.endhour);
    }
  }
  if (saved)
    setenv("TZ", savedtz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
