// The command line: the option table, the exit codes and what is queued or handed over.
#include "shell/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tstrings = std::vector<std::string>;

Tstrings drainqueue() {
  Tstrings strings;
  while (auto s = popcommand()) strings.push_back(*s);
  return strings;
}

struct Tcase {
  const char* name;
  Tstrings args;
  bool anotherinstance;
  bool instanceanswers;  // the running instance takes the hand-over
  int result;
  Tstrings queued;       // what a continuing start queues
  Tstrings handedover;   // what went to the running instance
  bool registered;
};

TEST(Commandline, OptionTableAndExitCodes) {
  const Tcase cases[] = {
      {"no arguments, first instance", {}, false, false, 0, {}, {}, false},
      {"no arguments, second start", {}, true, true, 3, {}, {"--activate"}, false},
      {"file options queued in order",
       {"--activate", "--load_situation", "a.vsit", "--execute_script", "s.vscr"}, false, false, 0,
       {"--activate", "--load_situation", "a.vsit", "--execute_script", "s.vscr"}, {}, false},
      {"hand-over: strings in order and a final --activate",
       {"--activate", "--load_situation", "/tmp/a b.vsit"}, true, true, 3, {},
       {"--activate", "--load_situation", "/tmp/a b.vsit", "--activate"}, false},
      {"load_situation as the last argument", {"--load_situation"}, false, false, 4, {}, {}, false},
      {"execute_script as the last argument", {"--activate", "--execute_script"}, true, true, 4, {}, {}, false},
      {"a file name is not looked at", {"--load_situation", "--bogus"}, false, false, 0,
       {"--load_situation", "--bogus"}, {}, false},
      {"capital A", {"--Activate"}, false, false, 4, {}, {}, false},
      {"unknown option", {"--full_screen=maybe"}, false, false, 4, {}, {}, false},
      {"associate then junk", {"--associate_files", "junk"}, false, false, 5, {}, {}, true},
      {"junk then associate", {"junk", "--associate_files"}, false, false, 4, {}, {}, false},
      {"associate wins over a running instance", {"--associate_files"}, true, true, 5, {}, {}, true},
      {"forced new instance queues its options", {"--force_new_instance", "--full_screen=yes"}, true, true, 0,
       {"--force_new_instance", "--full_screen=yes"}, {}, false},
      {"running instance does not answer", {"--show_script_interface"}, true, false, 0,
       {"--show_script_interface"}, {"--show_script_interface", "--activate"}, false},
      {"empty argument: skipped in a hand-over", {"--load_situation", ""}, true, true, 3, {},
       {"--load_situation", "--activate"}, false},
      {"empty argument: queued in a normal start", {"--load_situation", ""}, false, false, 0,
       {"--load_situation", ""}, {}, false},
      {"full screen no", {"--full_screen=no"}, false, false, 0, {"--full_screen=no"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commandqueue.reset();
    Tstrings handedover;
    bool registered = false;
    Tcommandlineservices services;
    services.registerfiletypes = [&] { registered = true; };
    services.handover = [&](const Tstrings& strings) {
      handedover = strings;
      return c.instanceanswers ? Thandoverresult::handedover : Thandoverresult::noinstance;
    };
    EXPECT_EQ(parsecommandline(c.args, c.anotherinstance, services), c.result);
    EXPECT_EQ(drainqueue(), c.queued);
    EXPECT_EQ(handedover, c.handedover);
    EXPECT_EQ(registered, c.registered);
  }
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
    ASSERT_EQ(parsecommandline(c.args, false, {}, &bad), commandline_bad);
    EXPECT_TRUE(drainqueue().empty());
    const std::string text = commandlineusagetext(bad);
    const std::string first = c.firstline;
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
