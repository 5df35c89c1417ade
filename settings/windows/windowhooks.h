// What the settings windows ask of the program's window, as one record the shell fills at start-up: a Yes/No
// question, a notice with an OK button and a line of text. Texts are Windows-1252. Each member may be empty: a
// question then counts as No, a notice goes to platform::message, and no text is had.
#pragma once

#include <functional>
#include <string>

struct Tsettingswindowhooks {
  std::function<bool(const std::string& text, const std::string& caption)> askyes;
  std::function<void(const std::string& text, const std::string& caption)> notice;
  std::function<bool(const std::string& title, const std::string& prompt, std::string& text)> asktext;
  void reset() { *this = Tsettingswindowhooks{}; }
};
extern Tsettingswindowhooks settingswindowhooks;

// Through the hooks, or their defaults.
bool askyes(const std::string& text, const std::string& caption);
void notice(const std::string& text, const std::string& caption);
bool asktext(const std::string& title, const std::string& prompt, std::string& text);
