// An answerer for the window tests: every question and notice is recorded and answered from a script, and so
// are the texts, files, folders, colours and fonts asked for (none left in a script: the Esc answer, or
// cancelled). Installed as the window services' answerer for its lifetime.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/windowservices.h"

struct Tscriptedanswerer : Tanswerer {
  struct Tasked {
    std::string text, caption;  // Windows-1252
    Tbuttons buttons = Tbuttons::ok;
    QWidget* owner = nullptr;
  };
  std::vector<Tasked> asked;           // questions and notices in order
  std::vector<Tanswer> answers;        // answers to the questions in order (notices take none)
  std::vector<std::string> texts;      // answers to the text dialogs
  std::vector<Ttextrequest> textrequests;
  std::vector<std::string> files;      // answers to the file dialogs (UTF-8 paths)
  std::vector<Tfilerequest> filerequests;
  std::vector<std::string> folders;    // answers to the folder choosers
  std::vector<std::uint32_t> colours;  // answers to the colour choosers (0xRRGGBB)
  std::vector<std::uint32_t> colourstarts;  // the colours the choosers started at (0xRRGGBB)
  std::vector<QFont> fonts;            // answers to the font choosers

  Tscriptedanswerer() { windowservices.setanswerer(this); }
  ~Tscriptedanswerer() override { windowservices.setanswerer(nullptr); }
  Tscriptedanswerer(const Tscriptedanswerer&) = delete;
  Tscriptedanswerer& operator=(const Tscriptedanswerer&) = delete;

  Tanswer ask(const Tquestion& question, QWidget* owner) override {
    asked.push_back({question.text, question.caption, question.buttons, owner});
    if (question.buttons == Tbuttons::ok) return Tanswer::ok;
    if (answers.empty()) return question.buttons == Tbuttons::yesno ? Tanswer::no : Tanswer::cancel;
    const Tanswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  bool asktext(Ttextrequest& request, QWidget*) override {
    textrequests.push_back(request);
    return take(texts, request.text);
  }
  bool choosefile(const Tfilerequest& request, QWidget*, Tfilechoice& choice) override {
    filerequests.push_back(request);
    return take(files, choice.path);
  }
  bool choosefolder(const std::string&, std::string& folder, QWidget*) override { return take(folders, folder); }
  bool choosecolour(QColor& colour, std::array<std::uint32_t, 16>&, QWidget*) override {
    colourstarts.push_back(colour.rgb() & 0xFFFFFFu);
    std::uint32_t rgb = 0;
    if (!take(colours, rgb)) return false;
    colour = QColor::fromRgb(static_cast<QRgb>(rgb));
    return true;
  }
  bool choosefont(QFont& font, QWidget*) override { return take(fonts, font); }

 private:
  template <typename T>
  static bool take(std::vector<T>& script, T& out) {
    if (script.empty()) return false;
    out = script.front();
    script.erase(script.begin());
    return true;
  }
};
