// What the settings windows ask of the program's window, as one record the shell fills at start-up: a Yes/No
// question, a notice with an OK button, a line of text, a file name and a colour. Texts are Windows-1252. Each
// member may be empty: a question then counts as No, a notice goes to platform::message, no text and no file
// are had, and the colour is chosen in Qt's own colour dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

struct Tsettingswindowhooks {
  std::function<bool(const std::string& text, const std::string& caption)> askyes;
  std::function<void(const std::string& text, const std::string& caption)> notice;
  std::function<bool(const std::string& title, const std::string& prompt, std::string& text)> asktext;
  // The file dialog of the program (its folder the default save folder, which a confirmed choice moves to the
  // chosen file's folder): for saving (with the overwrite question) or for opening an existing file; filters
  // "name|pattern|..." and the extension added to a name without one. True with the full path when confirmed.
  std::function<bool(bool save, const std::string& title, const std::string& filters, const std::string& extension,
                     std::string& path)>
      choosefile;
  // The colour chooser: starts at `rgb` (0xRRGGBB) with the run's custom colours (settings/windows/
  // colourbutton.h); true with the chosen colour in `rgb`, false (rgb unchanged) when cancelled.
  std::function<bool(QWidget* owner, std::uint32_t& rgb)> choosecolour;
  void reset() { *this = Tsettingswindowhooks{}; }
};
extern Tsettingswindowhooks settingswindowhooks;

// Through the hooks, or their defaults.
bool askyes(const std::string& text, const std::string& caption);
void notice(const std::string& text, const std::string& caption);
bool asktext(const std::string& title, const std::string& prompt, std::string& text);
bool choosefile(bool save, const std::string& title, const std::string& filters, const std::string& extension,
                std::string& path);
