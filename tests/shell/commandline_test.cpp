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
