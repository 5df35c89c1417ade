// The command line and the command queue.
#include "shell/commandline.h"

#include <cstring>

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

int parsecommandline(const std::vector<std::string>& args, bool anotherinstance,
                     const Tcommandlineservices& services) {
  // 1. Check every argument in order.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == option_load_situation || arg == option_execute_script) {
      if (i + 1 >= args.size()) return commandline_bad;
      ++i;  // the file name, not looked at here
    } else if (arg == option_force_new_instance) {
      anotherinstance = false;
    } else if (arg == option_associate_files) {
      if (services.registerfiletypes) services.registerfiletypes();
      return commandline_associated;
    } else if (!isplainoption(arg)) {
      return commandline_bad;
    }
  }
  // 2-3. Another instance runs: hand everything over when it answers.
  if (anotherinstance && services.handover) {
    switch (services.handover(handoverstrings(args))) {
      case Thandoverresult::handedover: return commandline_handedover;
      case Thandoverresult::refused: return commandline_refused;
      case Thandoverresult::noinstance: break;
    }
  }
  // 4. A first instance queues its own arguments, empty ones too.
  for (const auto& arg : args) pushcommand(arg);
  return commandline_continue;
}
