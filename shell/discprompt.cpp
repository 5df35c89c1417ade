// The question for a missing data disc (see shell/discprompt.h).
#include "shell/discprompt.h"

#include "core/base/datafiles.h"
#include "core/base/uistrings.h"
#include "widgets/windowservices.h"

bool askforcd() {
  if (ask(uistring(ui::insertcd), uistring(ui::cdrequired), Tbuttons::okcancel) != Tanswer::ok) {
    cdsearch = 0;
    return false;
  }
  addnewcdfolders();  // the disc the user inserted may have been mounted at a new place
  return true;
}

std::FILE* opendatafileasking(const char* name, const char* mode, int* fromcd, int* index) {
  for (;;) {
    Tstatus status;
    std::FILE* f = opendatafileat(name, mode, fromcd, index, &status);
    if (f || status.code != datafilemedianeeded) return f;
    if (!askforcd()) return nullptr;
  }
}
