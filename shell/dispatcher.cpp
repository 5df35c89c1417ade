// The command table, the dispatcher and the actions made from the table (see shell/dispatcher.h).
#include "shell/dispatcher.h"
#include "shell/chartservices.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "annotations/annotationlist.h"
#include "annotations/callouts.h"
#include "annotations/script.h"
#include "annotations/textlabels.h"
#include "annotations/windows/annotationwindows.h"
#include "annotations/windows/horizoneditor.h"
#include "annotations/windows/scripteditor.h"
#include "annotations/windows/scriptwindows.h"
#include "annotations/windows/trackdialog.h"
#include "chart/editors/backgroundeditor.h"
#include "chart/editors/outlineeditor.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/startup/chartstate.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/fovframes.h"
#include "chart/layers/outlines.h"
#include "chart/layers/skysurfaces.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/datafiles.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/risings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "eclipses/windows/searchdialogs.h"
#include "platform/platform.h"
#include "raster/rasterpoly.h"
#include "raster/sprites.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "settings/windows/advanceddialog.h"
#include "settings/windows/pointtodialogs.h"
#include "settings/windows/settingswindows.h"
#include "settings/windows/skywindows.h"
#include "shell/chartservices.h"
#include "shell/decorations.h"
#include "shell/eclipsehost.h"
#include "shell/exportcommands.h"
#include "widgets/windowservices.h"
#include "shell/lockpopups.h"
#include "shell/mainframe.h"
#include "shell/media.h"
#include "shell/pointing.h"
#include "shell/printing.h"
#include "shell/preferences.h"
#include "shell/scriptcommands.h"
#include "shell/search.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "widgets/help.h"
#include "widgets/progress.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"
#include "widgets/uitext.h"
#include "sky/corrections.h"
#include "sky/find.h"
#include "sky/marks.h"
#include "sky/sectors.h"
#include "sky/visibility.h"
#include "telescope/windows/fielddialog.h"
#include "telescope/windows/guidestarwindows.h"
#include "telescope/windows/host.h"
#include "telescope/windows/panel.h"
#include "tools/planettable.h"
#include "tools/windows/almanacwindows.h"
#include "tools/windows/skyalmanacwindows.h"
#include "tools/windows/findobjectdialog.h"
#include "tools/windows/minorbodywindows.h"


namespace {

bool yes(Tuitext text, Tuitext caption) {
  return ask(uistring(text), uistring(caption), Tbuttons::yesno) == Tanswer::yes;
}

// "Carica elementi TLE": the element file the user picks is loaded, with the progress dialog and its stop
// button; a file that cannot be read is said so here.
void loadtlecommand() {
  std::string path;
  if (!windowservices.choosesavefolderfile(skyview, false, uistring(ui::loadtletitle), uistring(ui::tlefilefilter), "txt", path)) return;
  Tstatus status;
  {
    TWaitCursor wait;
    // The command's own title over the name of the file being read (the progress window's default texts are
    // the eclipse search's).
    TProgressWithAbort progress(skyview, 4050, uitext(ui::loadtletitle),
                                QString::fromStdString(std::filesystem::path(path).filename().string()));
    status = importsatellitefile(path, [&](std::size_t done, std::size_t total) {
      return !progress.SetPercent(total ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
    });
  }
  if (status.code == satellitefileunreadable) ask(uistring(ui::filereaderror), uistring(ui::errorcaption), Tbuttons::ok);
  view_dirty = 1;
}

// A settings dialog with an undo snapshot before it, dropped again when the dialog does not end with OK.
void dialogwithsnapshot(int (*run)(QWidget*)) {
  undosnapshot();
  if (run(skyview) != 1) undodrop();
}

// ---- Patterns ---------------------------------------------------------------------------------------------

void toggle(std::int32_t& x) { x = !x; }
void togglebit(std::int32_t& x, int bit) { x ^= bit; }

// A group option: with the group's master off, ask to switch it on; Yes sets the master and the option, No (or a
// master already on) toggles the option.
struct Tgroup {
  std::int32_t* master;
  Tuitext question;
};
Tgroup group_deepsky() { return {reinterpret_cast<std::int32_t*>(&show_deepsky), ui::askdeepsky}; }
Tgroup group_constellations() { return {&show_constellations, ui::askconstellations}; }
Tgroup group_lines() { return {&show_reference_lines, ui::asklines}; }
Tgroup group_planets() { return {&show_planets, ui::askplanets}; }
Tgroup group_comets() { return {reinterpret_cast<std::int32_t*>(&show_comets), ui::askcomets}; }
Tgroup group_asteroids() { return {reinterpret_cast<std::int32_t*>(&show_asteroids), ui::askasteroids}; }

bool groupyes(const Tgroup& g) {
  if (*g.master) return false;
  // The caption of every group question is "Attenzione" (the planets' lies before its question).
  const Tuitext caption = g.question.index == ui::askplanets.index ? ui::warningcaption : g.question + 1;
  if (!yes(g.question, caption)) return false;
  *g.master = 1;
  return true;
}
void groupoption(const Tgroup& g, std::int32_t& x) {
  if (groupyes(g))
    x = 1;
  else
    toggle(x);
}
void groupbit(const Tgroup& g, std::int32_t& x, int bit) {
  if (groupyes(g))
    x |= bit;
  else
    togglebit(x, bit);
}
// The constellation-name choices: Yes sets the mode, otherwise it toggles between the mode and none.
void constellationnames(int mode) {
  if (groupyes(group_constellations()))
    constellation_names = mode;
  else
    constellation_names = constellation_names == mode ? 0 : mode;
}

// "Follow the horizon?" after a horizon option.
void zenithquestion() {
  if (show_horizon == 1 && orientation_mode != 1 && yes(ui::zenithup, ui::zenithupcaption) &&
      !confirmtrackreset(skyview))
    orientation_mode = 1;
}

void framechange(int mode) {
  // Tracks hold directions in the frame they were computed in: a change of frame deletes them, when allowed.
  if (confirmtrackreset(skyview)) return;
  undosnapshot();
  orientation_mode = mode;
  confirmhidehorizon(skyview);
}

void horizonoption(int bit) {
  togglebit(horizon_options, bit);
  if ((horizon_options & bit) && !show_horizon && !(horizon_options & horizon_panorama) &&
      yes(ui::horizonforgraduation, ui::zenithupcaption)) {
    show_horizon = 1;
    zenithquestion();
  }
}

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

// ---- Pointing --------------------------------------------------------------------------------------------


// The record of the object the view was locked on is freed.
void releaselockedobject() { locked_object = Object{}; }

// The lock command: ends a lock, or opens and closes the lock popup.
void lockcommand() {
  undosnapshot();
  if (pointing_mode == 3) {
    if (confirmtrackreset(skyview)) {
      undodrop();
      return;
    }
    pointing_mode = 0;
    closepickpopup();
    releaselockedobject();
    view_dirty = 1;
    invalidateview();
  } else if (pickmode == 1) {
    closepickpopup();
  } else if (pickmode == 0) {
    if (confirmtrackreset(skyview)) {
      undodrop();
      return;
    }
    openpickpopup(1, skyview);
  }
}

void quickpointing() {
  std::string text;
  if (!windowservices.asktext(skyview, uistring(ui::quickpointing), uistring(ui::quickpointingprompt), text)) return;
  undosnapshot();
  double ra = 0, dec = 0;
  if (wdsposition(text.c_str(), ra, dec)) {
    centreonradec(ra, dec);
    return;
  }
  Tfound found;
  catalogindexmissing = 0;
  const bool known = findobjectbyname(text, found) != 0;
  if (known && centreonfound(found)) {
    view_dirty = 1;
    invalidateview();
    return;
  }
  undodrop();
  // A satellite without a valid place: centreonsatellite has said so.
  if (known && found.object.kind == Objectkind::satellite) return;
  const bool filemissing = catalogindexmissing != 0;
  catalogindexmissing = 0;
  shownotice(uistring(filemissing ? ui::find_indexmissing : ui::find_noobject));
}

// The find-object dialog: a snapshot before it, forgotten when the dialog is cancelled.
void findobjectcommand() {
  undosnapshot();
  if (runfindobject(skyview) != idok) undodrop();
}

// The point-to-coordinate dialogs: with the view locked on an object, first the question whether to turn it
// anyway (No does nothing); after OK an undo snapshot, the lock ended and the view centred (the latitude held
// within the poles, so that a typed 90 degrees and some minutes does not turn the view over the pole).
void pointtocoordinates(bool altaz) {
  const bool locked = pointing_mode == 3;
  if (locked && !yes(ui::pointinglocked, ui::pointinglockedcaption)) return;
  double longitude = 0, latitude = 0;
  const int result = altaz ? runpointaltazdialog(skyview, longitude, latitude)
                           : runpointradecdialog(skyview, longitude, latitude);
  if (result != 1) return;
  undosnapshot();
  if (locked) {
    pointing_mode = 0;
    releaselockedobject();
  }
  if (altaz)
    centreonaltaz(longitude, pointtolatitude(latitude));
  else
    centreonradec(longitude, pointtolatitude(latitude));
  view_dirty = 1;
  invalidateview();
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

// ---- Telescope windows -----------------------------------------------------------------------------------

// The preferences the telescope windows keep: the program's. Set at the first telescope command.
void telescopewindowsready() {
  static bool done = false;
  if (done) return;
  done = true;
  Tpreferences& p = preferences;
  telescopepreferences = {&p.closeinfo,         &p.defaultcom,     &p.lasttelescope,      &p.lasteyepiece,
                               &p.lastsensor,        &p.lasttelescopefocal, &p.lastsensorfldx, &p.lastsensorfldy,
                               &p.lasteyefl,         &p.lasteyefld,     &p.lastfieldfocustype, &p.lastfieldrelative};
  installtelescopewindows();
}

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

// "Orizzonte...": the horizon editor.
void horizoneditorcommand() {
  showhorizoneditor(skyview);
}

// "Aggiungi testo...": the text dialog; its OK leaves the new label following the pointer with its popup.
void addtextcommand() {
  undosnapshot();
  if (runtextlabeldialog(skyview) != 1) undodrop();
}


// ---- The chart's keys ---------------------------------------------------------------------------------------

// Asks to switch a hidden master on; true when the answer switched it on (the key then ends).
bool switchedon(std::int32_t& master, Tuitext text, Tuitext caption) {
  if (master) return false;
  if (!yes(text, caption)) return false;
  master = 1;
  return true;
}

// S, O and their Shift and Ctrl forms: with the stars (the deep-sky symbols) hidden, first the question whether
// to show them; Yes shows them and ends the key.
void starkey(int delta) {
  if (switchedon(show_stars, ui::askstars, ui::askstarscaption)) return;
  stepstarlimit(delta);
}
void deepskykey(int delta) {
  if (!(show_deepsky && show_deepsky_symbols) && yes(ui::askdeepskysymbols, ui::askdeepskysymbolscaption)) {
    show_deepsky = 1;
    show_deepsky_symbols = 1;
    return;
  }
  stepdeepskylimit(delta);
}

// C and Shift+C: with the constellations hidden, Yes shows them with the option on; otherwise the option flips.
void constellationkey(std::int32_t& option) {
  if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
    option = 1;
    return;
  }
  option = !option;
}

// M: the names cycle none, Latin, abbreviations, Italian.
void constellationnameskey() {
  if (switchedon(show_constellations, ui::askconstellations, ui::askconstellationscaption)) {
    if (constellation_names == 0) constellation_names = 1;
    return;
  }
  constellation_names = (constellation_names + 1) % 4;
}

// The keys that turn the view ask first whether a view locked on an object may be moved; Yes ends the lock.
bool unlockfirst() {
  if (pointing_mode == 3 && !yes(ui::unlockquestion, ui::unlockcaption)) return false;
  undosnapshot();
  if (pointing_mode == 3) {
    pointing_mode = 0;
    pickmode = 0;
    releaselockedobject();
  }
  return true;
}
void tiltkey(double share) {
  if (unlockfirst()) tiltbykey(share);
}
void pankey(double share) {
  if (unlockfirst()) panbykey(share);
}
void rollkey(double angle) {
  if (unlockfirst()) rollbykey(angle);
}

void nightvisionkey() { setnightmode(nightmode ? 0 : 1); }

// A: stops the animation, or starts it after an undo snapshot.
void animationkey() {
  if (animating) {
    stopanimation();
  } else {
    undosnapshot();
    startanimation();
  }
}

// The jumps to rising, transit and setting of what the view is centred on; when there is none, the reason is
// shown and the snapshot forgotten.
void jump(int kind) {
  undosnapshot();
  const int r = jumptoevent(kind);
  if (r == 0) return;
  const Tuitext text = r == -1 ? ui::anticircumpolar : r == 1 ? ui::circumpolar : ui::nohorizon;
  shownotice(uistring(text));
  undodrop();
}

// F12: the user's default situation, or the first view without one.
void loaddefaultsituation() {
  const std::string path = defaultsituationfile();
  if (path.empty())
    setfirstview();
  else
    loadsituationfile(path);
}

// Esc: closes an open lock or track choice, or stops a running script (which ends the command); otherwise it
// only repaints.
void escapekey() {
  if (pickmode == 0 && scriptstate.running) {
    scriptescape();
    return;
  }
  if (pickmode != 0) closepickpopup();
  view_dirty = 1;
  invalidateview();
}

// ---- Rules --------------------------------------------------------------------------------------------------

bool onsurface() { return !observer_at_centre && !observer_absolute; }
void checkif(Tcommandenable& q, bool on) { q.setcheck(on ? 1 : 0); }

std::string speedtext(Tuitext text, const char* step) {
  char out[300];
  const char* unit = uistring(anim_mode ? ui::persecond : ui::perstep);
  std::snprintf(out, sizeof out, uistring(text), step, unit);
  return out;
}
std::string steptext(Tuitext text) {
  char out[300];
  std::snprintf(out, sizeof out, uistring(text), anim_step_text.c_str());
  return out;
}

void risingrule(Tcommandenable& q) { q.enable(onsurface()); }
template <int bit>
void horizonrule(Tcommandenable& q) {
  checkif(q, horizon_options & bit);
  q.enable(show_horizon != 0 || (horizon_options & horizon_panorama) != 0);
}
void annotationrule(Tcommandenable& q) { q.enable(hasannotations() && !annotationplacing()); }
void fieldsrule(Tcommandenable& q) { q.enable(!fieldsofview.frames.empty()); }
void hasscript(Tcommandenable& q) { q.enable(scriptactioncount() > 0); }
void canrunscript(Tcommandenable& q) { q.enable(scriptactioncount() > 0 && !scripteditoropen()); }
void fromsliderule(Tcommandenable& q) {
  canrunscript(q);
  q.settext(uistring(scriptstate.running ? ui::jumptoslide : ui::runfromslide));
}

// The constellations button shows its group drawn: the master on and a line or a name to draw.
bool constellationsdrawn() {
  return show_constellations && (show_constellation_figures || show_constellation_bounds || constellation_names != 0);
}

// ---- Rows ---------------------------------------------------------------------------------------------------

// The almanac windows' looks from the preferences and the chart's state.
Talmanacsettings almanacsettings() {
  Talmanacsettings a;
  a.nightmode = nightmode != 0;
  a.sitename = current_site_name;
  a.backcolour = static_cast<std::uint32_t>(preferences.tavrobackcolor);
  a.backcolourset = preferences.tavrobackcolorset;
  a.mooncolours[0] = static_cast<std::uint32_t>(preferences.tavrocolorio);
  a.mooncolours[1] = static_cast<std::uint32_t>(preferences.tavrocoloreuropa);
  a.mooncolours[2] = static_cast<std::uint32_t>(preferences.tavrocolorganimede);
  a.mooncolours[3] = static_cast<std::uint32_t>(preferences.tavrocolorcallisto);
  a.linecolour = static_cast<std::uint32_t>(preferences.tavrocolorlines);
  a.linethickness = preferences.tavrolinethickness;
  a.fiverows = preferences.tavrolunario5rows;
  a.nolibration = preferences.tavrolunarionolib;
  return a;
}

using C = Tcommand;
using M = Tmenu;
constexpr int shift = Qt::SHIFT;
constexpr int ctrl = Qt::CTRL;
constexpr int alt = Qt::ALT;
constexpr int keypad = Qt::KeypadModifier;
constexpr unsigned snap = snapshotfirst;
constexpr unsigned frame = framecommand;

// A menu item (with its key, 0 none).
constexpr Tcommandrow item(C id, M menu, const char* text, int key, void (*run)(),
                           void (*rule)(Tcommandenable&) = nullptr, unsigned flags = 0) {
  return {id, menu, text, key, flags, run, rule};
}
// A command without a menu item: a key, a toolbar button or a popup item.
constexpr Tcommandrow hidden(C id, int key, void (*run)(), void (*rule)(Tcommandenable&) = nullptr,
                             unsigned flags = 0) {
  return {id, M::none, "", key, flags, run, rule};
}
constexpr Tcommandrow separator(M menu) { return {C::none, menu, "", 0, 0, nullptr, nullptr}; }


// Row functions that need a number of their own.
template <int n>
void loadquick() {
  loadquicksituation(n);
}
template <int n>
void savequick() {
  if (untoldsavefailure(savequicksituation(n))) shownotice(uistring(ui::writeerror));
}
template <int mode>
void followframe() {
  framechange(mode);
}
template <int mode>
void framerule(Tcommandenable& q) {
  checkif(q, orientation_mode == mode);
}
template <C id>
void lookat() {
  lookathorizon(id);
}

// "Costellazioni" on the toolbar: hides the constellations when something of them is drawn; otherwise shows
// them, with their figures when neither figures, boundaries nor names are switched on.
void constellationsbutton() {
  if (constellationsdrawn()) {
    show_constellations = 0;
    return;
  }
  show_constellations = 1;
  if (!show_constellation_figures && !show_constellation_bounds && constellation_names == 0)
    show_constellation_figures = 1;
}

constexpr Tcommandrow rows[] = {
    // ---- File ----
    item(C::loadsituation, M::file, "&Carica situazione...", Qt::Key_F9, opensituation, nullptr, snap),
    item(C::savesituation, M::file, "&Salva situazione...", shift | Qt::Key_F9, savesituationas),
    item(C::savedefaultsituation, M::file, "Salva come defa&ult", 0,
         [] {
           // The question is about the default situation the user has; without one there is nothing to overwrite.
           const std::string path = userdefaultsituation();
           std::error_code error;
           if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
               !yes(ui::overwritedefault, ui::defaultcaption))
             return;
           if (untoldsavefailure(savesituation(path))) shownotice(uistring(ui::writeerror));
         }),
    item(C::loaddefaultsituation, M::file, "Carica situazione di &default", Qt::Key_F12, loaddefaultsituation,
         nullptr, snap),
    item(C::systemtimeatstartup, M::file, "Usa &ora di sistema all'avvio", 0,
         [] {
           std::uint8_t& on = preferences.startupsystemtime;
           if (on ? yes(ui::storedtime, ui::defaultcaption) : yes(ui::systemtime, ui::defaultcaption)) on = !on;
         },
         [](Tcommandenable& q) { checkif(q, preferences.startupsystemtime != 0); }),
    item(C::printersetup, M::file, "&Imposta stampante...", 0, [] { printersetup(skyview); }),
    item(C::simplifieddialogs, M::file, "&Finestre di dialogo semplificate", 0, [] { toggle(simplified_dialogs); },
         [](Tcommandenable& q) { checkif(q, simplified_dialogs != 0); }),
    // The search of the data discs (the mount points of removable media) for files the data folder lacks: asked,
    // then switched; ticked while on, greyed when the data are fully installed.
    item(C::searchcd, M::file, "Ce&rca dati sul CD", 0,
         [] {
           if (cdsearch) {
             if (yes(ui::installedonlyquestion, ui::defaultcaption)) cdsearch = 0;
           } else if (yes(ui::searchcdquestion, ui::defaultcaption)) {
             addnewcdfolders();  // a disc mounted since the start counts too
             cdsearch = 1;
           }
         },
         [](Tcommandenable& q) {
           q.enable(!preferences.fullinstall);
           checkif(q, cdsearch != 0);
         }),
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
    item(C::quicktga, M::file, "Salva come file TGA", ctrl | Qt::Key_D,
         [] {
           if (skyview) quicktga(skyview, skyview->width(), skyview->height());
         },
         nullptr, frame),
    separator(M::file),
    // "Esci", the frame's own item, has no command id.
    item(C::none, M::file, "&Esci", alt | Qt::Key_F4,
         [] {
           if (mainframe) mainframe->close();
         },
         nullptr, frame),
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

    // ---- Time ----
    item(C::settime, M::time, "&Varia data e ora...", Qt::Key_D, [] { dialogwithsnapshot(runtimedialog); }),
    item(C::jumptorising, M::time, "&Sorgere", 0, [] { jump(0); }, risingrule),
    item(C::jumptotransit, M::time, "&Culminare", 0, [] { jump(1); }, risingrule),
    item(C::jumptosetting, M::time, "&Tramontare", 0, [] { jump(2); }, risingrule),
    item(C::animationsettings, M::time, "&Imposta animazione...", shift | Qt::Key_A,
         [] { dialogwithsnapshot(runanimationdialog); }),
    item(C::animation, M::time, "&Avvia/ferma animazione", Qt::Key_A, animationkey,
         [](Tcommandenable& q) {
           if (anim_use_clock)
             q.settext(uistring(animating ? ui::stopanimation : ui::startanimation));
           else
             q.settext(speedtext(animating ? ui::stopanimationat : ui::startanimationat, anim_step_text.c_str()));
         }),
    hidden(C::animationfaster, ctrl | keypad | Qt::Key_Plus, animationfaster,
           [](Tcommandenable& q) {
             const char* t = anim_step_text.c_str();
             q.settext(speedtext(ui::animationfaster,
                                 anim_step >= 0 ? timespanstepup(t, true) : timespanstepdown(t, true)));
             q.enable(!anim_use_clock);
           },
           snap),
    hidden(C::animationslower, ctrl | keypad | Qt::Key_Minus, animationslower,
           [](Tcommandenable& q) {
             const char* t = anim_step_text.c_str();
             q.settext(speedtext(ui::animationslower,
                                 anim_step >= 0 ? timespanstepdown(t, true) : timespanstepup(t, true)));
             q.enable(!anim_use_clock);
           },
           snap),
    hidden(C::animationreverse, ctrl | Qt::Key_I, timestepnegate, nullptr, snap),
    hidden(C::stepforward, 0, [] { steptime(1); }, [](Tcommandenable& q) { q.settext(steptext(ui::forwardby)); },
           snap),
    hidden(C::stepback, 0, [] { steptime(-1); }, [](Tcommandenable& q) { q.settext(steptext(ui::backby)); }, snap),
    hidden(C::timestep, 0, [] { steptime(1); }, nullptr, snap),
    hidden(C::animationstepforward, alt | Qt::Key_T, [] { steptime(1); }, nullptr, snap),
    hidden(C::animationstepback, alt | shift | Qt::Key_T, [] { steptime(-1); }, nullptr, snap),
    hidden(C::keyt, Qt::Key_T, [] { steptime(1); }, nullptr, snap),
    hidden(C::keyshiftt, shift | Qt::Key_T, [] { steptime(-1); }, nullptr, snap),
    hidden(C::keyctrlt, ctrl | Qt::Key_T, [] { steptime(0.1); }, nullptr, snap),
    hidden(C::keyctrlshiftt, ctrl | shift | Qt::Key_T, [] { steptime(-0.1); }, nullptr, snap),
    hidden(C::keypadplus, keypad | Qt::Key_Plus, [] { movetime(1.0 / 24.0); }, nullptr, snap),
    hidden(C::keypadminus, keypad | Qt::Key_Minus, [] { movetime(-1.0 / 24.0); }, nullptr, snap),
    hidden(C::keypadmultiply, keypad | Qt::Key_Asterisk, [] { movetime(1.0); }, nullptr, snap),
    hidden(C::keypaddivide, keypad | Qt::Key_Slash, [] { movetime(-1.0); }, nullptr, snap),

    // ---- Location and horizon ----
    item(C::sites, M::location, "Database &località...", 0, [] { dialogwithsnapshot(runlocationdialog); }),
    item(C::showhorizon, M::location, "Visualizza &orizzonte locale", Qt::Key_H,
         [] {
           toggle(show_horizon);
           if (!show_horizon && !(horizon_options & horizon_panorama) && atmospheric_effects == 1 &&
               yes(ui::removeatmosphere, ui::removeatmospherecaption))
             atmospheric_effects = 0;
           zenithquestion();
         },
         [](Tcommandenable& q) {
           q.enable(!observer_absolute);
           checkif(q, show_horizon != 0);
         },
         snap),
    item(C::horizongraduation, M::location, "Visualizza &graduazione orizzonte", 0,
         [] { horizonoption(horizon_graduation); }, horizonrule<horizon_graduation>),
    item(C::cardinalpoints, M::location, "Visualizza &punti cardinali", 0, [] { horizonoption(horizon_cardinalpoints); },
         horizonrule<horizon_cardinalpoints>),
    // The panorama: the picture read again when it is turned on, then the offer to keep the zenith up (whether
    // or not the horizon line is shown).
    item(C::panorama, M::location, "Visualizza p&aesaggio", 0,
         [] {
           togglebit(horizon_options, horizon_panorama);
           if (!(horizon_options & horizon_panorama)) return;
           reloadhorizonpanorama();
           if (orientation_mode != 1 && yes(ui::zenithup, ui::zenithupcaption) && !confirmtrackreset(skyview))
             orientation_mode = 1;
         },
         [](Tcommandenable& q) {
           q.enable(!observer_absolute);
           checkif(q, horizon_options & horizon_panorama);
         }),
    item(C::quicklocation, M::location, "&Finestra posizionamento...", 0, [] { openquicklocation(skyview); }),
    item(C::atmosphericeffects, M::location, "&Effetti atmosferici", 0,
         [] {
           atmospheric_effects = 1 - atmospheric_effects;
           if (atmospheric_effects == 1 && !show_horizon && !(horizon_options & horizon_panorama) &&
               yes(ui::showhorizonquestion, ui::showhorizoncaption)) {
             show_horizon = 1;
             zenithquestion();
           }
         },
         [](Tcommandenable& q) {
           q.enable(!observer_in_space);
           checkif(q, atmospheric_effects != 0);
         },
         snap),
    item(C::refraction, M::location, "&Rifrazione...", 0, [] { dialogwithsnapshot(runrefractiondialog); }),
    item(C::horizoneditor, M::settings, "Ori&zzonte...", 0, horizoneditorcommand, nullptr, snap),

    // ---- View ----
    item(C::zoomsettings, M::view, "&Ingrandimento...", 0, [] { dialogwithsnapshot(runzoomdialog); }),
    // The projection dialog has no item of its own in the program's menus: it sits under the magnification.
    item(C::projection, M::view, "Pr&oiezione...", 0,
         [] {
           undosnapshot();
           bool night = nightmode != 0;
           if (runprojectiondialog(skyview, night) != 1) {
             undodrop();
             return;
           }
           if (night != (nightmode != 0)) setnightmode(night ? 1 : 0);
         }),
    item(C::pointequatorial, M::view, "Punta coordinate &equatoriali...", 0, [] { pointtocoordinates(false); }),
    item(C::pointaltazimuth, M::view, "Punta coordinate &altazimutali...", 0, [] { pointtocoordinates(true); }),
    item(C::findobject, M::view, "&Punta oggetto...", Qt::Key_P, findobjectcommand),
    item(C::quickpointing, M::view, "Puntamento &rapido...", Qt::Key_Return, quickpointing),
    item(C::lockobject, M::view, "&Blocca oggetto al centro...", shift | Qt::Key_L, lockcommand,
         [](Tcommandenable& q) { checkif(q, pointing_mode == 3); }, notail),
    // The searches find their objects themselves: no snapshot, no common tail.
    hidden(C::searchnone, 0, [] {}, nullptr, notail),
    item(C::searchsao, M::view, "Cerca stella &SAO...", 0, [] { searchnumbercommand(C::searchsao); }, nullptr, notail),
    item(C::searchppm, M::view, "Cerca stella PP&M...", 0, [] { searchnumbercommand(C::searchppm); }, nullptr, notail),
    item(C::searchstarname, M::view, "&Cerca stella per nome...", 0, searchnamecommand, nullptr, notail),
    item(C::searchasteroid, M::view, "Cerca asteroi&de...", 0, searchasteroidcommand, nullptr, notail),
    item(C::nightvision, M::view, "Visione &notturna", 0, nightvisionkey,
         [](Tcommandenable& q) { checkif(q, nightmode != 0); }),
    hidden(C::zoomin, 0, [] { zoomby(10); }, [](Tcommandenable& q) { q.enable(zoomstep < zoommaxstep); }, snap),
    hidden(C::zoomout, 0, [] { zoomby(-10); }, [](Tcommandenable& q) { q.enable(zoomstep > 0); }, snap),
    // The chart's keys.
    hidden(C::keyz, Qt::Key_Z, [] { zoomby(10); }, nullptr, snap),
    hidden(C::keyshiftz, shift | Qt::Key_Z, [] { zoomby(-10); }, nullptr, snap),
    hidden(C::keyctrlz, ctrl | Qt::Key_Z, [] { zoomby(1); }, nullptr, snap),
    hidden(C::keyctrlshiftz, ctrl | shift | Qt::Key_Z, [] { zoomby(-1); }, nullptr, snap),
    hidden(C::keys, Qt::Key_S, [] { starkey(50); }, nullptr, snap),
    hidden(C::keyshifts, shift | Qt::Key_S, [] { starkey(-50); }, nullptr, snap),
    hidden(C::keyctrls, ctrl | Qt::Key_S, [] { starkey(10); }, nullptr, snap),
    hidden(C::keyctrlshifts, ctrl | shift | Qt::Key_S, [] { starkey(-10); }, nullptr, snap),
    hidden(C::keyo, Qt::Key_O, [] { deepskykey(50); }, nullptr, snap),
    hidden(C::keyshifto, shift | Qt::Key_O, [] { deepskykey(-50); }, nullptr, snap),
    hidden(C::keyctrlo, ctrl | Qt::Key_O, [] { deepskykey(10); }, nullptr, snap),
    hidden(C::keyctrlshifto, ctrl | shift | Qt::Key_O, [] { deepskykey(-10); }, nullptr, snap),
    // B only takes a snapshot; X, Shift+X, Shift+V, Shift+R and Shift+M are the picture editor's keys.
    hidden(C::keyb, Qt::Key_B, [] {}, nullptr, snap),
    hidden(C::keyshiftb, shift | Qt::Key_B, [] {}, nullptr, snap),
    hidden(C::keyx, Qt::Key_X, [] {}),
    hidden(C::keyshiftx, shift | Qt::Key_X, [] {}),
    hidden(C::keyv, Qt::Key_V, nightvisionkey),
    hidden(C::keyshiftv, shift | Qt::Key_V, [] {}),
    hidden(C::keyshiftr, shift | Qt::Key_R, [] {}),
    hidden(C::keyshiftm, shift | Qt::Key_M, [] {}),
    hidden(C::keyn, Qt::Key_N, [] { toggle(show_star_names); }, nullptr, snap),
    hidden(C::keyc, Qt::Key_C, [] { constellationkey(show_constellation_figures); }, nullptr, snap),
    hidden(C::keyshiftc, shift | Qt::Key_C, [] { constellationkey(show_constellation_bounds); }, nullptr, snap),
    hidden(C::keym, Qt::Key_M, constellationnameskey, nullptr, snap),
    hidden(C::keyup, Qt::Key_Up, [] { tiltkey(0.1); }),
    hidden(C::keydown, Qt::Key_Down, [] { tiltkey(-0.1); }),
    hidden(C::keyleft, Qt::Key_Left, [] { pankey(0.1); }),
    hidden(C::keyright, Qt::Key_Right, [] { pankey(-0.1); }),
    hidden(C::keyctrlup, ctrl | Qt::Key_Up, [] { tiltkey(0.01); }),
    hidden(C::keyctrldown, ctrl | Qt::Key_Down, [] { tiltkey(-0.01); }),
    hidden(C::keyctrlleft, ctrl | Qt::Key_Left, [] { pankey(0.01); }),
    hidden(C::keyctrlright, ctrl | Qt::Key_Right, [] { pankey(-0.01); }),
    hidden(C::keyinsert, Qt::Key_Insert, [] { rollbykey(0.05); }, nullptr, snap),
    hidden(C::keydelete, Qt::Key_Delete, [] { rollbykey(-0.05); }, nullptr, snap),
    hidden(C::keyctrlinsert, ctrl | Qt::Key_Insert, [] { rollkey(0.01); }),
    hidden(C::keyctrldelete, ctrl | Qt::Key_Delete, [] { rollkey(-0.01); }),
    // The developer's reload of the star and deep-sky correction overlays.
    hidden(C::reloadcorrections, ctrl | shift | Qt::Key_D,
           [] {
             if (startdebug) loadcorrections();
           }),
    // Orientation.
    item(C::orientation, M::view, "Orien&tamento...", 0, [] { dialogwithsnapshot(runorientationdialog); }),
    hidden(C::followhorizon, 0,
           [] {
             if (confirmtrackreset(skyview)) return;
             undosnapshot();
             orientation_mode = 1;
             if (!show_horizon && !(horizon_options & horizon_panorama) &&
                 yes(ui::showhorizonquestion, ui::showhorizoncaption))
               show_horizon = 1;
           },
           [](Tcommandenable& q) {
             q.enable(!observer_absolute);
             checkif(q, orientation_mode == 1);
           }),
    hidden(C::followequator, 0, followframe<4>, framerule<4>),
    hidden(C::followecliptic, 0, followframe<3>, framerule<3>),
    hidden(C::freeorientation, 0, followframe<0>, framerule<0>),
    hidden(C::followicrs, 0, followframe<2>, framerule<2>),
    hidden(C::followgalactic, 0, followframe<5>, framerule<5>),
    hidden(C::mirror, 0, [] { mirror_view ^= 1; }, [](Tcommandenable& q) { checkif(q, mirror_view & 1); }),
    hidden(C::lookatnorth, 0, lookat<C::lookatnorth>, risingrule, snap),
    hidden(C::lookatwest, 0, lookat<C::lookatwest>, risingrule, snap),
    hidden(C::lookatsouth, 0, lookat<C::lookatsouth>, risingrule, snap),
    hidden(C::lookateast, 0, lookat<C::lookateast>, risingrule, snap),

    // ---- Annotations ----
    item(C::addfield, M::annotations, "Aggiungi &campo oculare/fotocamera/CCD...", 0, fielddialogcommand),
    item(C::addtext, M::annotations, "Aggiungi &testo...", 0, addtextcommand),
    item(C::trackobject, M::annotations, "T&raccia oggetto...", 0,
         [] {
           if (pickmode == 2)
             closepickpopup();
           else if (pickmode == 0)
             openpickpopup(2, skyview);
         },
         nullptr, notail),
    item(C::movefield, M::annotations, "&Muove campo di vista", 0, [] { movefieldcommand(skyview); },
         [](Tcommandenable& q) { q.enable(!fieldsofview.frames.empty() && fieldsofview.placing < 0); }, snap),
    item(C::deleteannotation, M::annotations, "C&ancella annotazione", 0, [] { deleteannotationcommand(skyview); },
         annotationrule, snap),
    item(C::deleteallannotations, M::annotations, "Cance&lla tutte le annotazioni", 0,
         [] {
           if (!yes(ui::clearannotationsquestion, ui::warningcaption)) return;
           undosnapshot();
           clearannotations();
         },
         annotationrule),
    item(C::deletemarks, M::annotations, "Ca&ncella tutti i contrassegni", 0,
         [] {
           if (yes(ui::deletemarks, ui::deletemarkscaption)) clearobjectmarks();
         },
         [](Tcommandenable& q) { q.enable(hasobjectmarks()); }, snap),

    // ---- Settings ----
    item(C::starsettings, M::settings, "&Stelle...", 0, [] { dialogwithsnapshot(runstardialog); }),
    item(C::deepskysettings, M::settings, "Deep-s&ky...", 0, [] { dialogwithsnapshot(rundeepskydialog); }),
    item(C::planetsettings, M::settings, "&Pianeti...", 0, [] { dialogwithsnapshot(runplanetsdialog); }),
    item(C::asteroidsettings, M::settings, "&Asteroidi...", 0, [] { dialogwithsnapshot(runasteroiddialog); }),
    item(C::cometsettings, M::settings, "&Comete...", 0, [] { dialogwithsnapshot(runcometdialog); }),
    item(C::showsatellites, M::settings, "Vis&ualizza satelliti", 0,
         [] {
           show_satellites ^= 1;
           recompute_requested = 1;
         },
         [](Tcommandenable& q) { q.setcheck(show_satellites); }),
    item(C::loadtle, M::settings, "Carica elementi TLE", 0, loadtlecommand),
    item(C::colours, M::settings, "Colo&ri...", 0, [] { runcolourdialog(skyview); }),
    item(C::legend, M::settings, "&Legenda", 0,
         [] {
           if (legendshown())
             closelegenda();
           else
             openlegenda(skyview);
         },
         [](Tcommandenable& q) { checkif(q, legendshown()); }),
    item(C::referencelinesettings, M::settings, "Linee di ri&ferimento...", 0,
         [] { dialogwithsnapshot(runreferencelinesdialog); }),
    item(C::constellationsettings, M::settings, "Cos&tellazioni...", 0,
         [] { dialogwithsnapshot(runconstellationsdialog); }),
    item(C::lightpollution, M::settings, "In&quinamento luminoso...", 0,
         [] { dialogwithsnapshot(runlightpollutiondialog); }),
    item(C::darknessgraph, M::settings, "Grafico ore di &buio...", Qt::Key_G,
         [] { opendarknesswindow(skyview, almanacsettings()); }),
    item(C::lunarcalendar, M::settings, "Lunario del &mese...", Qt::Key_L,
         [] { openlunario(skyview, almanacsettings()); }),
    item(C::altitudes, M::settings, "Altezze &odierne...", 0, [] { openaltezze(skyview); }),
    item(C::innerplanets, M::settings, "Pianeti &interni...", 0, [] { openinterni(skyview); }),
    item(C::visibilitymap, M::settings, "Visibilità istantanea...", 0, [] { openvisibilita(skyview); }),
    item(C::supernovacharts, M::settings, "Cartine supernovae...", 0, [] { opencartine(skyview); }),
    hidden(C::centresaturn, 0,
           [] {
             centreonbodyindex(bodysaturn);
             setzoomstep(221);
           },
           nullptr, snap),
    item(C::guidestars, M::settings, "Cerca stella di &guida...", 0,
         [] {
           telescopewindowsready();
           findguidestars(skyview);
         }),
    item(C::telescopecontrol, M::settings, "Co&ntrollo telescopio...", 0,
         [] {
           telescopewindowsready();
           opentelescopecontrol(mainframe);
         }),
    // The eclipse searches: no undo snapshot (a map click takes its own).
    item(C::lunareclipses, M::settings, "&Eclissi di Luna...", 0,
         [] { runlunareclipsesearch(skyview, programeclipsehost()); }),
    item(C::solareclipses, M::settings, "Eclissi &di Sole...", 0,
         [] { runsolareclipsesearch(skyview, programeclipsehost()); }),
    item(C::jupitersatellites, M::settings, "Satelliti di Giove...", 0,
         [] { opengioviario(skyview, almanacsettings()); }),
    hidden(C::redspot, 0,
           [] {
             if (openredspotdialog(skyview) == 1) {  // kept in the preferences at exit
               view_dirty = 1;
               skyview->update();
             }
           }),
    item(C::keysdialog, M::settings, "Passo dei tasti...", 0, [] { runkeysdialog(skyview); }),
    separator(M::settings),
    // The frame's submenu "Visualizza...".
    item(C::statusbars, M::settingsview, "Barra di &stato", 0, [] { mainframe->frameviewcommand(C::statusbars); },
         [](Tcommandenable& q) { checkif(q, statusbarsshown); }, frame),
    item(C::toolbar, M::settingsview, "Zona dei &bottoni", 0, [] { mainframe->frameviewcommand(C::toolbar); },
         [](Tcommandenable& q) { checkif(q, toolbarshown); }, frame),
    item(C::wholesky, M::settingsview, "&Tutto il cielo", 0, [] { mainframe->frameviewcommand(C::wholesky); },
         [](Tcommandenable& q) { checkif(q, mainframe && mainframe->wholeskyshown()); }, frame),

    // ---- Display switches (toolbar buttons and their popups) ----
    hidden(C::showstars, 0, [] { show_stars = 1 - show_stars; }, [](Tcommandenable& q) { checkif(q, show_stars); },
           snap),
    hidden(C::showplanets, 0,
           [] {
             show_planets = 1 - show_planets;
             recompute_requested = 1;
           },
           [](Tcommandenable& q) { checkif(q, show_planets); }, snap),
    hidden(C::showasteroids, 0,
           [] {
             show_asteroids = 1 - show_asteroids;
             recompute_requested = 1;
           },
           [](Tcommandenable& q) { checkif(q, show_asteroids); }, snap),
    hidden(C::showcomets, 0,
           [] {
             show_comets = 1 - show_comets;
             recompute_requested = 1;
           },
           [](Tcommandenable& q) { checkif(q, show_comets); }, snap),
    hidden(C::showdeepsky, 0, [] { show_deepsky = 1 - show_deepsky; }, [](Tcommandenable& q) { checkif(q, show_deepsky); },
           snap),
    hidden(C::showconstellations, 0, constellationsbutton,
           [](Tcommandenable& q) { checkif(q, constellationsdrawn()); }, snap),
    hidden(C::showreferencelines, 0, [] { show_reference_lines = 1 - show_reference_lines; },
           [](Tcommandenable& q) { checkif(q, show_reference_lines); }, snap),
    hidden(C::showstarnames, 0, [] { toggle(show_star_names); }, [](Tcommandenable& q) { checkif(q, show_star_names); },
           snap),
    hidden(C::showbayerletters, 0, [] { toggle(show_bayer_letters); },
           [](Tcommandenable& q) { checkif(q, show_bayer_letters); }, snap),
    hidden(C::flamsteednumbers, 0, [] { toggle(show_flamsteed_numbers); },
           [](Tcommandenable& q) { checkif(q, show_flamsteed_numbers); }, snap),
    hidden(C::usnostars, 0, [] { use_usno_stars = !use_usno_stars; },
           [](Tcommandenable& q) { checkif(q, use_usno_stars); }, snap),
    hidden(C::starcolours, 0, [] { show_star_colours = !show_star_colours; },
           [](Tcommandenable& q) { checkif(q, show_star_colours); }, snap),
    hidden(C::alldarknebulae, 0, [] { toggle(show_all_dark_nebulae); },
           [](Tcommandenable& q) { checkif(q, show_all_dark_nebulae); }, snap),
    hidden(C::deepskybysize, 0, [] { toggle(deepsky_by_size); }, [](Tcommandenable& q) { checkif(q, deepsky_by_size); },
           snap),
    hidden(C::asteroidstodeepskylimit, 0, [] { toggle(asteroids_to_deepsky_mag); },
           [](Tcommandenable& q) { checkif(q, asteroids_to_deepsky_mag); }, snap),
    hidden(C::cometstodeepskylimit, 0, [] { toggle(comets_to_deepsky_mag); },
           [](Tcommandenable& q) { checkif(q, comets_to_deepsky_mag); }, snap),
    hidden(C::bigclusters, 0, [] { hide_big_clusters = 1 - hide_big_clusters; },
           [](Tcommandenable& q) { checkif(q, hide_big_clusters == 0); }, snap),
    hidden(C::deepskynumbers, 0, [] { deepsky_labels ^= 1; }, [](Tcommandenable& q) { checkif(q, deepsky_labels & 1); },
           snap),
    hidden(C::deepskynames, 0, [] { deepsky_labels ^= 2; }, [](Tcommandenable& q) { checkif(q, deepsky_labels & 2); },
           snap),
    hidden(C::morestars, 0, [] { starkey(50); }, nullptr, snap),
    hidden(C::fewerstars, 0, [] { starkey(-50); }, nullptr, snap),
    hidden(C::moredeepsky, 0, [] { deepskykey(50); }, nullptr, snap),
    hidden(C::fewerdeepsky, 0, [] { deepskykey(-50); }, nullptr, snap),
    // The catalogue and type filters: switched off at once, or switched on with their selection, which leaves them
    // off when it is not confirmed (the snapshot stays either way).
    hidden(C::selectedcatalogues, 0,
           [] {
             only_selected_catalogs = 1 - only_selected_catalogs;
             if (only_selected_catalogs == 1 && runselectcatalogsdialog(skyview) != 1) only_selected_catalogs = 0;
           },
           [](Tcommandenable& q) { checkif(q, only_selected_catalogs); }, snap),
    hidden(C::selectedtypes, 0,
           [] {
             only_selected_types = 1 - only_selected_types;
             if (only_selected_types == 1 && runselecttypesdialog(skyview) != 1) only_selected_types = 0;
           },
           [](Tcommandenable& q) { checkif(q, only_selected_types); }, snap),
    // Group options.
    hidden(C::showdeepskysymbols, 0,
           [] {
             if (groupyes(group_deepsky()))
               show_deepsky_symbols = 1;
             else
               show_deepsky_symbols = 1 - show_deepsky_symbols;
           },
           [](Tcommandenable& q) { checkif(q, show_deepsky_symbols); }, snap),
    hidden(C::showdeepskyimages, Qt::Key_R, [] { groupoption(group_deepsky(), show_deepsky_images); },
           [](Tcommandenable& q) { checkif(q, show_deepsky_images); }, snap),
    hidden(C::showmilkyway, 0, [] { groupoption(group_deepsky(), show_milky_way); },
           [](Tcommandenable& q) { checkif(q, show_milky_way); }, snap),
    hidden(C::showconstellationfigures, 0, [] { groupoption(group_constellations(), show_constellation_figures); },
           [](Tcommandenable& q) { checkif(q, show_constellation_figures); }, snap),
    hidden(C::showconstellationbounds, 0, [] { groupoption(group_constellations(), show_constellation_bounds); },
           [](Tcommandenable& q) { checkif(q, show_constellation_bounds); }, snap),
    hidden(C::constellationnamesfull, 0, [] { constellationnames(3); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 3); }, snap),
    hidden(C::constellationnamesshort, 0, [] { constellationnames(1); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 1); }, snap),
    hidden(C::constellationnamesabbreviated, 0, [] { constellationnames(2); },
           [](Tcommandenable& q) { checkif(q, constellation_names == 2); }, snap),
    hidden(C::constellationnamesonoff, 0,
           [] {
             if (groupyes(group_constellations()))
               constellation_names = 1;
             else
               constellation_names = !constellation_names;
           },
           [](Tcommandenable& q) { checkif(q, constellation_names != 0); }, snap),
    hidden(C::gridlabels, 0, [] { groupoption(group_lines(), show_graduated_scales); },
           [](Tcommandenable& q) { checkif(q, show_graduated_scales); }, snap),
    hidden(C::celestialequator, 0, [] { groupbit(group_lines(), equatorial_lines, 2); },
           [](Tcommandenable& q) { checkif(q, equatorial_lines & 2); }, snap),
    hidden(C::equatorialgrid, Qt::Key_Q, [] { groupbit(group_lines(), equatorial_lines, 1); },
           [](Tcommandenable& q) { checkif(q, equatorial_lines & 1); }, snap),
    hidden(C::showmeridian, 0, [] { groupoption(group_lines(), show_meridian); },
           [](Tcommandenable& q) {
             q.enable(!observer_absolute);
             checkif(q, show_meridian);
           },
           snap),
    hidden(C::altazimuthgrid, Qt::Key_I, [] { groupoption(group_lines(), show_altaz_grid); },
           [](Tcommandenable& q) {
             q.enable(!observer_absolute);
             checkif(q, show_altaz_grid);
           },
           snap),
    hidden(C::showecliptic, Qt::Key_E, [] { groupoption(group_lines(), show_ecliptic); },
           [](Tcommandenable& q) { checkif(q, show_ecliptic); }, snap),
    hidden(C::eclipticgrid, shift | Qt::Key_E, [] { groupoption(group_lines(), show_ecliptic_grid); },
           [](Tcommandenable& q) { checkif(q, show_ecliptic_grid); }, snap),
    hidden(C::galacticequator, 0, [] { groupoption(group_lines(), show_galactic_equator); },
           [](Tcommandenable& q) { checkif(q, show_galactic_equator); }, snap),
    hidden(C::galacticgrid, 0, [] { groupoption(group_lines(), show_galactic_grid); },
           [](Tcommandenable& q) { checkif(q, show_galactic_grid); }, snap),
    hidden(C::showcentrecross, 0, [] { groupoption(group_lines(), show_centre_cross); },
           [](Tcommandenable& q) { checkif(q, show_centre_cross); }, snap),
    hidden(C::compass, 0, [] { groupbit(group_lines(), sky_marks, 1); }, [](Tcommandenable& q) { checkif(q, sky_marks & 1); }),
    hidden(C::zenithmark, 0, [] { groupbit(group_lines(), sky_marks, 2); },
           [](Tcommandenable& q) { checkif(q, sky_marks & 2); }),
    hidden(C::scalebar, 0, [] { groupbit(group_lines(), screen_overlays, 1); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 1); }),
    hidden(C::polarscreengrid, 0, [] { groupbit(group_lines(), screen_overlays, 2); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 2); }),
    hidden(C::rectangularscreengrid, 0, [] { groupbit(group_lines(), screen_overlays, 4); },
           [](Tcommandenable& q) { checkif(q, screen_overlays & 4); }),
    hidden(C::planetlimb, 0, [] { groupbit(group_planets(), show_planet_limb, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_limb & 1); }, snap),
    hidden(C::planetgrid, 0, [] { groupbit(group_planets(), show_planet_grid, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_grid & 1); }, snap),
    hidden(C::planetterminator, 0, [] { groupbit(group_planets(), show_planet_terminator, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_terminator & 1); }, snap),
    hidden(C::planetnames, 0, [] { groupbit(group_planets(), show_planet_names, 1); },
           [](Tcommandenable& q) { checkif(q, show_planet_names & 1); }, snap),
    hidden(C::surfacenames, 0, [] { groupbit(group_planets(), show_surface_names, 1); },
           [](Tcommandenable& q) { checkif(q, show_surface_names & 1); }, snap),
    hidden(C::planetstostarlimit, 0, [] { groupbit(group_planets(), planets_to_star_mag, 1); },
           [](Tcommandenable& q) { checkif(q, planets_to_star_mag & 1); }, snap),
    hidden(C::innerorbits, 0, [] { groupbit(group_planets(), orbit_flags, 1); },
           [](Tcommandenable& q) { checkif(q, orbit_flags & 1); }, snap),
    hidden(C::outerorbits, 0, [] { groupbit(group_planets(), show_outer_orbits, 1); },
           [](Tcommandenable& q) { checkif(q, show_outer_orbits & 1); }, snap),
    hidden(C::satelliteorbits, 0, [] { groupbit(group_planets(), orbit_flags, 2); },
           [](Tcommandenable& q) { checkif(q, orbit_flags & 2); }, snap),
    hidden(C::earthshadow, 0, [] { groupbit(group_planets(), sky_marks, 4); },
           [](Tcommandenable& q) { checkif(q, sky_marks & 4); }, snap),
    hidden(C::enlargedmoon, 0, [] { groupbit(group_planets(), enlarged_bodies, 2); },
           [](Tcommandenable& q) { checkif(q, enlarged_bodies & 2); }, snap),
    hidden(C::enlargedplanets, 0, [] { groupbit(group_planets(), enlarged_bodies, 1); },
           [](Tcommandenable& q) { checkif(q, enlarged_bodies & 1); }, snap),
    hidden(C::zodiacallight, 0, [] { groupbit(group_planets(), show_zodiacal_light, 1); },
           [](Tcommandenable& q) { checkif(q, show_zodiacal_light & 1); }, snap),
    hidden(C::cometpictures, 0, [] { groupbit(group_comets(), minor_body_flags, 1); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 1); }, snap),
    hidden(C::cometsymbols, 0, [] { groupbit(group_comets(), minor_body_flags, 2); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 2); }, snap),
    hidden(C::asteroidsymbols, 0, [] { groupbit(group_asteroids(), minor_body_flags, 4); },
           [](Tcommandenable& q) { checkif(q, minor_body_flags & 4); }, snap),

    // ---- Script, slide show and window mode ----
    // Every script command but the new, open and save ones needs a script with at least one action.
    // Running the script needs the script editor closed as well.
    item(C::newscript, M::script, "Crea &nuovo script...", 0, [] { newscriptcommand(skyview); }),
    item(C::openscript, M::script, "&Apri script...", 0, [] { openscriptcommand(skyview); }),
    item(C::savescript, M::script, "&Salva script...", 0, [] { savescriptcommand(skyview); }, hasscript),
    item(C::editscript, M::script, "&Modifica script...", 0, [] { editscript(skyview); }, hasscript),
    item(C::runscript, M::script, "&Esegui script...", 0, runscriptcommand,
         [](Tcommandenable& q) {
           canrunscript(q);
           q.settext(uistring(scriptstate.running ? ui::stopscript : ui::runscript));
           checkif(q, scriptstate.running);
         }),
    item(C::runfromslidemenu, M::script, "Esegui dalla &diapositiva...", 0, [] { runfromslide(false); },
         fromsliderule),
    hidden(C::script, 0, scriptbuttoncommand, canrunscript),
    hidden(C::runfromslide, 0, [] { runfromslide(true); }, fromsliderule),
    hidden(C::keypageup, Qt::Key_PageUp, scriptpageup),
    hidden(C::keypagedown, Qt::Key_PageDown, scriptpagedown),
    // The keys of the placements (a frame turns by a degree with Ctrl; Esc ends a placement, a lock or track
    // choice, an editor, a slide show): menucommand offers them to the placements first.
    hidden(C::keyctrlpageup, ctrl | Qt::Key_PageUp, [] {}),
    hidden(C::keyctrlpagedown, ctrl | Qt::Key_PageDown, [] {}),
    hidden(C::keyescape, Qt::Key_Escape, escapekey, nullptr, notail),
    hidden(C::scriptnext, 0, scriptescape),
    hidden(C::fullscreen, Qt::Key_F11,
           [] {
             const int mode = windowmodestate.windowmode - 1;
             setfullscreen(mode < 0 ? 2 : mode);
           }),
    hidden(C::hidepointer, ctrl | Qt::Key_F11,
           [] {
             if (windowmodestate.windowmode != 0) setcursorhidden(!windowmodestate.cursorhidden);
           }),

    // ---- Developer menu ----
    // "planets.txt" goes to the per-user data folder; a file that cannot be written is said.
    item(C::planetpositionsfile, M::debug, "Crea file posizioni pianeti", 0,
         [] {
           const std::string folder = platform::userdatafolder();
           platform::makefolders(folder);
           const Tstatus status = writeplanetstable(folder + "planets.txt");
           if (untoldsavefailure(status.code)) windowservices.notice(skyview, status.message, uistring(ui::redspot_errorcaption));
           skyview->update();
         }),
    item(C::heapcheck, M::debug, "Controlla integrità &heap...", 0,
         [] {
           if (!startdebug) return;
           char text[40];
           std::snprintf(text, sizeof text, "heapcheck()=%d", checkheap());
           windowservices.notice(skyview, text, "Controllo integrit\xE0 heap");
         }),
    item(C::sectorgrid, M::debug, "Visualizza limiti &settori...", 0,
         [] { painterstate.show_sector_grid = 1 - painterstate.show_sector_grid; },
         [](Tcommandenable& q) { checkif(q, painterstate.show_sector_grid); }, snap),
    item(C::memoryuse, M::debug, "Controlla &utilizzo memoria...", 0,
         [] {
           if (!startdebug) return;
           const Tchartmemory m = chartmemory();
           char text[320];
           std::snprintf(text, sizeof text,
                         "settori in memoria: %d\nimmagini in memoria: %d\nMemoria stelle: %lld\nMemoria oggetti: "
                         "%lld\nMemoria sfondo: %llu\nMemoria texture: %llu",
                         m.sectors, m.pictures, static_cast<long long>(m.starbytes),
                         static_cast<long long>(m.deepskybytes), static_cast<unsigned long long>(m.picturebytes),
                         static_cast<unsigned long long>(m.texturebytes));
           windowservices.notice(skyview, text, "Utilizzo memoria");
         }),
    // The switch between the two polygon fillers: bilinear texel filtering or the nearest texel.
    item(C::mmx, M::debug, "Istruzioni MMX", 0,
         [] {
           if (startdebug) rasterpolystate.bilinear = !rasterpolystate.bilinear;
         },
         [](Tcommandenable& q) { checkif(q, rasterpolystate.bilinear); }),
    // The direct way of showing frames, from the frame buffer's own memory; once switched off it stays off for
    // the run and frames are shown from a copy.
    item(C::directdraw, M::debug, "Usa DirectDraw", 0,
         [] {
           skyviewstate.directdraw = false;
           skyviewstate.displayinvalid = true;
         },
         [](Tcommandenable& q) { checkif(q, skyviewstate.directdraw); }),
    item(C::profiling, M::debug, "Mostra tempi di esecuzione", 0,
         [] {
           if (startdebug) painterstate.show_profiling = !painterstate.show_profiling;
         },
         [](Tcommandenable& q) { checkif(q, painterstate.show_profiling); }),
    item(C::scriptactionlist, M::debug, "Mostra lista azioni script", 0,
         [] {
           if (startdebug) showscriptactions();  // the developer's list of the script's actions
         }),
    item(C::updatetimedata, M::debug, "Update time data", 0, [] {}),
    item(C::clusterstarlists, M::debug, "Use new globular Vistane", 0,
         [] { backgroundstate.useclusterstarlists = !backgroundstate.useclusterstarlists; },
         [](Tcommandenable& q) { checkif(q, backgroundstate.useclusterstarlists); }),
    item(C::compositefield, M::debug, "Crea campo composito", 0, [] { makecompositefield(); }, nullptr, snap),
    item(C::editpictures, M::debug, "Edit &Vistane", 0, startpictureeditor),
    item(C::editoutlines, M::debug, "Edit &Outlines", 0, startoutlineeditor),
    hidden(C::noaction, 0, [] {}),

    // ---- Help ----
    item(C::helpcontents, M::help, "&Guida in linea", 0, [] { showhelpcontents(mainframe); }, nullptr, frame),
    item(C::helpindex, M::help, "&Indice", 0, [] { showhelpindex(mainframe); }, nullptr, frame),
    separator(M::help),
    item(C::about, M::help, "&Riguardo Quilmar...", 0, [] { runaboutdialog(mainframe, buildversiontext()); }, nullptr,
         frame),
};

// The actions made from the rows: the first action of an id (its menu item, its key or its toolbar button), and
// every action, for the refresh.
struct Tactions {
  std::map<Tcommand, QPointer<QAction>> first;
  std::vector<std::pair<Tcommand, QPointer<QAction>>> all;
};
Tactions& actions() {
  static Tactions a;
  return a;
}

// The menu bar's keys (Alt and a title's letter) of the menus last built.
std::vector<int>& titlekeys() {
  static std::vector<int> keys;
  return keys;
}

// The row of a key combination among the rows that run, or none.
Tcommand rowofkey(int key) {
  for (const Tcommandrow& r : rows)
    if (r.run && r.key == key && r.id != Tcommand::none) return r.id;
  return Tcommand::none;
}

void runrow(Tcommand id, const Tcommandrow* row);

// A new action of an id, its state as the row's rule gives it; it runs the command when triggered.
QAction* makeaction(const Tcommandrow& row, const QString& text, QObject* parent) {
  auto* action = new QAction(text, parent);
  const Tcommand id = row.id;
  action->setData(commandid(id));  // F1 on a menu item opens the command's help topic
  QObject::connect(action, &QAction::triggered, action, [row = &row] { runrow(row->id, row); });
  Tactions& a = actions();
  a.first.try_emplace(id, action);
  a.all.emplace_back(id, action);
  return action;
}

// The action of an id for a toolbar button or a status-bar field: the first one made, or a new one.
QAction* actionfor(Tcommand id, QObject* parent) {
  if (QAction* action = commandaction(id)) return action;
  const Tcommandrow* row = commandrow(id);
  return row ? makeaction(*row, QString(), parent) : nullptr;
}

void tail() {
  view_dirty = 1;
  invalidateview();
}

// The sky view's dispatcher (the rows not of the frame).
void dispatch(Tcommand id, const Tcommandrow* row) {
  // Presentation mode: no command has any effect; Esc ends the program without the exit question.
  if (scriptbarshown()) {
    if (id == Tcommand::keyescape && mainframe) {
      ask_on_exit = 0;
      mainframe->close();
    }
    return;
  }
  // The developer editors of the chart see every command first (Escape leaves them).
  if (painterstate.outline_editor_mode && outlineeditorcommand(id) == Tcommand::none) {
    invalidateview();
    return;
  }
  if (painterstate.image_registration_mode) {
    // The picture editor deletes its current picture (Shift+R) once the window has asked; Cancel ends the command.
    if (id == Tcommand::keyshiftr && backgroundset &&
        ask(uistring(ui::backgrounddeleteconfirm), uistring(ui::warningcaption), Tbuttons::okcancel) != Tanswer::ok)
      return;
    if (backgroundimagecommand(id) == Tcommand::none) {
      invalidateview();
      return;
    }
  }
  // A field-of-view frame and then a text label being placed see every command first (Enter, which is the quick
  // pointing's key, keeps them).
  if (annotationplacing()) {
    int command = id == Tcommand::quickpointing ? commandid(Tcommand::keyenter) : commandid(id);
    if (fieldsofview.placing >= 0) command = fieldplacekey(command);
    if (command != 0 && textlabels.placing >= 0) command = textlabelplacekey(command);
    if (command == 0) {
      tail();
      return;
    }
  }
  // Enter and Esc place a video form or a callout of the script editor first.
  if ((id == Tcommand::keyenter || id == Tcommand::keyescape) &&
      (diaplacementkey(commandid(id)) == 0 || calloutplacekey(commandid(id)) == 0)) {
    invalidateview();
    return;
  }
  if (row) {
    if (row->flags & snapshotfirst) undosnapshot();
    row->run();
    if (row->flags & notail) return;
  }
  if (id == Tcommand::animation || id == Tcommand::script) refreshtoolbarfaces();
  tail();
}

// The command being run, innermost first (a command may run another while its window is open).
Tcommand& running() {
  static Tcommand id = Tcommand::none;
  return id;
}

// Runs a row (or an id without one) and brings every action up to date.
void runrow(Tcommand id, const Tcommandrow* row) {
  struct Trunning {
    Tcommand outer;
    explicit Trunning(Tcommand id) : outer(std::exchange(running(), id)) {}
    ~Trunning() { running() = outer; }
    Trunning(const Trunning&) = delete;
    Trunning& operator=(const Trunning&) = delete;
  } runningnow(id);
  if (row && (row->flags & framecommand))
    row->run();
  else
    dispatch(id, row);
  refreshcommandactions();
  if (mainframe) mainframe->closeafterwork();
}

}  // namespace

Twindowmodestate windowmodestate;

void setcursorhidden(bool hide) {
  if (hide == windowmodestate.cursorhidden) return;
  windowmodestate.cursorhidden = hide;
  if (hide)
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

void setfullscreen(int mode) {
  Twindowmodestate& w = windowmodestate;
  if (mode == w.windowmode || mode < 0 || mode > 2) return;
  w.windowmode = mode;
  if (!mainframe) return;
  if (mode == 0) {
    mainframe->menuBar()->show();
    mainframe->showMaximized();
    if (w.barssaved) {
      mainframe->showstatusbars(w.statusbars);
      mainframe->showtoolbar(w.toolbar);
      w.barssaved = false;
    }
    setcursorhidden(false);
  } else {
    mainframe->menuBar()->hide();
    if (mode == 1) {
      if (!w.barssaved) {
        w.statusbars = statusbarsshown;
        w.toolbar = toolbarshown;
        w.barssaved = true;
      }
      mainframe->showstatusbars(false);
      mainframe->showtoolbar(false);
    }
    mainframe->showFullScreen();
  }
  invalidateview();
}

std::span<const Tcommandrow> commandtable() { return rows; }

const Tcommandrow* commandrow(Tcommand id) {
  static const std::map<Tcommand, const Tcommandrow*> index = [] {
    std::map<Tcommand, const Tcommandrow*> m;
    for (const Tcommandrow& r : rows)
      if (r.id != Tcommand::none) m.emplace(r.id, &r);
    return m;
  }();
  const auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

void menucommand(Tcommand id) { runrow(id, commandrow(id)); }

Tcommand runningcommand() { return running(); }

Tcommandenable querycommand(Tcommand id) {
  Tcommandenable q;
  q.id = commandid(id);
  if (const Tcommandrow* row = commandrow(id); row && row->rule) row->rule(q);
  return q;
}

void installdispatcher() {}

QAction* commandaction(Tcommand id) {
  const auto& first = actions().first;
  const auto it = first.find(id);
  return it == first.end() ? nullptr : it->second.data();
}

void refreshcommandactions() {
  // The chart's state is being made on the loading thread: the actions get theirs once it is there.
  if (chartloading()) return;
  auto& all = actions().all;
  std::erase_if(all, [](const auto& entry) { return entry.second.isNull(); });
  for (const auto& [id, action] : all) {
    const Tcommandenable q = querycommand(id);
    action->setEnabled(q.enabled);
    // A command with a check state is a checkable action.
    if (q.check >= 0) {
      action->setCheckable(true);
      action->setChecked(q.check == 1);
    }
    if (q.textset) action->setText(fromcp1252(q.text));
  }
}

void buildcommandmenus(QMainWindow* frame) {
  actions() = Tactions{};
  QMenuBar* bar = frame->menuBar();
  std::map<Tmenu, QMenu*> menus;
  const std::pair<Tmenu, const char*> order[] = {
      {Tmenu::file, "&File"},          {Tmenu::debug, "&Debug"},      {Tmenu::time, "&Tempo"},
      {Tmenu::location, "&Località"},  {Tmenu::view, "&Vista"},       {Tmenu::annotations, "A&nnotazioni"},
      {Tmenu::settings, "&Impostazioni"}, {Tmenu::script, "&Script"}, {Tmenu::help, "&?"}};
  titlekeys().clear();
  for (const auto& [menu, title] : order) {
    if (menu == Tmenu::debug && !startdebug) continue;
    menus[menu] = bar->addMenu(QString::fromUtf8(title));
    const QKeySequence letter = QKeySequence::mnemonic(QString::fromUtf8(title));
    if (!letter.isEmpty()) titlekeys().push_back(letter[0].toCombined());
  }
  // The settings menu's submenu, at its first item.
  const auto menuof = [&menus](Tmenu menu) -> QMenu* {
    if (menu == Tmenu::settingsview && !menus.count(menu))
      menus[menu] = menus[Tmenu::settings]->addMenu(QStringLiteral("&Visualizza..."));
    const auto it = menus.find(menu);
    return it == menus.end() ? nullptr : it->second;
  };
  for (const Tcommandrow& r : rows) {
    QMenu* menu = r.menu == Tmenu::none ? nullptr : menuof(r.menu);
    if (!r.run) {
      if (menu) menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (menu) {
      action = makeaction(r, QString::fromUtf8(r.text), menu);
      menu->addAction(action);
    } else if (r.key != 0 && r.menu == Tmenu::none) {
      action = makeaction(r, QString(), frame);
      frame->addAction(action);
    } else {
      continue;
    }
    // The keypad's keys are matched by keycommand: Qt's shortcut map on X11 never sees the keypad modifier.
    if (r.key != 0 && !(r.key & Qt::KeypadModifier)) {
      action->setShortcut(QKeySequence(r.key));
      action->setShortcutContext(Qt::WindowShortcut);
    }
  }
  for (const auto& [menu, m] : menus) QObject::connect(m, &QMenu::aboutToShow, m, [] { refreshcommandactions(); });
  refreshcommandactions();
}

void connecttoolbar(TDockableGadgetWindow2* toolbar) {
  for (const Ttoolbarbutton& b : toolbarbuttons) {
    TButtonGadget2* button = toolbar->button(b.command);
    if (!button) continue;
    button->setaction(actionfor(tocommand(b.command), toolbar));
    // The popup's items: actions of their own, with the popup's texts, and the state of their commands.
    QList<QAction*> items;
    for (const Tbuttonmenuitem& i : buttonmenuitems(b.command))
      if (const Tcommandrow* row = commandrow(tocommand(i.command)))
        items.append(makeaction(*row, uitext(i.text), toolbar));
    button->setmenuactions(items);
  }
  QObject::connect(toolbar->buttonmenu(), &QMenu::aboutToShow, toolbar, [] { refreshcommandactions(); });
  refreshcommandactions();
}

void connectstatusbars(TStatusBars* bars) {
  for (int f = 0; f < statusfieldcount; ++f) {
    TTextGadget2* field = bars->field(static_cast<Tstatusfield>(f));
    if (field && field->command() != 0) field->setaction(actionfor(tocommand(field->command()), field));
  }
}

Tcommand keycommand(const QKeyEvent& event) {
  if (!(event.modifiers() & Qt::KeypadModifier)) return Tcommand::none;
  const int key = event.keyCombination().toCombined();
  if (const Tcommand id = rowofkey(key); id != Tcommand::none) return id;
  // The keypad's own Enter, and its caret keys with NumLock off: the main keyboard's rows.
  const int modifiers = static_cast<int>(event.modifiers() & ~Qt::KeypadModifier);
  switch (event.key()) {
    case Qt::Key_Enter:
      return rowofkey(modifiers | Qt::Key_Return);
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return rowofkey(modifiers | event.key());
    default:
      return Tcommand::none;
  }
}

std::vector<int> menubarkeys() { return titlekeys(); }

Tcommand menubarkeycommand(const QKeyEvent& event) {
  const int key = event.keyCombination().toCombined();
  const std::vector<int>& keys = titlekeys();
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) return Tcommand::none;
  return rowofkey(key);
}
