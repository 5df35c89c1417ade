// What the settings windows ask of the program's window (see settings/windows/windowhooks.h).
#include "settings/windows/windowhooks.h"

#include "platform/platform.h"

Tsettingswindowhooks settingswindowhooks;

bool askyes(const std::string& text, const std::string& caption) {
  return settingswindowhooks.askyes && settingswindowhooks.askyes(text, caption);
}

void notice(const std::string& text, const std::string& caption) {
  if (settingswindowhooks.notice)
    settingswindowhooks.notice(text, caption);
  else
    platform::message(text, caption);
}

bool asktext(const std::string& title, const std::string& prompt, std::string& text) {
  return settingswindowhooks.asktext && settingswindowhooks.asktext(title, prompt, text);
}

bool choosefile(bool save, const std::string& title, const std::string& filters, const std::string& extension,
                std::string& path) {
  return settingswindowhooks.choosefile && settingswindowhooks.choosefile(save, title, filters, extension, path);
}
