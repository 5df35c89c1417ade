// The command table, the dispatcher and the enabler (see shell/dispatcher.h).
#include "shell/dispatcher.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstdio>
#include <filesystem>
#include <map>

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
#include "widgets/commands.h"
#include "widgets/help.h"
#include "widgets/progress.h"
#include "widgets/toolbar.h"
#include "widgets/uitext.h"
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

// UI texts (index = id - 40000).

// Reasons for the greyed commands.
// 2061 guards three settings no window shows, on a dialog template that does not exist; nothing sends it.
constexpr const char* why_unusedsettings = "impostazioni senza finestra, nessun comando le apre";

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
    TProgressWithAbort progress(skyview, 4050, fromcp1252(uistring(ui::loadtletitle)),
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
  if (savesituation(choice.path) != 0) {
    shownotice(uistring(ui::writeerror));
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
  if (writesituation(choice.path, true, sitblock_fields) != 0) shownotice(uistring(ui::writeerror));
}

// ---- Pointing --------------------------------------------------------------------------------------------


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
    locked_object = Object{};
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
  if (findobjectbyname(text, found) && centreonfound(found)) {
    view_dirty = 1;
    invalidateview();
    return;
  }
  undodrop();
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
    locked_object = Object{};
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

// ---- Enabler helpers ----------------------------------------------------------------------------------------

std::function<void(Tcommandenable&)> check(const std::int32_t& x) {
  return [&x](Tcommandenable& q) { q.setcheck(x != 0 ? 1 : 0); };
}
std::function<void(Tcommandenable&)> checkint(const int& x) {
  return [&x](Tcommandenable& q) { q.setcheck(x != 0 ? 1 : 0); };
}
std::function<void(Tcommandenable&)> checkbit(const std::int32_t& x, int bit) {
  return [&x, bit](Tcommandenable& q) { q.setcheck((x & bit) ? 1 : 0); };
}
std::function<void(Tcommandenable&)> checkequal(const int& x, int value) {
  return [&x, value](Tcommandenable& q) { q.setcheck(x == value ? 1 : 0); };
}
bool onsurface() { return !observer_at_centre && !observer_absolute; }

std::string speedtext(Tuitext text, const char* step) {
  char out[300];
  const char* unit = uistring(anim_mode ? ui::persecond : ui::perstep);
  std::snprintf(out, sizeof out, uistring(text), step, unit);
  return out;
}

constexpr int shift = Qt::SHIFT;
constexpr int ctrl = Qt::CTRL;
constexpr int alt = Qt::ALT;
constexpr int keypad = Qt::KeypadModifier;

// A row whose action is a chart command (possibly under another id).
Tcommandrow chart(Tcommand id, Tmenu menu, const char* text, int key, Tcommand chartid = Tcommand::none) {
  Tcommandrow r;
  r.id = id, r.menu = menu, r.text = text, r.key = key;
  if (chartid != Tcommand::none) r.action = [chartid] { skyviewcommand(chartid); };
  return r;
}
Tcommandrow missing(Tcommand id, Tmenu menu, const char* text, int key, const char* why) {
  Tcommandrow r;
  r.id = id, r.menu = menu, r.text = text, r.key = key;
  r.unavailable = why;
  r.notail = true;
  return r;
}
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

Tcommandrow toggler(Tcommand id, Tmenu menu, const char* text, int key, bool snap, std::function<void()> action,
                    std::function<void(Tcommandenable&)> enable) {
  Tcommandrow r;
  r.id = id, r.menu = menu, r.text = text, r.key = key, r.snapshot = snap;
  r.action = std::move(action);
  r.enable = std::move(enable);
  return r;
}

std::vector<Tcommandrow> maketable() {
  using M = Tmenu;
  std::vector<Tcommandrow> t;
  auto add = [&t](Tcommandrow r) { t.push_back(std::move(r)); };

  // ---- File ----
  add(toggler(Tcommand::loadsituation, M::file, "&Carica situazione...", Qt::Key_F9, true, opensituation, {}));
  add(toggler(Tcommand::savesituation, M::file, "&Salva situazione...", shift | Qt::Key_F9, false, savesituationas,
              {}));
  add(toggler(Tcommand::savedefaultsituation, M::file, "Salva come defa&ult", 0, false, [] {
        if (yes(ui::overwritedefault, ui::defaultcaption) && savesituation(userdefaultsituation()) != 0)
          shownotice(uistring(ui::writeerror));
      }, {}));
  add(chart(Tcommand::loaddefaultsituation, M::file, "Carica situazione di &default", Qt::Key_F12));
  add(toggler(Tcommand::systemtimeatstartup, M::file, "Usa &ora di sistema all'avvio", 0, false, [] {
        std::uint8_t& on = preferences.startupsystemtime;
        if (on ? yes(ui::storedtime, ui::defaultcaption) : yes(ui::systemtime, ui::defaultcaption)) on = !on;
      }, [](Tcommandenable& q) { q.setcheck(preferences.startupsystemtime ? 1 : 0); }));
  add(toggler(Tcommand::printersetup, M::file, "&Imposta stampante...", 0, false, [] { printersetup(skyview); }, {}));
  // The picture and the film of the chart (their menu items sit with the frame's print items).
  add(toggler(Tcommand::filmexport, M::none, "", 0, false, [] { exportfilm(skyview); },
              [](Tcommandenable& q) { q.enable(filmexportavailable() && !scripteditoropen()); }));
  add(toggler(Tcommand::imageexport, M::none, "", 0, false, [] { exportimage(skyview); },
              [](Tcommandenable& q) { q.enable(imageexportavailable()); }));
  add(toggler(Tcommand::simplifieddialogs, M::file, "&Finestre di dialogo semplificate", 0, false,
              [] { toggle(simplified_dialogs); },
              check(simplified_dialogs)));
  // The search of the data discs (the mount points of removable media) for files the data folder lacks: asked,
  // then switched; ticked while on, greyed when the data are fully installed.
  add(toggler(Tcommand::searchcd, M::file, "Ce&rca dati sul CD", 0, false, [] {
        if (cdsearch) {
          if (yes(ui::installedonlyquestion, ui::defaultcaption)) cdsearch = 0;
        } else if (yes(ui::searchcdquestion, ui::defaultcaption)) {
          addnewcdfolders();  // a disc mounted since the start counts too
          cdsearch = 1;
        }
      }, [](Tcommandenable& q) {
        q.enable(!preferences.fullinstall);
        q.setcheck(cdsearch ? 1 : 0);
      }));
  add(toggler(Tcommand::advancedconfiguration, M::file, "Configurazione a&vanzata...", 0, false, advancedconfiguration, {}));
  add(toggler(Tcommand::loadfields, M::file, "Car&ica campi di vista", 0, false, loadfieldscommand, {}));
  add(toggler(Tcommand::savefields, M::file, "&Salva campi di vista", 0, false, savefieldscommand,
              [](Tcommandenable& q) { q.enable(!fieldsofview.frames.empty()); }));
  add(toggler(Tcommand::saveconfiguration, M::none, "", 0, false, [] { saveconfigurationcommand(); }, {}));
  // Quick situations and undo.
  for (int n = 0; n < 10; ++n) {
    add(toggler(nextcommand(Tcommand::loadquicksituation0, n), M::none, "", Qt::Key_0 + n, true,
                [n] { loadquicksituation(n); }, {}));
    add(toggler(nextcommand(Tcommand::savequicksituation0, n), M::none, "", ctrl | (Qt::Key_0 + n), false,
                [n] { savequicksituation(n); }, {}));
  }
  add(toggler(Tcommand::undo, M::none, "", Qt::Key_Backspace, false, undostep,
              [](Tcommandenable& q) { q.enable(canundo()); }));
  add(toggler(Tcommand::redo, M::none, "", shift | Qt::Key_Backspace, false, redostep,
              [](Tcommandenable& q) { q.enable(canredo()); }));

  // ---- Time ----
  add(toggler(Tcommand::settime, M::time, "&Varia data e ora...", Qt::Key_D, false, [] { dialogwithsnapshot(runtimedialog); }, {}));
  auto risingrule = [](Tcommandenable& q) { q.enable(onsurface()); };
  add(toggler(Tcommand::jumptorising, M::time, "&Sorgere", 0, false, [] { skyviewcommand(Tcommand::jumptorising); }, risingrule));
  add(toggler(Tcommand::jumptotransit, M::time, "&Culminare", 0, false, [] { skyviewcommand(Tcommand::jumptotransit); }, risingrule));
  add(toggler(Tcommand::jumptosetting, M::time, "&Tramontare", 0, false, [] { skyviewcommand(Tcommand::jumptosetting); }, risingrule));
  add(toggler(Tcommand::animationsettings, M::time, "&Imposta animazione...", shift | Qt::Key_A, false,
              [] { dialogwithsnapshot(runanimationdialog); }, {}));
  add(toggler(Tcommand::animation, M::time, "&Avvia/ferma animazione", Qt::Key_A, false, [] { skyviewcommand(Tcommand::animation); },
              [](Tcommandenable& q) {
                if (anim_use_clock)
                  q.settext(uistring(animating ? ui::stopanimation : ui::startanimation));
                else
                  q.settext(speedtext(animating ? ui::stopanimationat : ui::startanimationat, anim_step_text.c_str()));
              }));
  add(toggler(Tcommand::animationfaster, M::none, "", ctrl | keypad | Qt::Key_Plus, false,
              [] { skyviewcommand(Tcommand::animationfaster); },
              [](Tcommandenable& q) {
                const char* t = anim_step_text.c_str();
                q.settext(speedtext(ui::animationfaster,
                                    anim_step >= 0 ? timespanstepup(t, true) : timespanstepdown(t, true)));
                q.enable(!anim_use_clock);
              }));
  add(toggler(Tcommand::animationslower, M::none, "", ctrl | keypad | Qt::Key_Minus, false,
              [] { skyviewcommand(Tcommand::animationslower); },
              [](Tcommandenable& q) {
                const char* t = anim_step_text.c_str();
                q.settext(speedtext(ui::animationslower,
                                    anim_step >= 0 ? timespanstepdown(t, true) : timespanstepup(t, true)));
                q.enable(!anim_use_clock);
              }));
  add(chart(Tcommand::animationreverse, M::none, "", ctrl | Qt::Key_I));
  add(toggler(Tcommand::stepforward, M::none, "", 0, false, [] { skyviewcommand(Tcommand::keyt); },
              [](Tcommandenable& q) {
        char text[300];
        std::snprintf(text, sizeof text, uistring(ui::forwardby), anim_step_text.c_str());
        q.settext(text);
      }));
  add(toggler(Tcommand::stepback, M::none, "", 0, false, [] { skyviewcommand(Tcommand::keyshiftt); },
              [](Tcommandenable& q) {
        char text[300];
        std::snprintf(text, sizeof text, uistring(ui::backby), anim_step_text.c_str());
        q.settext(text);
      }));
  add(chart(Tcommand::timestep, M::none, "", 0, Tcommand::keyt));
  add(toggler(Tcommand::animationstepforward, M::none, "", alt | Qt::Key_T, true,
              [] { currentjd += anim_step / 86400.0; }, {}));
  add(toggler(Tcommand::animationstepback, M::none, "", alt | shift | Qt::Key_T, true,
              [] { currentjd -= anim_step / 86400.0; }, {}));
  for (auto [id, key] : {std::pair{Tcommand::keyt, Qt::Key_T + 0}, {Tcommand::keyshiftt, shift | Qt::Key_T},
                         {Tcommand::keyctrlt, ctrl | Qt::Key_T}, {Tcommand::keyctrlshiftt, ctrl | shift | Qt::Key_T},
                         {Tcommand::keypadplus, keypad | Qt::Key_Plus}, {Tcommand::keypadminus, keypad | Qt::Key_Minus},
                         {Tcommand::keypadmultiply, keypad | Qt::Key_Asterisk},
                         {Tcommand::keypaddivide, keypad | Qt::Key_Slash}})
    add(chart(id, M::none, "", key));

  // ---- Location and horizon ----
  add(toggler(Tcommand::sites, M::location, "Database &località...", 0, false, [] { dialogwithsnapshot(runlocationdialog); }, {}));
  add(toggler(Tcommand::showhorizon, M::location, "Visualizza &orizzonte locale", Qt::Key_H, true, [] {
        toggle(show_horizon);
        if (!show_horizon && !(horizon_options & horizon_panorama) && atmospheric_effects == 1 &&
            yes(ui::removeatmosphere, ui::removeatmospherecaption))
          atmospheric_effects = 0;
        zenithquestion();
      }, [](Tcommandenable& q) {
        q.enable(!observer_absolute);
        q.setcheck(show_horizon ? 1 : 0);
      }));
  auto horizonrule = [](int bit) {
    return [bit](Tcommandenable& q) {
      q.setcheck((horizon_options & bit) ? 1 : 0);
      q.enable(show_horizon != 0 || (horizon_options & horizon_panorama) != 0);
    };
  };
  add(toggler(Tcommand::horizongraduation, M::location, "Visualizza &graduazione orizzonte", 0, false,
              [] { horizonoption(horizon_graduation); }, horizonrule(horizon_graduation)));
  add(toggler(Tcommand::cardinalpoints, M::location, "Visualizza &punti cardinali", 0, false,
              [] { horizonoption(horizon_cardinalpoints); }, horizonrule(horizon_cardinalpoints)));
  // The panorama: the picture read again when it is turned on, then the offer to keep the zenith up (whether
  // or not the horizon line is shown).
  add(toggler(Tcommand::panorama, M::location, "Visualizza p&aesaggio", 0, false, [] {
        togglebit(horizon_options, horizon_panorama);
        if (!(horizon_options & horizon_panorama)) return;
        reloadhorizonpanorama();
        if (orientation_mode != 1 && yes(ui::zenithup, ui::zenithupcaption) && !confirmtrackreset(skyview))
          orientation_mode = 1;
      }, [](Tcommandenable& q) {
        q.enable(!observer_absolute);
        q.setcheck((horizon_options & horizon_panorama) ? 1 : 0);
      }));
  add(toggler(Tcommand::quicklocation, M::location, "&Finestra posizionamento...", 0, false, [] { openquicklocation(skyview); }, {}));
  add(toggler(Tcommand::atmosphericeffects, M::location, "&Effetti atmosferici", 0, true, [] {
        atmospheric_effects = 1 - atmospheric_effects;
        if (atmospheric_effects == 1 && !show_horizon && !(horizon_options & horizon_panorama) &&
            yes(ui::showhorizonquestion, ui::showhorizoncaption)) {
          show_horizon = 1;
          zenithquestion();
        }
      }, [](Tcommandenable& q) {
        q.enable(!observer_in_space);
        q.setcheck(atmospheric_effects != 0 ? 1 : 0);
      }));
  add(toggler(Tcommand::refraction, M::location, "&Rifrazione...", 0, false, [] { dialogwithsnapshot(runrefractiondialog); }, {}));
  add(toggler(Tcommand::horizoneditor, M::settings, "Ori&zzonte...", 0, true, horizoneditorcommand, {}));

  // ---- View ----
  add(toggler(Tcommand::zoomsettings, M::view, "&Ingrandimento...", 0, false, [] { dialogwithsnapshot(runzoomdialog); }, {}));
  // The projection dialog has no item of its own in the program's menus: it sits under the magnification.
  add(toggler(Tcommand::projection, M::view, "Pr&oiezione...", 0, false, [] { dialogwithsnapshot(runprojectiondialog); }, {}));
  add(toggler(Tcommand::pointequatorial, M::view, "Punta coordinate &equatoriali...", 0, false, [] { pointtocoordinates(false); }, {}));
  add(toggler(Tcommand::pointaltazimuth, M::view, "Punta coordinate &altazimutali...", 0, false, [] { pointtocoordinates(true); }, {}));
  add(toggler(Tcommand::findobject, M::view, "&Punta oggetto...", Qt::Key_P, false, findobjectcommand, {}));
  add(toggler(Tcommand::quickpointing, M::view, "Puntamento &rapido...", Qt::Key_Return, false, quickpointing, {}));
  add(toggler(Tcommand::lockobject, M::view, "&Blocca oggetto al centro...", shift | Qt::Key_L, false, lockcommand,
              [](Tcommandenable& q) { q.setcheck(pointing_mode == 3 ? 1 : 0); }));
  t.back().notail = true;
  // The searches find their objects themselves: no snapshot, no common tail.
  add(toggler(Tcommand::searchnone, M::none, "", 0, false, [] {}, {}));
  t.back().notail = true;
  for (auto [id, text] : {std::pair{Tcommand::searchsao, "Cerca stella &SAO..."},
                          {Tcommand::searchppm, "Cerca stella PP&M..."},
                          {Tcommand::searchstarname, "Cerca stella per n&ome..."},
                          {Tcommand::searchasteroid, "Cerca a&steroide..."}}) {
    add(toggler(id, M::view, text, 0, false, [id = id] {
          if (id == Tcommand::searchstarname)
            searchnamecommand();
          else if (id == Tcommand::searchasteroid)
            searchasteroidcommand();
          else
            searchnumbercommand(id);
        }, {}));
    t.back().notail = true;
  }
  add(chart(Tcommand::nightvision, M::view, "Visione &notturna", 0, Tcommand::keyv));
  t.back().enable = checkint(nightmode);
  add(toggler(Tcommand::zoomin, M::none, "", 0, false, [] { skyviewcommand(Tcommand::keyz); },
              [](Tcommandenable& q) { q.enable(zoomstep < zoommaxstep); }));
  add(toggler(Tcommand::zoomout, M::none, "", 0, false, [] { skyviewcommand(Tcommand::keyshiftz); },
              [](Tcommandenable& q) { q.enable(zoomstep > 0); }));
  for (auto [id, key] : {std::pair{Tcommand::keyz, Qt::Key_Z + 0}, {Tcommand::keyshiftz, shift | Qt::Key_Z},
                         {Tcommand::keyctrlz, ctrl | Qt::Key_Z}, {Tcommand::keyctrlshiftz, ctrl | shift | Qt::Key_Z},
                         {Tcommand::keys, Qt::Key_S + 0}, {Tcommand::keyshifts, shift | Qt::Key_S},
                         {Tcommand::keyctrls, ctrl | Qt::Key_S}, {Tcommand::keyctrlshifts, ctrl | shift | Qt::Key_S},
                         {Tcommand::keyo, Qt::Key_O + 0}, {Tcommand::keyshifto, shift | Qt::Key_O},
                         {Tcommand::keyctrlo, ctrl | Qt::Key_O}, {Tcommand::keyctrlshifto, ctrl | shift | Qt::Key_O},
                         {Tcommand::keyb, Qt::Key_B + 0}, {Tcommand::keyshiftb, shift | Qt::Key_B},
                         {Tcommand::keyx, Qt::Key_X + 0}, {Tcommand::keyshiftx, shift | Qt::Key_X},
                         {Tcommand::keyv, Qt::Key_V + 0}, {Tcommand::keyshiftv, shift | Qt::Key_V},
                         {Tcommand::keyshiftr, shift | Qt::Key_R}, {Tcommand::keyshiftm, shift | Qt::Key_M},
                         {Tcommand::keyn, Qt::Key_N + 0},
                         {Tcommand::keyc, Qt::Key_C + 0}, {Tcommand::keyshiftc, shift | Qt::Key_C},
                         {Tcommand::keym, Qt::Key_M + 0}, {Tcommand::keyup, Qt::Key_Up + 0},
                         {Tcommand::keydown, Qt::Key_Down + 0}, {Tcommand::keyleft, Qt::Key_Left + 0},
                         {Tcommand::keyright, Qt::Key_Right + 0}, {Tcommand::keyctrlup, ctrl | Qt::Key_Up},
                         {Tcommand::keyctrldown, ctrl | Qt::Key_Down}, {Tcommand::keyctrlleft, ctrl | Qt::Key_Left},
                         {Tcommand::keyctrlright, ctrl | Qt::Key_Right}, {Tcommand::keyinsert, Qt::Key_Insert + 0},
                         {Tcommand::keydelete, Qt::Key_Delete + 0}, {Tcommand::keyctrlinsert, ctrl | Qt::Key_Insert},
                         {Tcommand::keyctrldelete, ctrl | Qt::Key_Delete},
                         {Tcommand::reloadcorrections, ctrl | shift | Qt::Key_D}})
    add(chart(id, M::none, "", key));
  // Orientation.
  add(toggler(Tcommand::orientation, M::view, "Or&ientamento...", 0, false, [] { dialogwithsnapshot(runorientationdialog); }, {}));
  add(toggler(Tcommand::followhorizon, M::none, "", 0, false, [] {
        if (confirmtrackreset(skyview)) return;
        undosnapshot();
        orientation_mode = 1;
        if (!show_horizon && !(horizon_options & horizon_panorama) &&
            yes(ui::showhorizonquestion, ui::showhorizoncaption))
          show_horizon = 1;
      }, [](Tcommandenable& q) {
        q.enable(!observer_absolute);
        q.setcheck(orientation_mode == 1 ? 1 : 0);
      }));
  for (auto [id, mode] : {std::pair{Tcommand::followequator, 4}, {Tcommand::followecliptic, 3},
                          {Tcommand::freeorientation, 0}, {Tcommand::followicrs, 2}, {Tcommand::followgalactic, 5}})
    add(toggler(id, M::none, "", 0, false, [mode = mode] { framechange(mode); }, checkequal(orientation_mode, mode)));
  add(toggler(Tcommand::mirror, M::none, "", 0, false, [] { mirror_view ^= 1; },
              [](Tcommandenable& q) { q.setcheck((mirror_view & 1) ? 1 : 0); }));
  auto horizonlook = [](Tcommandenable& q) { q.enable(onsurface()); };
  for (Tcommand id : {Tcommand::lookatnorth, Tcommand::lookatwest, Tcommand::lookatsouth,
                      Tcommand::lookateast})
    add(toggler(id, M::none, "", 0, true, [id] { lookathorizon(id); }, horizonlook));

  // ---- Annotations ----
  add(toggler(Tcommand::addfield, M::annotations, "Aggiungi &campo oculare/fotocamera/CCD...", 0, false, fielddialogcommand, {}));
  add(toggler(Tcommand::addtext, M::annotations, "Aggiungi &testo...", 0, false, addtextcommand, {}));
  add(toggler(Tcommand::trackobject, M::annotations, "T&raccia oggetto...", 0, false, [] {
        if (pickmode == 2)
          closepickpopup();
        else if (pickmode == 0)
          openpickpopup(2, skyview);
      }, {}));
  t.back().notail = true;
  add(toggler(Tcommand::movefield, M::annotations, "&Muove campo di vista", 0, true, [] { movefieldcommand(skyview); },
              [](Tcommandenable& q) { q.enable(!fieldsofview.frames.empty() && fieldsofview.placing < 0); }));
  const auto annotationrule = [](Tcommandenable& q) { q.enable(hasannotations() && !annotationplacing()); };
  add(toggler(Tcommand::deleteannotation, M::annotations, "C&ancella annotazione", 0, true,
              [] { deleteannotationcommand(skyview); }, annotationrule));
  add(toggler(Tcommand::deleteallannotations, M::annotations, "Cance&lla tutte le annotazioni", 0, false, [] {
        if (!yes(ui::clearannotationsquestion, ui::warningcaption)) return;
        undosnapshot();
        clearannotations();
      }, annotationrule));
  add(toggler(Tcommand::deletemarks, M::annotations, "Ca&ncella tutti i contrassegni", 0, true, [] {
        if (yes(ui::deletemarks, ui::deletemarkscaption)) clearobjectmarks();
      }, [](Tcommandenable& q) { q.enable(hasobjectmarks()); }));

  // ---- Settings ----
  add(toggler(Tcommand::starsettings, M::settings, "&Stelle...", 0, false, [] { dialogwithsnapshot(runstardialog); }, {}));
  add(toggler(Tcommand::deepskysettings, M::settings, "&Deep-sky...", 0, false, [] { dialogwithsnapshot(rundeepskydialog); }, {}));
  add(toggler(Tcommand::planetsettings, M::settings, "&Pianeti...", 0, false, [] { dialogwithsnapshot(runplanetsdialog); }, {}));
  add(toggler(Tcommand::asteroidsettings, M::settings, "&Asteroidi...", 0, false, [] { dialogwithsnapshot(runasteroiddialog); }, {}));
  add(toggler(Tcommand::cometsettings, M::settings, "&Comete...", 0, false, [] { dialogwithsnapshot(runcometdialog); }, {}));
  add(toggler(Tcommand::showsatellites, M::settings, "&Visualizza satelliti", 0, false, [] {
        show_satellites ^= 1;
        recompute_requested = 1;
      }, [](Tcommandenable& q) { q.setcheck(show_satellites); }));
  add(toggler(Tcommand::loadtle, M::settings, "Carica elementi &TLE", 0, false, loadtlecommand, {}));
  add(toggler(Tcommand::colours, M::settings, "Co&lori...", 0, false, [] { runcolourdialog(skyview); }, {}));
  add(toggler(Tcommand::legend, M::settings, "&Legenda", 0, false, [] {
        if (legendshown())
          closelegenda();
        else
          openlegenda(skyview);
      }, [](Tcommandenable& q) { q.setcheck(legendshown() ? 1 : 0); }));
  add(toggler(Tcommand::referencelinesettings, M::settings, "Li&nee di riferimento...", 0, false,
              [] { dialogwithsnapshot(runreferencelinesdialog); }, {}));
  add(toggler(Tcommand::constellationsettings, M::settings, "Cos&tellazioni...", 0, false, [] { dialogwithsnapshot(runconstellationsdialog); },
              {}));
  add(toggler(Tcommand::lightpollution, M::settings, "In&quinamento luminoso...", 0, false,
              [] { dialogwithsnapshot(runlightpollutiondialog); }, {}));
  for (auto [id, text] : {std::pair{Tcommand::darknessgraph, "Grafico ore di &buio..."},
                          {Tcommand::lunarcalendar, "&Lunario del mese..."},
                          {Tcommand::altitudes, "&Altezze odierne..."}, {Tcommand::innerplanets, "&Pianeti interni..."},
                          {Tcommand::visibilitymap, "&Visibilità istantanea..."},
                          {Tcommand::supernovacharts, "&Cartine supernovae..."}})
    if (id == Tcommand::darknessgraph)
      add(toggler(id, M::settings, text, Qt::Key_G, false, [] { opendarknesswindow(skyview, almanacsettings()); }, {}));
    else if (id == Tcommand::lunarcalendar)
      add(toggler(id, M::settings, text, Qt::Key_L, false, [] { openlunario(skyview, almanacsettings()); }, {}));
    else if (id == Tcommand::altitudes)
      add(toggler(id, M::settings, text, 0, false, [] { openaltezze(skyview); }, {}));
    else if (id == Tcommand::innerplanets)
      add(toggler(id, M::settings, text, 0, false, [] { openinterni(skyview); }, {}));
    else if (id == Tcommand::visibilitymap)
      add(toggler(id, M::settings, text, 0, false, [] { openvisibilita(skyview); }, {}));
    else
      add(toggler(id, M::settings, text, 0, false, [] { opencartine(skyview); }, {}));
  add(toggler(Tcommand::centresaturn, M::none, "", 0, true, [] {
        centreonbodyindex(bodysaturn);
        setzoomstep(221);
      }, {}));
  add(toggler(Tcommand::guidestars, M::settings, "Cerca stella di &guida...", 0, false, [] {
        telescopewindowsready();
        findguidestars(skyview);
      }, {}));
  add(toggler(Tcommand::telescopecontrol, M::settings, "Controllo &telescopio...", 0, false, [] {
        telescopewindowsready();
        opentelescopecontrol(mainframe);
      }, {}));
  // The eclipse searches: no undo snapshot (a map click takes its own).
  add(toggler(Tcommand::lunareclipses, M::settings, "&Eclissi di Luna...", 0, false,
              [] { runlunareclipsesearch(skyview, programeclipsehost()); }, {}));
  add(toggler(Tcommand::solareclipses, M::settings, "Eclissi di &Sole...", 0, false,
              [] { runsolareclipsesearch(skyview, programeclipsehost()); }, {}));
  add(toggler(Tcommand::jupitersatellites, M::settings, "Satelliti di Giove...", 0, false,
              [] { opengioviario(skyview, almanacsettings()); }, {}));
  add(toggler(Tcommand::redspot, M::none, "", 0, false, [] {
        if (openredspotdialog(skyview) == 1) {  // kept in the preferences at exit
          view_dirty = 1;
          skyview->update();
        }
      }, {}));
  add(toggler(Tcommand::keysdialog, M::settings, "Passo dei tasti...", 0, false, [] { runkeysdialog(skyview); }, {}));
  add(missing(Tcommand::unusedsettings, M::none, "", 0, why_unusedsettings));

  // ---- Display switches (toolbar buttons and their popups) ----
  auto master = [&add](Tcommand id, std::int32_t& x, bool bodies) {
    add(toggler(id, M::none, "", 0, true, [&x, bodies] {
          x = 1 - x;
          if (bodies) recompute_requested = 1;
        }, check(x)));
  };
  master(Tcommand::showstars, show_stars, false);
  master(Tcommand::showplanets, show_planets, true);
  master(Tcommand::showasteroids, reinterpret_cast<std::int32_t&>(show_asteroids), true);
  master(Tcommand::showcomets, reinterpret_cast<std::int32_t&>(show_comets), true);
  master(Tcommand::showdeepsky, reinterpret_cast<std::int32_t&>(show_deepsky), false);
  master(Tcommand::showconstellations, show_constellations, false);
  master(Tcommand::showreferencelines, show_reference_lines, false);
  auto plain = [&add](Tcommand id, std::int32_t& x) {
    add(toggler(id, M::none, "", 0, true, [&x] { x = !x; }, check(x)));
  };
  plain(Tcommand::showstarnames, show_star_names);
  plain(Tcommand::showbayerletters, show_bayer_letters);
  plain(Tcommand::flamsteednumbers, show_flamsteed_numbers);
  plain(Tcommand::usnostars, reinterpret_cast<std::int32_t&>(use_usno_stars));
  plain(Tcommand::starcolours, reinterpret_cast<std::int32_t&>(show_star_colours));
  plain(Tcommand::alldarknebulae, show_all_dark_nebulae);
  plain(Tcommand::deepskybysize, deepsky_by_size);
  plain(Tcommand::asteroidstodeepskylimit, asteroids_to_deepsky_mag);
  plain(Tcommand::cometstodeepskylimit, comets_to_deepsky_mag);
  add(toggler(Tcommand::bigclusters, M::none, "", 0, true, [] { hide_big_clusters = 1 - hide_big_clusters; },
              [](Tcommandenable& q) { q.setcheck(hide_big_clusters == 0 ? 1 : 0); }));
  add(toggler(Tcommand::deepskynumbers, M::none, "", 0, true, [] { deepsky_labels ^= 1; },
              checkbit(deepsky_labels, 1)));
  add(toggler(Tcommand::deepskynames, M::none, "", 0, true, [] { deepsky_labels ^= 2; }, checkbit(deepsky_labels, 2)));
  for (auto [id, chartid] : {std::pair{Tcommand::morestars, Tcommand::keys},
                             {Tcommand::fewerstars, Tcommand::keyshifts}, {Tcommand::moredeepsky, Tcommand::keyo},
                             {Tcommand::fewerdeepsky, Tcommand::keyshifto}})
    add(chart(id, M::none, "", 0, chartid));
  // The catalogue and type filters: switched off at once, or switched on with their selection, which leaves them
  // off when it is not confirmed (the snapshot stays either way).
  add(toggler(Tcommand::selectedcatalogues, M::none, "", 0, true, [] {
        only_selected_catalogs = 1 - only_selected_catalogs;
        if (only_selected_catalogs == 1 && runselectcatalogsdialog(skyview) != 1) only_selected_catalogs = 0;
      }, check(only_selected_catalogs)));
  add(toggler(Tcommand::selectedtypes, M::none, "", 0, true, [] {
        only_selected_types = 1 - only_selected_types;
        if (only_selected_types == 1 && runselecttypesdialog(skyview) != 1) only_selected_types = 0;
      }, check(only_selected_types)));
  // Group options.
  auto option = [&add](Tcommand id, Tgroup (*g)(), std::int32_t& x, bool snap = true) {
    add(toggler(id, M::none, "", 0, snap, [g, &x] { groupoption(g(), x); }, check(x)));
  };
  auto bit = [&add](Tcommand id, Tgroup (*g)(), std::int32_t& x, int b, bool snap = true) {
    add(toggler(id, M::none, "", 0, snap, [g, &x, b] { groupbit(g(), x, b); }, checkbit(x, b)));
  };
  add(toggler(Tcommand::showdeepskysymbols, M::none, "", 0, true, [] {
        std::int32_t& x = reinterpret_cast<std::int32_t&>(show_deepsky_symbols);
        if (groupyes(group_deepsky())) x = 1; else x = 1 - x;
      }, check(reinterpret_cast<std::int32_t&>(show_deepsky_symbols))));
  option(Tcommand::showdeepskyimages, group_deepsky, show_deepsky_images);
  t.back().key = Qt::Key_R;
  option(Tcommand::showmilkyway, group_deepsky, show_milky_way);
  option(Tcommand::showconstellationfigures, group_constellations, show_constellation_figures);
  option(Tcommand::showconstellationbounds, group_constellations, show_constellation_bounds);
  for (auto [id, mode] : {std::pair{Tcommand::constellationnamesfull, 3}, {Tcommand::constellationnamesshort, 1},
                          {Tcommand::constellationnamesabbreviated, 2}})
    add(toggler(id, M::none, "", 0, true, [mode = mode] { constellationnames(mode); },
                checkequal(constellation_names, mode)));
  add(toggler(Tcommand::constellationnamesonoff, M::none, "", 0, true, [] {
        if (groupyes(group_constellations())) constellation_names = 1; else constellation_names = !constellation_names;
      }, [](Tcommandenable& q) { q.setcheck(constellation_names != 0 ? 1 : 0); }));
  option(Tcommand::gridlabels, group_lines, show_graduated_scales);
  bit(Tcommand::celestialequator, group_lines, equatorial_lines, 2);
  bit(Tcommand::equatorialgrid, group_lines, equatorial_lines, 1);
  t.back().key = Qt::Key_Q;
  option(Tcommand::showmeridian, group_lines, show_meridian);
  t.back().enable = [](Tcommandenable& q) {
    q.enable(!observer_absolute);
    q.setcheck(show_meridian ? 1 : 0);
  };
  option(Tcommand::altazimuthgrid, group_lines, show_altaz_grid);
  t.back().key = Qt::Key_I;
  t.back().enable = [](Tcommandenable& q) {
    q.enable(!observer_absolute);
    q.setcheck(show_altaz_grid ? 1 : 0);
  };
  option(Tcommand::showecliptic, group_lines, show_ecliptic);
  t.back().key = Qt::Key_E;
  option(Tcommand::eclipticgrid, group_lines, show_ecliptic_grid);
  t.back().key = shift | Qt::Key_E;
  option(Tcommand::galacticequator, group_lines, show_galactic_equator);
  option(Tcommand::galacticgrid, group_lines, show_galactic_grid);
  option(Tcommand::showcentrecross, group_lines, show_centre_cross);
  bit(Tcommand::compass, group_lines, sky_marks, 1, false);
  bit(Tcommand::zenithmark, group_lines, sky_marks, 2, false);
  bit(Tcommand::scalebar, group_lines, screen_overlays, 1, false);
  bit(Tcommand::polarscreengrid, group_lines, screen_overlays, 2, false);
  bit(Tcommand::rectangularscreengrid, group_lines, screen_overlays, 4, false);
  bit(Tcommand::planetlimb, group_planets, show_planet_limb, 1);
  bit(Tcommand::planetgrid, group_planets, show_planet_grid, 1);
  bit(Tcommand::planetterminator, group_planets, show_planet_terminator, 1);
  bit(Tcommand::planetnames, group_planets, show_planet_names, 1);
  bit(Tcommand::surfacenames, group_planets, show_surface_names, 1);
  bit(Tcommand::planetstostarlimit, group_planets, planets_to_star_mag, 1);
  bit(Tcommand::innerorbits, group_planets, orbit_flags, 1);
  bit(Tcommand::outerorbits, group_planets, show_outer_orbits, 1);
  bit(Tcommand::satelliteorbits, group_planets, orbit_flags, 2);
  bit(Tcommand::earthshadow, group_planets, sky_marks, 4);
  bit(Tcommand::enlargedmoon, group_planets, enlarged_bodies, 2);
  bit(Tcommand::enlargedplanets, group_planets, enlarged_bodies, 1);
  bit(Tcommand::zodiacallight, group_planets, show_zodiacal_light, 1);
  bit(Tcommand::cometpictures, group_comets, minor_body_flags, 1);
  bit(Tcommand::cometsymbols, group_comets, minor_body_flags, 2);
  bit(Tcommand::asteroidsymbols, group_asteroids, minor_body_flags, 4);

  // ---- Script, slide show and window mode ----
  // Every script command but the new, open and save ones needs a script with at least one action.
  // Running the script needs the script editor closed as well.
  const auto hasscript = [](Tcommandenable& q) { q.enable(scriptactioncount() > 0); };
  const auto canrun = [](Tcommandenable& q) { q.enable(scriptactioncount() > 0 && !scripteditoropen()); };
  const auto runningtext = [](int running, int stopped) {
    return [running, stopped](Tcommandenable& q) {
      q.enable(scriptactioncount() > 0 && !scripteditoropen());
      q.settext(uistring(scriptstate.running ? running : stopped));
    };
  };
  add(toggler(Tcommand::newscript, M::script, "Crea &nuovo script...", 0, false, [] { newscriptcommand(skyview); }, {}));
  add(toggler(Tcommand::openscript, M::script, "&Apri script...", 0, false, [] { openscriptcommand(skyview); }, {}));
  add(toggler(Tcommand::savescript, M::script, "&Salva script...", 0, false, [] { savescriptcommand(skyview); }, hasscript));
  add(toggler(Tcommand::editscript, M::script, "&Modifica script...", 0, false, [] { editscript(skyview); }, hasscript));
  add(toggler(Tcommand::runscript, M::script, "&Esegui script...", 0, false, runscriptcommand, [](Tcommandenable& q) {
        q.enable(scriptactioncount() > 0 && !scripteditoropen());
        q.settext(uistring(scriptstate.running ? ui::stopscript.index : ui::runscript.index));
        q.setcheck(scriptstate.running ? 1 : 0);
      }));
  add(toggler(Tcommand::runfromslidemenu, M::script, "Esegui dalla &diapositiva...", 0, false, [] { runfromslide(false); },
              runningtext(ui::jumptoslide.index, ui::runfromslide.index)));
  add(toggler(Tcommand::script, M::none, "", 0, false, scriptbuttoncommand, canrun));
  add(toggler(Tcommand::runfromslide, M::none, "", 0, false, [] { runfromslide(true); },
              runningtext(ui::jumptoslide.index, ui::runfromslide.index)));
  add(toggler(Tcommand::keypageup, M::none, "", Qt::Key_PageUp, false, scriptpageup, {}));
  add(toggler(Tcommand::keypagedown, M::none, "", Qt::Key_PageDown, false, scriptpagedown, {}));
  // The keys of the placements (a frame turns by a degree with Ctrl; Esc ends a placement, a lock or track
  // choice, an editor, a slide show): menucommand offers them to the placements first.
  add(toggler(Tcommand::keyctrlpageup, M::none, "", ctrl | Qt::Key_PageUp, false, [] {}, {}));
  add(toggler(Tcommand::keyctrlpagedown, M::none, "", ctrl | Qt::Key_PageDown, false, [] {}, {}));
  add(toggler(Tcommand::keyescape, M::none, "", Qt::Key_Escape, false, {}, {}));
  add(toggler(Tcommand::scriptnext, M::none, "", 0, false, scriptescape, {}));
  add(toggler(Tcommand::fullscreen, M::none, "", Qt::Key_F11, false, [] {
        const int mode = windowmodestate.windowmode - 1;
        setfullscreen(mode < 0 ? 2 : mode);
      }, {}));
  add(toggler(Tcommand::hidepointer, M::none, "", ctrl | Qt::Key_F11, false, [] {
        if (windowmodestate.windowmode != 0) setcursorhidden(!windowmodestate.cursorhidden);
      }, {}));

  // ---- Developer menu ----
  // "planets.txt" goes to the per-user data folder; a file that cannot be written is said.
  add(toggler(Tcommand::planetpositionsfile, M::debug, "Crea file posizioni pianeti", 0, false, [] {
        const std::string folder = platform::userdatafolder();
        platform::makefolders(folder);
        const Tstatus status = writeplanetstable(folder + "planets.txt");
        if (!status.ok()) platform::message(status.message, uistring(ui::redspot_errorcaption));
        skyview->update();
      }, {}));
  add(toggler(Tcommand::heapcheck, M::debug, "Controlla integrità &heap...", 0, false, [] {
        if (!startdebug) return;
        char text[40];
        std::snprintf(text, sizeof text, "heapcheck()=%d", checkheap());
        platform::message(text, "Controllo integrit\xE0 heap");
      }, {}));
  add(toggler(Tcommand::sectorgrid, M::debug, "Visualizza limiti &settori...", 0, true,
              [] { painterstate.show_sector_grid = 1 - painterstate.show_sector_grid; },
              [](Tcommandenable& q) { q.setcheck(painterstate.show_sector_grid ? 1 : 0); }));
  add(toggler(Tcommand::memoryuse, M::debug, "Controlla &utilizzo memoria...", 0, false, [] {
        if (!startdebug) return;
        const Tchartmemory m = chartmemory();
        char text[320];
        std::snprintf(text, sizeof text,
                      "settori in memoria: %d\nimmagini in memoria: %d\nMemoria stelle: %lld\nMemoria oggetti: %lld\n"
                      "Memoria sfondo: %llu\nMemoria texture: %llu",
                      m.sectors, m.pictures, static_cast<long long>(m.starbytes),
                      static_cast<long long>(m.deepskybytes), static_cast<unsigned long long>(m.picturebytes),
                      static_cast<unsigned long long>(m.texturebytes));
        platform::message(text, "Utilizzo memoria");
      }, {}));
  // The switch between the two polygon fillers: bilinear texel filtering or the nearest texel.
  add(toggler(Tcommand::mmx, M::debug, "Istruzioni MMX", 0, false, [] {
        if (startdebug) rasterpolystate.bilinear = !rasterpolystate.bilinear;
      }, [](Tcommandenable& q) { q.setcheck(rasterpolystate.bilinear ? 1 : 0); }));
  // The direct way of showing frames, from the frame buffer's own memory; once switched off it stays off for
  // the run and frames are shown from a copy.
  add(toggler(Tcommand::directdraw, M::debug, "Usa DirectDraw", 0, false, [] {
        skyviewstate.directdraw = false;
        skyviewstate.displayinvalid = true;
      }, [](Tcommandenable& q) { q.setcheck(skyviewstate.directdraw ? 1 : 0); }));
  add(toggler(Tcommand::profiling, M::debug, "Mostra tempi di esecuzione", 0, false, [] {
        if (startdebug) painterstate.show_profiling = !painterstate.show_profiling;
      }, [](Tcommandenable& q) { q.setcheck(painterstate.show_profiling ? 1 : 0); }));
  add(toggler(Tcommand::scriptactionlist, M::debug, "Mostra lista azioni script", 0, false, [] {
        if (startdebug) showscriptactions();  // the developer's list of the script's actions
      }, {}));
  add(toggler(Tcommand::updatetimedata, M::debug, "Update time data", 0, false, [] {}, {}));
  add(toggler(Tcommand::clusterstarlists, M::debug, "Use new globular Vistane", 0, false,
              [] { backgroundstate.useclusterstarlists = !backgroundstate.useclusterstarlists; },
              [](Tcommandenable& q) { q.setcheck(backgroundstate.useclusterstarlists ? 1 : 0); }));
  add(toggler(Tcommand::compositefield, M::debug, "Crea campo composito", 0, true, [] { makecompositefield(); }, {}));
  add(chart(Tcommand::editpictures, M::debug, "Edit &Vistane", 0));
  add(chart(Tcommand::editoutlines, M::debug, "Edit &Outlines", 0));
  add(toggler(Tcommand::noaction, M::none, "", 0, false, [] {}, {}));

  // ---- Help (the frame's "?" menu) ----
  add(toggler(Tcommand::helpcontents, M::none, "", 0, false, [] { showhelpcontents(mainframe); }, {}));
  t.back().notail = true;
  add(toggler(Tcommand::helpindex, M::none, "", 0, false, [] { showhelpindex(mainframe); }, {}));
  t.back().notail = true;
  return t;
}

// The actions of the frame the menus were built for (they go with it).
std::map<int, QPointer<QAction>> commandactions;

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

const std::vector<Tcommandrow>& commandtable() {
  static const std::vector<Tcommandrow> table = maketable();
  return table;
}

const Tcommandrow* commandrow(Tcommand id) {
  static const std::map<Tcommand, const Tcommandrow*> index = [] {
    std::map<Tcommand, const Tcommandrow*> m;
    for (const Tcommandrow& r : commandtable()) m.emplace(r.id, &r);
    return m;
  }();
  const auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

void menucommand(Tcommand id) {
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
    // It inserts a picture (R) that the window chooses first.
    if (id == Tcommand::showdeepskyimages && backgroundset) {
      insertbackgroundpicture();
      invalidateview();
      return;
    }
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
      view_dirty = 1;
      invalidateview();
      return;
    }
  }
  // Enter and Esc place a video form or a callout of the script editor first.
  if ((id == Tcommand::keyenter || id == Tcommand::keyescape) &&
      (diaplacementkey(commandid(id)) == 0 || calloutplacekey(commandid(id)) == 0)) {
    invalidateview();
    return;
  }
  const Tcommandrow* row = commandrow(id);
  bool tail = true;
  if (id == Tcommand::keyescape) {
    // Escape: close an open lock or track choice first.
    if (pickmode != 0) {
      closepickpopup();
    } else if (scriptstate.running) {
      scriptescape();
      return;
    } else {
      skyviewcommand(Tcommand::keyescape);
    }
  } else if (!row) {
    skyviewcommand(id);
  } else if (row->unavailable) {
    return;
  } else {
    if (row->snapshot) undosnapshot();
    if (row->action)
      row->action();
    else
      skyviewcommand(id);
    tail = !row->notail;
  }
  if (!tail) return;
  if (id == Tcommand::animation || id == Tcommand::script) refreshtoolbar();
  view_dirty = 1;
  invalidateview();
}

void menucommandenable(Tcommandenable& query) {
  const Tcommandrow* row = commandrow(tocommand(query.id));
  if (!row) return;
  if (row->unavailable) {
    query.enable(false);
    return;
  }
  query.enable(true);
  if (row->enable) row->enable(query);
}

void installdispatcher() {
  setdefaultcommandhandler([](int id) { menucommand(tocommand(id)); });
  setcommandenabler([](Tcommandenable& q) { menucommandenable(q); });
  addcommandlistener([](int) { refreshcommandactions(); });
}

void refreshcommandactions() {
  for (auto& [id, action] : commandactions) {
    if (!action) continue;
    Tcommandenable q = querycommand(id);
    action->setEnabled(q.enabled);
    if (action->isCheckable() && q.check >= 0) action->setChecked(q.check == 1);
    if (q.textset && action->property("menuitem").toBool())
      action->setText(fromcp1252(q.text));
  }
}

void buildcommandmenus(QMainWindow* frame, QMenu*& filemenu, QMenu*& settingsmenu) {
  commandactions.clear();
  QMenuBar* bar = frame->menuBar();
  std::map<Tmenu, QMenu*> menus;
  const std::pair<Tmenu, const char*> order[] = {
      {Tmenu::file, "&File"},       {Tmenu::debug, "&Debug"},       {Tmenu::time, "&Tempo"},
      {Tmenu::location, "&Località"}, {Tmenu::view, "&Vista"},       {Tmenu::annotations, "A&nnotazioni"},
      {Tmenu::settings, "&Impostazioni"}, {Tmenu::script, "&Script"}};
  for (const auto& [menu, title] : order) {
    if (menu == Tmenu::debug && !startdebug) continue;
    QMenu* m = bar->addMenu(QString::fromUtf8(title));
    menus[menu] = m;
    QObject::connect(m, &QMenu::aboutToShow, m, [] { refreshcommandactions(); });
  }
  for (const Tcommandrow& r : commandtable()) {
    QAction* action = nullptr;
    const auto it = menus.find(r.menu);
    if (it != menus.end()) {
      action = it->second->addAction(QString::fromUtf8(r.text));
      action->setProperty("menuitem", true);
      // The items with a check state become checkable.
      Tcommandenable q = querycommand(commandid(r.id));
      if (q.check >= 0) action->setCheckable(true);
    } else if (r.key != 0) {
      action = new QAction(frame);
      frame->addAction(action);
    } else {
      continue;
    }
    if (r.key != 0) {
      action->setShortcut(QKeySequence(r.key));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    if (r.unavailable) action->setToolTip(QString::fromUtf8(r.unavailable));
    const int id = commandid(r.id);
    action->setData(id);  // F1 on the item opens the command's help topic
    QObject::connect(action, &QAction::triggered, action, [id] { executecommand(id); });
    commandactions[id] = action;
  }
  filemenu = menus[Tmenu::file];
  settingsmenu = menus[Tmenu::settings];
  refreshcommandactions();
}

std::vector<std::string> unavailablecommands() {
  std::vector<std::string> out;
  for (const Tcommandrow& r : commandtable()) {
    if (!r.unavailable) continue;
    char line[256];
    std::snprintf(line, sizeof line, "%d %s: %s", commandid(r.id), r.text, r.unavailable);
    out.emplace_back(line);
  }
  return out;
}
