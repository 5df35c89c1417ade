// The rows of the menu "Annotazioni" (see shell/menucommands.h).
#include "shell/menucommands.h"

#include "annotations/annotationlist.h"
#include "annotations/windows/annotationwindows.h"
#include "chart/layers/fovframes.h"
#include "shell/lockpopups.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "sky/marks.h"
#include "telescope/windows/fielddialog.h"

namespace {

using namespace menurows;

// The field dialog: an undo snapshot first, dropped when the dialog is cancelled.
void fielddialogcommand() {
  telescopewindowsready();
  undosnapshot();
  if (runfielddialog(skyview) != 1) {
    undodrop();
    return;
  }
  // The new frame follows the pointer until a click or Enter keeps it (Esc drops it).
  openfieldpopup(skyview);
}

// "Aggiungi testo...": the text dialog; its OK leaves the new label following the pointer with its popup.
void addtextcommand() {
  undosnapshot();
  if (runtextlabeldialog(skyview) != 1) undodrop();
}

// "Traccia oggetto...": opens the track popup, or closes it when it is open.
void trackobject() {
  if (pickmode == 2)
    closepickpopup();
  else if (pickmode == 0)
    openpickpopup(2, skyview);
}

// "Cancella tutte le annotazioni": asked first; the undo snapshot follows the answer.
void deleteallannotations() {
  if (!yes(ui::clearannotationsquestion, ui::warningcaption)) return;
  undosnapshot();
  clearannotations();
}

// "Cancella tutti i contrassegni": asked first.
void deletemarks() {
  if (yes(ui::deletemarks, ui::deletemarkscaption)) clearobjectmarks();
}

// The annotation deletions: greyed without annotations and while one is being placed.
void annotationrule(Tcommandenable& q) { q.enable(hasannotations() && !annotationplacing()); }

constexpr Tcommandrow rows[] = {
    item(C::addfield, M::annotations, "Aggiungi &campo oculare/fotocamera/CCD...", 0, fielddialogcommand),
    item(C::addtext, M::annotations, "Aggiungi &testo...", 0, addtextcommand),
    item(C::trackobject, M::annotations, "T&raccia oggetto...", 0, trackobject, nullptr, notail),
    item(C::movefield, M::annotations, "&Muove campo di vista", 0, [] { movefieldcommand(skyview); },
         [](Tcommandenable& q) { q.enable(!fieldsofview.frames.empty() && fieldsofview.placing < 0); }, snap),
    item(C::deleteannotation, M::annotations, "C&ancella annotazione", 0, [] { deleteannotationcommand(skyview); },
         annotationrule, snap),
    item(C::deleteallannotations, M::annotations, "Cance&lla tutte le annotazioni", 0, deleteallannotations,
         annotationrule),
    item(C::deletemarks, M::annotations, "Ca&ncella tutti i contrassegni", 0, deletemarks,
         [](Tcommandenable& q) { q.enable(hasobjectmarks()); }, snap),
};

}  // namespace

std::span<const Tcommandrow> annotationsmenurows() { return rows; }
