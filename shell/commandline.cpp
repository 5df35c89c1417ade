// The command line and the command queue.
#include "shell/commandline.h"

#include <cstring>

#include "core/base/uistrings.h"
#include "platform/platform.h"
#include "shell/fileassoc.h"
#include "shell/singleinstance.h"

Tcommandqueue commandqueue;

void pushcommand(const std::string& text) { commandqueue.strings.push_back(text); }

std::optional<std::string> popcommand() {
  if (commandqueue.strings.empty()) return std::nullopt;
  std::string text = std::move(commandqueue.strings.front());
  commandqueue.strings.pop_front();
  return text;
}

namespace {

// The options that stand alone (take no file name).
bool isplainoption(const std::string& arg) {
  for (const char* option : {option_activate, option_full_screen_yes, option_full_screen_no,
                             option_show_script_interface}) {
    if (arg == option) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> handoverstrings(const std::vector<std::string>& args) {
  std::vector<std::string> strings;
  for (const auto& arg : args) {
    if (!arg.empty()) strings.push_back(arg);
  }
  strings.emplace_back(option_activate);
  return strings;
}

std::vector<std::string> wholefilenames(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> whole = args;
  if (folder.empty()) return whole;
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (std::size_t i = 0; i + 1 < whole.size(); ++i) {
    if (whole[i] != option_load_situation && whole[i] != option_execute_script) continue;
    std::string& name = whole[++i];
    if (!name.empty() && name.front() != '/') name = prefix + name;
  }
  return whole;
}

Tcommandlineplan readcommandline(const std::vector<std::string>& args, bool anotherinstance, Tbadcommandline* bad) {
  const auto refuse = [bad](const std::string& arg, bool missingfile) {
    if (bad) *bad = {arg, missingfile};
    return Tcommandlineplan::refuse;
  };
  // Every argument in order.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == option_load_situation || arg == option_execute_script) {
      if (i + 1 >= args.size()) return refuse(arg, true);
      ++i;  // the file name, not looked at here
    } else if (arg == option_force_new_instance) {
      anotherinstance = false;
    } else if (arg == option_associate_files) {
      return Tcommandlineplan::associate;
    } else if (!isplainoption(arg)) {
      return refuse(arg, false);
    }
  }
  return anotherinstance ? Tcommandlineplan::handover : Tcommandlineplan::queue;
}

int afterhandover(const std::vector<std::string>& args, Thandoverresult result) {
  switch (result) {
    case Thandoverresult::handedover: return commandline_handedover;
    case Thandoverresult::refused: return commandline_refused;
    case Thandoverresult::noinstance: break;
  }
  // A first instance after all: it queues its own arguments, empty ones too.
  for (const auto& arg : args) pushcommand(arg);
  return commandline_continue;
}

int runcommandline(const std::vector<std::string>& args, bool anotherinstance, const std::string& instancefolder,
                   Tbadcommandline* bad) {
  switch (readcommandline(args, anotherinstance, bad)) {
    case Tcommandlineplan::refuse: return commandline_bad;
    case Tcommandlineplan::associate:
      registerfiletypes();
      return commandline_associated;
    case Tcommandlineplan::handover: return afterhandover(args, handoverto(instancefolder, handoverstrings(args)));
    case Tcommandlineplan::queue: break;
  }
  return afterhandover(args, Thandoverresult::noinstance);
}

std::string commandlineusagetext(const Tbadcommandline& bad) {
  std::string text;
  if (bad.argument != "--help" && bad.argument != "-h") {
    // The argument as the system gave it takes the place of "%s"; the texts around it are Windows-1252.
    std::string line = platform::cp1252toutf8(uistring(bad.missingfile ? ui::missingfilename : ui::unknownoption));
    const std::size_t at = line.find("%s");
    if (at != std::string::npos) line.replace(at, 2, bad.argument);
    text += "quilmar: " + line + "\n";
  }
  text += platform::cp1252toutf8(uistring(ui::commandlineusage));
  text += "\n";
  return text;
}
