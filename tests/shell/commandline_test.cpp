// The command line: the option table, the exit codes, what is queued or handed over, the registration.
#include "shell/commandline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/fileassoc.h"
#include "testsupport.h"

namespace {

using Tstrings = std::vector<std::string>;

// Takes strings off the queue until popcommand() answers without a value. The loop tests the
// optional and not the string, so a queued "" is kept and does not end the loop. Afterwards the
// queue is empty for the next check.
Tstrings drainqueue() {
  Tstrings strings;
  while (auto s = popcommand()) strings.push_back(*s);
  return strings;
}

// A command line with the plan it must give. handedover is compared just for rows whose plan is
// handover; the other rows leave it empty.
struct Tcase {
  const char* name;
  Tstrings args;
  bool anotherinstance;
  Tcommandlineplan plan;
  Tstrings handedover;  // what goes to the running instance
};

// readcommandline() is checked for the plan of every row. Hand-over rows are then checked through
// handoverstrings(), and rows that queue or refuse through runcommandline(), which acts on the
// plan. The associate rows stop at the plan, since running one writes files.
TEST(Commandline, OptionTable) {
  using P = Tcommandlineplan;
  // The rows also fix what wins over what. With an instance running, "--execute_script" without
  // its file is still refused, while "--force_new_instance" turns the hand-over into a queue.
  // "--associate_files" wins over junk that follows it but not over junk before it.
  const Tcase cases[] = {
      {"no arguments, first instance", {}, false, P::queue, {}},
      {"no arguments, second start", {}, true, P::handover, {"--activate"}},
      {"file options queued in order",
       {"--activate", "--load_situation", "a.vsit", "--execute_script", "s.vscr"}, false, P::queue, {}},
      {"hand-over: strings in order and a final --activate",
       {"--activate", "--load_situation", "/tmp/a b.vsit"}, true, P::handover,
       {"--activate", "--load_situation", "/tmp/a b.vsit", "--activate"}},
      {"load_situation as the last argument", {"--load_situation"}, false, P::refuse, {}},
      {"execute_script as the last argument", {"--activate", "--execute_script"}, true, P::refuse, {}},
      {"a file name is not looked at", {"--load_situation", "--bogus"}, false, P::queue, {}},
      {"capital A", {"--Activate"}, false, P::refuse, {}},
      {"unknown option", {"--full_screen=maybe"}, false, P::refuse, {}},
      {"associate then junk", {"--associate_files", "junk"}, false, P::associate, {}},
      {"junk then associate", {"junk", "--associate_files"}, false, P::refuse, {}},
      {"associate wins over a running instance", {"--associate_files"}, true, P::associate, {}},
      {"forced new instance queues its options", {"--force_new_instance", "--full_screen=yes"}, true, P::queue, {}},
      {"script interface handed over", {"--show_script_interface"}, true, P::handover,
       {"--show_script_interface", "--activate"}},
      {"empty argument: skipped in a hand-over", {"--load_situation", ""}, true, P::handover,
       {"--load_situation", "--activate"}},
      {"empty argument: queued in a normal start", {"--load_situation", ""}, false, P::queue, {}},
      {"full screen no", {"--full_screen=no"}, false, P::queue, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readcommandline(c.args, c.anotherinstance), c.plan);
    if (c.plan == P::handover) {
      EXPECT_EQ(handoverstrings(c.args), c.handedover);
    }
    // A start that goes on queues every argument, empty ones too; a refused one queues nothing.
    if (c.plan == P::queue || c.plan == P::refuse) {
      // The queue is one global, so strings left by an earlier row would be counted here.
      commandqueue.reset();
      // The empty start folder leaves relative names as typed ("a.vsit" stays "a.vsit"), which
      // lets the queue be compared with the untouched c.args.
      EXPECT_EQ(runcommandline(c.args, c.anotherinstance, ""), c.plan == P::queue ? 0 : 4);
      EXPECT_EQ(drainqueue(), c.plan == P::queue ? c.args : Tstrings{});
    }
  }
}

// The file names of the file options are made whole in the start's folder; nothing else changes.
TEST(Commandline, FileNamesAreMadeWholeInTheStartsFolder) {
  // The rows give the folder with and without a final slash: "/home/a/b" and "/w/" must both end
  // in exactly one slash before the name.
  struct Twholecase {
    const char* name;
    Tstrings args;
    const char* folder;
    Tstrings whole;
  } const cases[] = {
      {"relative situation", {"--load_situation", "zoomed.vsit"}, "/home/a/b", {"--load_situation", "/home/a/b/zoomed.vsit"}},
      {"relative script in a subfolder", {"--activate", "--execute_script", "s/three.vscr"}, "/w/",
       {"--activate", "--execute_script", "/w/s/three.vscr"}},
      {"absolute name as given", {"--load_situation", "/tmp/a b.vsit"}, "/w", {"--load_situation", "/tmp/a b.vsit"}},
      {"empty name as given", {"--load_situation", ""}, "/w", {"--load_situation", ""}},
      {"a name like an option is still a name", {"--load_situation", "--activate"}, "/w",
       {"--load_situation", "/w/--activate"}},
      {"plain options untouched", {"--full_screen=yes", "--activate"}, "/w", {"--full_screen=yes", "--activate"}},
      {"file option last: nothing to make whole", {"--execute_script"}, "/w", {"--execute_script"}},
      {"no folder known", {"--load_situation", "a.vsit"}, "", {"--load_situation", "a.vsit"}},
  };
  for (const Twholecase& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument after a file option is a name whatever it looks like: "--activate" there
    // becomes "/w/--activate", while the same text standing as an option stays as it is.
    EXPECT_EQ(wholefilenames(c.args, c.folder), c.whole);
  }
}

// The end of a hand-over: taken (3) and refused (6) queue nothing; with no instance answering the start goes on
// with its own arguments queued.
TEST(Commandline, HandOverResultsAndTheirExitCodes) {
  struct Thandovercase {
    const char* name;
    Thandoverresult result;
    int exitcode;
    Tstrings queued;
  } const cases[] = {{"taken", Thandoverresult::handedover, 3, {}},
                     {"refused", Thandoverresult::refused, 6, {}},
                     {"no instance", Thandoverresult::noinstance, 0, {"--activate", "--load_situation", ""}}};
  for (const Thandovercase& c : cases) {
    SCOPED_TRACE(c.name);
    commandqueue.reset();
    // The result is passed in directly, so the three endings are reached without a second process.
    EXPECT_EQ(afterhandover({"--activate", "--load_situation", ""}, c.result), c.exitcode);
    // With no instance answering, the queue holds the arguments as given: the "" is kept and no
    // final "--activate" is added, unlike the strings of a hand-over.
    EXPECT_EQ(drainqueue(), c.queued);
  }
}

// "--associate_files" writes the desktop's files under the user's data folder and ends with 5, whatever follows.
TEST(Commandline, AssociateFilesRegistersTheFileTypes) {
  Tuserfolders folders;
  commandqueue.reset();
  // Two things could divert this start: `true` says that an instance is running, and "junk" is an
  // unknown option. The registration must win over both.
  EXPECT_EQ(runcommandline({"--associate_files", "junk"}, true, ""), commandline_associated);
  EXPECT_TRUE(drainqueue().empty());
  for (const char* file : {"mime/packages/quilmar.xml", "applications/quilmar.desktop",
                           "applications/quilmar-situation.desktop", "applications/quilmar-script.desktop"})
    EXPECT_TRUE(std::filesystem::exists(xdgdatahome() + file)) << file;
}

// A refused command line names the argument at fault and lists every option of the table.
TEST(Commandline, RefusedLinesSayWhyAndShowTheUsage) {
  struct Tusagecase {
    const char* name;
    Tstrings args;
    const char* firstline;  // empty: the usage comes first
  };
  const Tusagecase cases[] = {
      {"unknown option", {"--activate", "--fullscreen"}, "quilmar: opzione sconosciuta: --fullscreen\n"},
      {"file option without its file", {"--execute_script"}, "quilmar: manca il nome del file dopo --execute_script\n"},
      {"help", {"--help"}, ""},
      {"short help", {"-h"}, ""},
      {"a name that is no option", {"cielo.vsit"}, "quilmar: opzione sconosciuta: cielo.vsit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commandqueue.reset();
    Tbadcommandline bad;
    // The usage text is built from `bad`, so a row whose line was not refused must stop here.
    ASSERT_EQ(runcommandline(c.args, false, "", &bad), commandline_bad);
    EXPECT_TRUE(drainqueue().empty());
    const std::string text = commandlineusagetext(bad);
    const std::string first = c.firstline;
    // For the help rows `first` is empty and this holds trivially; the next check then demands
    // "Uso: " at position 0. For the other rows "Uso: " must follow right after the newline that
    // ends the first line.
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.compare(first.size(), 5, "Uso: "), 0) << text;
    for (const char* option : {option_load_situation, option_execute_script, option_activate, option_full_screen_yes,
                               option_full_screen_no, option_show_script_interface, option_force_new_instance,
                               option_associate_files})
      EXPECT_NE(text.find(option), std::string::npos) << option;
    // UTF-8 for the terminal ("è" of the Windows-1252 table).
    EXPECT_NE(text.find("gi\xC3\xA0 aperto"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
  }
}

// An empty string is a real entry of the queue, so popcommand() has to report an empty queue by
// giving no value and not by giving "".
TEST(Commandline, QueueIsFirstInFirstOut) {
  commandqueue.reset();
  EXPECT_FALSE(popcommand().has_value());
  pushcommand("a");
  pushcommand("");
  pushcommand("c");
  EXPECT_EQ(drainqueue(), (Tstrings{"a", "", "c"}));
  EXPECT_FALSE(popcommand().has_value());
}

}  // namespace
