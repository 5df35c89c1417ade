// The notices about the files the program reads.
#include "core/base/filenotices.h"

#include <cstdio>

#include "core/base/uistrings.h"
#include "platform/safewrite.h"

bool noticefile(const std::string& file, platform::Tfileproblem problem) {
  Tuitext text = ui::filemissingnotice;
  if (problem == platform::Tfileproblem::damaged) text = ui::filedamagednotice;
  if (problem == platform::Tfileproblem::notregular) text = ui::filenotregularnotice;
  if (problem == platform::Tfileproblem::notwritable) text = ui::filenotwritablenotice;
  if (problem == platform::Tfileproblem::readonly) text = ui::filereadonlynotice;
  // The name is the program's own or a path the user chose: cut to what a notice can show.
  char line[1024];
  std::snprintf(line, sizeof line, uistring(text), platform::shownfilename(file).substr(0, 300).c_str());
  return platform::postfilenotice(file, problem, line);
}

int tellsaveresult(const std::string& path, int saveresult) {
  if (saveresult == platform::savedone) return 0;
  const platform::Tfileproblem problem =
      saveresult == platform::savereadonly ? platform::Tfileproblem::readonly : platform::Tfileproblem::notwritable;
  if ((saveresult == platform::savenotregular || saveresult == platform::savereadonly) && noticefile(path, problem))
    return savetold;
  return saveuntold;
}
