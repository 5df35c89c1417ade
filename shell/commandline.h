// The command line, the hand-over to a running instance and the command queue.
//
// The program runs as one instance per user. A start checks its arguments against the option table; when
// another instance already runs (and "--force_new_instance" is not given) it hands every non-empty argument
// and a final "--activate" to that instance and ends with exit code 3 (6 when that instance does not take
// them: all or none are taken). Otherwise its own arguments go into
// the command queue, which the sky view's idle pass empties (skyview.h). The transport of the hand-over is
// the single-instance layer (singleinstance.h); this file holds the rules, so that they can be tested
// without processes.
//
// Every string here is a command-line argument as the system gave it (bytes, normally UTF-8).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

// ---- The command queue ----------------------------------------------------------------------------------
// First in, first out; filled by the own command line and by hand-overs, emptied by the sky view's idle pass.
// Touched only by the user-interface thread.
struct Tcommandqueue {
  std::deque<std::string> strings;
  void reset() { strings.clear(); }
};
extern Tcommandqueue commandqueue;

// Appends a copy of the text.
void pushcommand(const std::string& text);
// Removes and returns the oldest string; nothing when the queue is empty.
std::optional<std::string> popcommand();

// ---- Options ----------------------------------------------------------------------------------------------
inline constexpr const char* option_load_situation = "--load_situation";
inline constexpr const char* option_execute_script = "--execute_script";
inline constexpr const char* option_activate = "--activate";
inline constexpr const char* option_full_screen_yes = "--full_screen=yes";
inline constexpr const char* option_full_screen_no = "--full_screen=no";
inline constexpr const char* option_show_script_interface = "--show_script_interface";
inline constexpr const char* option_force_new_instance = "--force_new_instance";
inline constexpr const char* option_associate_files = "--associate_files";

// Results of runcommandline, which the program's top level returns as its exit code when not 0.
inline constexpr int commandline_continue = 0;    // go on with the start; the arguments are queued
inline constexpr int commandline_handedover = 3;  // the arguments went to the running instance
inline constexpr int commandline_bad = 4;         // an unknown option, or a file option without its file
inline constexpr int commandline_associated = 5;  // the file types were registered
inline constexpr int commandline_refused = 6;     // a running instance did not take the arguments (none of them)

// How a hand-over to the running instance ended.
enum class Thandoverresult {
  handedover,  // the running instance queued every string
  noinstance,  // no running instance could be reached within the waiting time
  refused,     // an instance was reached but did not take the strings (all or nothing: it queued none of them)
};

// Why a command line was refused: the argument at fault, and whether it is a file option without its file.
struct Tbadcommandline {
  std::string argument;
  bool missingfile = false;
};

// What a start does with its command line.
enum class Tcommandlineplan {
  refuse,     // an unknown option, or a file option without its file
  associate,  // register the file types and end
  handover,   // hand the arguments to the running instance
  queue,      // go on as the first instance with the arguments queued
};

// Checks args (argv[1] onwards) against the option table (exact, case-sensitive, whole arguments):
// - "--load_situation" and "--execute_script" take the next argument as their file, unlooked at; without a
//   next argument the line is refused;
// - "--force_new_instance" clears anotherinstance (the start is a first instance);
// - "--associate_files" asks for the registration at once, without looking further;
// - any other argument is refused.
// Then the arguments are handed over when anotherinstance is still set, else queued. With `bad`, a refusal
// says there what was wrong.
Tcommandlineplan readcommandline(const std::vector<std::string>& args, bool anotherinstance,
                                 Tbadcommandline* bad = nullptr);

// Carries out what readcommandline plans: the file types registered (5); or every non-empty argument followed by
// "--activate" handed over to the instance running in `instancefolder` (singleinstance.h): 3 when it took
// them, 6 when it was reached but did not take them (nothing is queued anywhere then: the arguments are not
// lost silently), and when no running instance answered the start goes on as below; or every argument, empty
// ones too, pushed into the command queue in its order (0). 4 for a refused line.
int runcommandline(const std::vector<std::string>& args, bool anotherinstance, const std::string& instancefolder,
                   Tbadcommandline* bad = nullptr);
// The end of a hand-over: its exit code, and the arguments queued when no instance answered (0).
int afterhandover(const std::vector<std::string>& args, Thandoverresult result);

// The arguments with the file name after each "--load_situation" and "--execute_script" made whole in `folder`
// (absolute, ending in '/' or not; the start's current folder): the running instance that takes a hand-over
// reads it from its own folder, and the own start's queue is read after the start. A name that is already
// absolute, an empty one, and every name when `folder` is empty, stay as given; nothing is looked at on the disc.
std::vector<std::string> wholefilenames(const std::vector<std::string>& args, const std::string& folder);

// What the program writes on stderr for a refused command line (UTF-8): a line naming the fault (none when the
// argument asks for help: "--help", "-h"), then the usage with every option.
std::string commandlineusagetext(const Tbadcommandline& bad);

// The strings a second start hands over: the non-empty arguments in order, then "--activate".
std::vector<std::string> handoverstrings(const std::vector<std::string>& args);
