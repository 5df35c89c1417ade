// The rows of the menu "File", with the quick situations and undo (see shell/menucommands.h).
#include "shell/menucommands.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "chart/layers/fovframes.h"
#include "chart/view/camera.h"
#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "settings/configuration.h"
#include "settings/windows/advanceddialog.h"
#include "shell/exportcommands.h"
#include "shell/mainframe.h"
#include "shell/preferences.h"
#include "shell/printing.h"
#include "shell/scriptcommands.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "widgets/windowservices.h"

namespace {

using namespace menurows;

// ---- Situation files through the file chooser -------------------------------------------------------------

// The situation dialogs: the filter "File situazione|*.vsit;*.sit|", names without an extension take ".sit".
Tfilerequest situationrequest(bool save) {
  return windowservices.savefolderrequest(save, uistring(save ? ui::savesituationtitle : ui::loadsituationtitle),
                           uistring(ui::situationfilter), "sit");
}

void opensituation() {
  Tfilechoice choice;
  if (!windowservices.choosefile(skyview, situationrequest(false), choice)) return;
  windowservices.setsavedir(choice.path);
  if (loadsituationfile(choice.path) == -1) {
    shownotice(uistring(ui::readerror));
    return;
  }
  situationstate.path = choice.path;
  situationstate.pathnotchosen = false;
}

void savesituationas() {
  Tfilerequest request = situationrequest(true);
  if (!situationstate.pathnotchosen) request.file = situationstate.path;
  Tfilechoice choice;
  if (!windowservices.choosefile(skyview, request, choice)) return;
  windowservices.setsavedir(choice.path);
  situation_quicksave = 0;
  if (const int saved = savesituation(choice.path); saved != 0) {
    if (untoldsavefailure(saved)) shownotice(uistring(ui::writeerror));
    return;
  }
  situationstate.path = choice.path;
  situationstate.pathnotchosen = false;
}

// ---- Field-of-view sets ----------------------------------------------------------------------------------

// A set of field-of-view frames is a partial situation holding only the frames (".vfov").
Tfilerequest fieldsrequest(bool save) {
  return windowservices.savefolderrequest(save, uistring(save ? ui::savefieldstitle : ui::loadfieldstitle),
                           uistring(ui::fieldsfilter), "vfov");
}

void loadfieldscommand() {
  Tfilechoice choice;
  if (!windowservices.choosefile(skyview, fieldsrequest(false), choice)) return;
  if (loadsituationfile(choice.path) == -1) shownotice(uistring(ui::readerror));
  windowservices.setsavedir(choice.path);
}

void savefieldscommand() {
  Tfilechoice choice;
  if (!windowservices.choosefile(skyview, fieldsrequest(true), choice)) return;
  windowservices.setsavedir(choice.path);
  if (untoldsavefailure(writesituation(choice.path, true, sitblock_fields))) shownotice(uistring(ui::writeerror));
}

// "Salva come default": the question is about the default situation the user has; without one there is nothing to
// overwrite.
void savedefaultsituation() {
  const std::string path = userdefaultsituation();
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
      !yes(ui::overwritedefault, ui::defaultcaption))
    return;
  if (untoldsavefailure(savesituation(path))) shownotice(uistring(ui::writeerror));
}

// F12: the user's default situation, or the first view without one.
void loaddefaultsituation() {
  const std::string path = defaultsituationfile();
  if (path.empty())
    setfirstview();
  else
    loadsituationfile(path);
}

// "Usa ora di sistema all'avvio": asked, then switched.
void systemtimeatstartup() {
  std::uint8_t& on = preferences.startupsystemtime;
  if (on ? yes(ui::storedtime, ui::defaultcaption) : yes(ui::systemtime, ui::defaultcaption)) on = !on;
}

// The search of the data discs (the mount points of removable media) for files the data folder lacks: asked,
// then switched; ticked while on, greyed when the data are fully installed.
void searchcd() {
  if (cdsearch) {
    if (yes(ui::installedonlyquestion, ui::defaultcaption)) cdsearch = 0;
  } else if (yes(ui::searchcdquestion, ui::defaultcaption)) {
    addnewcdfolders();  // a disc mounted since the start counts too
    cdsearch = 1;
  }
}
void searchcdrule(Tcommandenable& q) {
  q.enable(!preferences.fullinstall);
  checkif(q, cdsearch != 0);
}

// The advanced configuration: the preferences it edits go in and come back.
void advancedconfiguration() {
  Tadvancedpreferences p;
  p.maxstars = preferences.maxstars;
  p.usnoversion = preferences.usnoversion;
  p.usnofolder = preferences.usnofolder;
  p.closeinfo = preferences.closeinfo;
  if (runadvancedconfig(skyview, p) != 1) return;
  preferences.maxstars = p.maxstars;
  preferences.usnoversion = p.usnoversion;
  preferences.usnofolder = p.usnofolder;
  preferences.closeinfo = p.closeinfo;
}

void fieldsrule(Tcommandenable& q) { q.enable(!fieldsofview.frames.empty()); }

// Ctrl+D: the sky view saved as a TGA picture.
void quicktgacommand() {
  if (skyview) quicktga(skyview, skyview->width(), skyview->height());
}

// "Esci": closes the main frame.
void exitcommand() {
  if (mainframe) mainframe->close();
}

// The quick situations 0 to 9.
template <int n>
void loadquick() {
  loadquicksituation(n);
}
template <int n>
void savequick() {
  if (untoldsavefailure(savequicksituation(n))) shownotice(uistring(ui::writeerror));
}

constexpr Tcommandrow rows[] = {
    item(C::loadsituation, M::file, "&Carica situazione...", Qt::Key_F9, opensituation, nullptr, snap),
    item(C::savesituation, M::file, "&Salva situazione...", shift | Qt::Key_F9, savesituationas),
    item(C::savedefaultsituation, M::file, "Salva come defa&ult", 0, savedefaultsituation),
    item(C::loaddefaultsituation, M::file, "Carica situazione di &default", Qt::Key_F12, loaddefaultsituation,
         nullptr, snap),
    item(C::systemtimeatstartup, M::file, "Usa &ora di sistema all'avvio", 0, systemtimeatstartup,
         [](Tcommandenable& q) { checkif(q, preferences.startupsystemtime != 0); }),
    item(C::printersetup, M::file, "&Imposta stampante...", 0, [] { printersetup(skyview); }),
    item(C::simplifieddialogs, M::file, "&Finestre di dialogo semplificate", 0, [] { toggle(simplified_dialogs); },
         [](Tcommandenable& q) { checkif(q, simplified_dialogs != 0); }),
    item(C::searchcd, M::file, "Ce&rca dati sul CD", 0, searchcd, searchcdrule),
    item(C::advancedconfiguration, M::file, "Configurazione avan&zata...", 0, advancedconfiguration),
    item(C::loadfields, M::file, "Carica ca&mpi di vista", 0, loadfieldscommand),
    item(C::savefields, M::file, "Sa&lva campi di vista", 0, savefieldscommand, fieldsrule),
    separator(M::file),
    // Printing and the chart's files.
    item(C::print, M::file, "S&tampa...", ctrl | Qt::Key_P, [] { printchart(skyview); }, nullptr, frame),
    item(C::printpreview, M::file, "&Anteprima di stampa...", 0, [] { previewchart(skyview); }, nullptr, frame),
    item(C::exportvector, M::file, "Esporta in &PDF o SVG...", 0, [] { exportvector(skyview); }, nullptr, frame),
    item(C::filmexport, M::file, "Crea file A&VI...", 0, [] { exportfilm(skyview); },
         [](Tcommandenable& q) { q.enable(filmexportavailable() && !scripteditoropen()); }),
    item(C::imageexport, M::file, "Crea file immagine...", 0, [] { exportimage(skyview); },
         [](Tcommandenable& q) { q.enable(imageexportavailable()); }),
    item(C::quicktga, M::file, "Salva come file TGA", ctrl | Qt::Key_D, quicktgacommand, nullptr, frame),
    separator(M::file),
    // "Esci", the frame's own item, has no command id.
    item(C::none, M::file, "&Esci", alt | Qt::Key_F4, exitcommand, nullptr, frame),
    hidden(C::printbutton, 0, [] { printchart(skyview); }, nullptr, frame),
    hidden(C::saveconfiguration, 0, [] { saveconfigurationcommand(); }),
    // Quick situations and undo.
    hidden(nextcommand(C::loadquicksituation0, 0), Qt::Key_0, loadquick<0>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 1), Qt::Key_1, loadquick<1>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 2), Qt::Key_2, loadquick<2>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 3), Qt::Key_3, loadquick<3>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 4), Qt::Key_4, loadquick<4>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 5), Qt::Key_5, loadquick<5>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 6), Qt::Key_6, loadquick<6>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 7), Qt::Key_7, loadquick<7>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 8), Qt::Key_8, loadquick<8>, nullptr, snap),
    hidden(nextcommand(C::loadquicksituation0, 9), Qt::Key_9, loadquick<9>, nullptr, snap),
    hidden(nextcommand(C::savequicksituation0, 0), ctrl | Qt::Key_0, savequick<0>),
    hidden(nextcommand(C::savequicksituation0, 1), ctrl | Qt::Key_1, savequick<1>),
    hidden(nextcommand(C::savequicksituation0, 2), ctrl | Qt::Key_2, savequick<2>),
    hidden(nextcommand(C::savequicksituation0, 3), ctrl | Qt::Key_3, savequick<3>),
    hidden(nextcommand(C::savequicksituation0, 4), ctrl | Qt::Key_4, savequick<4>),
    hidden(nextcommand(C::savequicksituation0, 5), ctrl | Qt::Key_5, savequick<5>),
    hidden(nextcommand(C::savequicksituation0, 6), ctrl | Qt::Key_6, savequick<6>),
    hidden(nextcommand(C::savequicksituation0, 7), ctrl | Qt::Key_7, savequick<7>),
    hidden(nextcommand(C::savequicksituation0, 8), ctrl | Qt::Key_8, savequick<8>),
    hidden(nextcommand(C::savequicksituation0, 9), ctrl | Qt::Key_9, savequick<9>),
    hidden(C::undo, Qt::Key_Backspace, undostep, [](Tcommandenable& q) { q.enable(canundo()); }),
    hidden(C::redo, shift | Qt::Key_Backspace, redostep, [](Tcommandenable& q) { q.enable(canredo()); }),
};

}  // namespace

std::span<const Tcommandrow> filemenurows() { return rows; }
