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
#include <map>

#include "chart/editors/backgroundeditor.h"
#include "chart/editors/outlineeditor.h"
#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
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
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "eclipses/windows/searchdialogs.h"
#include "platform/platform.h"
#include "raster/sprites.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "settings/windows/settingswindows.h"
#include "shell/eclipsehost.h"
#include "shell/exportcommands.h"
#include "shell/filechooser.h"
#include "shell/lockpopups.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/preferences.h"
#include "shell/prompter.h"
#include "shell/search.h"
#include "shell/services.h"
#include "shell/situation.h"
#include "shell/skyview.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "shell/widgets/commands.h"
#include "shell/widgets/toolbar.h"
#include "sky/find.h"
#include "sky/marks.h"
#include "sky/sectors.h"
#include "sky/visibility.h"
#include "tools/planettable.h"
#include "tools/windows/almanacwindows.h"
#include "tools/windows/findobjectdialog.h"

Tdispatcherhooks dispatcherhooks;

namespace {

// UI texts (index = id - 40000).
constexpr int ui_errorwriting = 40213 - 40000;      // "Errore durante la scrittura del file"
constexpr int ui_situationfilter = 40216 - 40000;   // "File situazione|*.vsit;*.sit|"
constexpr int ui_savesituation = 40217 - 40000;     // "Salva situazione"
constexpr int ui_errorreading = 40218 - 40000;      // "Errore durante la lettura del file"
constexpr int ui_loadsituation = 40219 - 40000;     // "Carica situazione"
constexpr int ui_hideatmosphere = 40264 - 40000;
constexpr int ui_hideatmospherecaption = 40265 - 40000;
constexpr int ui_showhorizon = 40262 - 40000;
constexpr int ui_showhorizoncaption = 40263 - 40000;
constexpr int ui_horizonforgraduation = 41950 - 40000;
constexpr int ui_zenithup = 41951 - 40000;
constexpr int ui_zenithupcaption = 41952 - 40000;
constexpr int ui_overwritedefault = 42401 - 40000;
constexpr int ui_defaultcaption = 42402 - 40000;
constexpr int ui_systemtime = 42403 - 40000;
constexpr int ui_storedtime = 42404 - 40000;
constexpr int ui_faster = 41900 - 40000;     // "Accelera a %s%s"
constexpr int ui_slower = 41901 - 40000;     // "Rallenta a %s%s"
constexpr int ui_perstep = 41902 - 40000;    // "/passo"
constexpr int ui_persecond = 41903 - 40000;  // "/sec"
constexpr int ui_startat = 41904 - 40000;    // "Avvia animazione a %s%s"
constexpr int ui_stopat = 41905 - 40000;     // "Ferma animazione a %s%s"
constexpr int ui_forwardby = 41906 - 40000;  // "Avanti di %s"
constexpr int ui_backby = 41907 - 40000;     // "Indietro di %s"
constexpr int ui_start = 41908 - 40000;      // "Avvia animazione"
constexpr int ui_stop = 41909 - 40000;       // "Ferma animazione"

// Reasons for the greyed commands.
constexpr const char* why_settings = "finestre delle impostazioni non ancora disponibili";
constexpr const char* why_annotations = "annotazioni non ancora disponibili";
constexpr const char* why_tools = "strumenti di effemeridi non ancora disponibili";
constexpr const char* why_telescope = "controllo del telescopio non ancora disponibile";
constexpr const char* why_script = "script e presentazioni non ancora disponibili";
constexpr const char* why_export = "esportazione non ancora disponibile";
constexpr const char* why_objects = "ricerca degli oggetti non ancora disponibile";
constexpr const char* why_developer = "strumento di sviluppo non disponibile";

bool yes(int text, int caption) { return ask(uistring(text), uistring(caption), Tbuttons::yesno) == Tanswer::yes; }

// A settings dialog with an undo snapshot before it, dropped again when the dialog does not end with OK.
void dialogwithsnapshot(int (*run)(QWidget*)) {
  if (services.undosnapshot) services.undosnapshot();
  if (run(skyview) != 1) undodrop();
}

// ---- Patterns ---------------------------------------------------------------------------------------------

void toggle(std::int32_t& x) { x = !x; }
void togglebit(std::int32_t& x, int bit) { x ^= bit; }

// A group option: with the group's master off, ask to switch it on; Yes sets the master and the option, No (or a
// master already on) toggles the option.
struct Tgroup {
  std::int32_t* master;
  int question;
};
Tgroup group_deepsky() { return {reinterpret_cast<std::int32_t*>(&show_deepsky), 40089 - 40000}; }
Tgroup group_constellations() { return {&show_constellations, 40083 - 40000}; }
Tgroup group_lines() { return {&show_reference_lines, 40085 - 40000}; }
Tgroup group_planets() { return {&show_planets, 40079 - 40000}; }
Tgroup group_comets() { return {reinterpret_cast<std::int32_t*>(&show_comets), 40095 - 40000}; }
Tgroup group_asteroids() { return {reinterpret_cast<std::int32_t*>(&show_asteroids), 40093 - 40000}; }

bool groupyes(const Tgroup& g) {
  if (*g.master) return false;
  // The caption of every group question is "Attenzione" (the planets' lies before its question).
  const int caption = g.question == 40079 - 40000 ? 40078 - 40000 : g.question + 1;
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
  if (show_horizon == 1 && orientation_mode != 1 && yes(ui_zenithup, ui_zenithupcaption)) orientation_mode = 1;
}

// After a change of the chart's reference frame: the horizon and the atmosphere belong to the horizon's frame, so
// hiding them is offered (both, or whichever of the two is shown).
void confirmhidehorizon() {
  const bool horizon = show_horizon == 1 || (horizon_options & horizon_panorama) != 0;
  if (horizon && atmospheric_effects == 1) {
    if (yes(ui::hidehorizonandatmosphere.index, ui::hidehorizonandatmospherecaption.index)) {
      show_horizon = 0;
      horizon_options &= ~horizon_panorama;
      atmospheric_effects = 0;
    }
  } else if (horizon && atmospheric_effects == 0) {
    if (yes(ui::hidehorizon.index, ui::hidehorizoncaption.index)) {
      show_horizon = 0;
      horizon_options &= ~horizon_panorama;
    }
  } else if (show_horizon == 0 && (horizon_options & horizon_panorama) == 0 && atmospheric_effects == 1) {
    if (yes(ui::hideatmosphere.index, ui::hideatmospherecaption.index)) atmospheric_effects = 0;
  }
}

void framechange(int mode) {
  if (services.undosnapshot) services.undosnapshot();
  orientation_mode = mode;
  confirmhidehorizon();
}

void horizonoption(int bit) {
  togglebit(horizon_options, bit);
  if ((horizon_options & bit) && !show_horizon && !(horizon_options & horizon_panorama) &&
      yes(ui_horizonforgraduation, ui_zenithupcaption)) {
    show_horizon = 1;
    zenithquestion();
  }
}

// ---- Situation files through the file chooser -------------------------------------------------------------

// The situation dialogs: the filter "File situazione|*.vsit;*.sit|", names without an extension take ".sit",
// and they open in the folder of the preference DefaultSaveDir.
Tfilerequest situationrequest(bool save) {
  Tfilerequest request;
  request.save = save;
  request.title = uistring(save ? ui_savesituation : ui_loadsituation);
  request.filters = uistring(ui_situationfilter);
  request.defaultextension = "sit";
  request.folder = savefolder();
  return request;
}

void opensituation() {
  Tfilechoice choice;
  if (!choosefile(situationrequest(false), skyview, choice)) return;
  setsavedir(choice.path);
  if (loadsituationfile(choice.path) == -1) {
    shownotice(uistring(ui_errorreading));
    return;
  }
  situationstate.path = choice.path;
  situationstate.pathnotchosen = false;
}

void savesituationas() {
  Tfilerequest request = situationrequest(true);
  if (!situationstate.pathnotchosen) request.file = situationstate.path;
  Tfilechoice choice;
  if (!choosefile(request, skyview, choice)) return;
  setsavedir(choice.path);
  situation_quicksave = 0;
  if (savesituation(choice.path) != 0) {
    shownotice(uistring(ui_errorwriting));
    return;
  }
  situationstate.path = choice.path;
  situationstate.pathnotchosen = false;
}

// ---- Pointing --------------------------------------------------------------------------------------------

constexpr int ui_quickpointing = 40290 - 40000;      // "Puntamento rapido"
constexpr int ui_quickpointingprompt = 40291 - 40000;  // "Introdurre il nome dell'oggetto da puntare"
constexpr int ui_notindatabase = 40232 - 40000;      // "Oggetto non esistente nel database"
constexpr int ui_searchfilemissing = 40245 - 40000;  // "File di ricerca non trovato"

// The lock command: ends a lock, or opens and closes the lock popup.
void lockcommand() {
  if (services.undosnapshot) services.undosnapshot();
  if (pointing_mode == 3) {
    pointing_mode = 0;
    closepickpopup();
    if (services.unlockobject)
      services.unlockobject();
    else
      locked_object = Object{};
    view_dirty = 1;
    invalidateview();
  } else if (pickmode == 1) {
    closepickpopup();
  } else if (pickmode == 0) {
    openpickpopup(1, skyview);
  }
}

void quickpointing() {
  std::string text;
  if (!dispatcherhooks.asktext ||
      !dispatcherhooks.asktext(uistring(ui_quickpointing), uistring(ui_quickpointingprompt), text))
    return;
  if (services.undosnapshot) services.undosnapshot();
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
  shownotice(uistring(filemissing ? ui_searchfilemissing : ui_notindatabase));
}

// The find-object dialog: a snapshot before it, forgotten when the dialog is cancelled.
void findobjectcommand() {
  if (services.undosnapshot) services.undosnapshot();
  if (runfindobject(skyview) != idok) undodrop();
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

std::string speedtext(int text, const char* step) {
  char out[300];
  const char* unit = uistring(anim_mode ? ui_persecond : ui_perstep);
  std::snprintf(out, sizeof out, uistring(text), step, unit);
  return out;
}

constexpr int shift = Qt::SHIFT;
constexpr int ctrl = Qt::CTRL;
constexpr int alt = Qt::ALT;
constexpr int keypad = Qt::KeypadModifier;

// A row whose action is a chart command (possibly under another id).
Tcommandrow chart(int id, Tmenu menu, const char* text, int key, int chartid = 0) {
  Tcommandrow r;
  r.id = id, r.menu = menu, r.text = text, r.key = key;
  if (chartid) r.action = [chartid] { skyviewcommand(chartid); };
  return r;
}
Tcommandrow missing(int id, Tmenu menu, const char* text, int key, const char* why) {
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

Tcommandrow toggler(int id, Tmenu menu, const char* text, int key, bool snap, std::function<void()> action,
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
  add(toggler(100, M::file, "&Carica situazione...", Qt::Key_F9, true, opensituation, {}));
  add(toggler(101, M::file, "&Salva situazione...", shift | Qt::Key_F9, false, savesituationas, {}));
  add(toggler(103, M::file, "Salva come defa&ult", 0, false, [] {
        if (yes(ui_overwritedefault, ui_defaultcaption) && savesituation(userdefaultsituation()) != 0)
          shownotice(uistring(ui_errorwriting));
      }, {}));
  add(chart(1185, M::file, "Carica situazione di &default", Qt::Key_F12));
  add(toggler(2182, M::file, "Usa &ora di sistema all'avvio", 0, false, [] {
        std::uint8_t& on = preferences.startupsystemtime;
        if (on ? yes(ui_storedtime, ui_defaultcaption) : yes(ui_systemtime, ui_defaultcaption)) on = !on;
      }, [](Tcommandenable& q) { q.setcheck(preferences.startupsystemtime ? 1 : 0); }));
  add(missing(2051, M::file, "&Imposta stampante...", 0, why_export));
  // The picture and the film of the chart (their menu items sit with the frame's print items).
  add(toggler(cmd_filmexport, M::none, "", 0, false, [] { exportfilm(skyview); },
              [](Tcommandenable& q) { q.enable(filmexportavailable()); }));
  add(toggler(cmd_imageexport, M::none, "", 0, false, [] { exportimage(skyview); },
              [](Tcommandenable& q) { q.enable(imageexportavailable()); }));
  add(toggler(2125, M::file, "&Finestre di dialogo semplificate", 0, false, [] { toggle(simplified_dialogs); },
              check(simplified_dialogs)));
  add(missing(2183, M::file, "Ce&rca dati sul CD", 0, "dati su CD non gestiti"));
  add(missing(2189, M::file, "Configurazione a&vanzata...", 0, why_settings));
  add(missing(2206, M::file, "Car&ica campi di vista", 0, why_annotations));
  add(missing(2207, M::file, "&Salva campi di vista", 0, why_annotations));
  add(toggler(2054, M::none, "", 0, false, [] { saveconfigurationcommand(); }, {}));
  // Quick situations and undo.
  for (int n = 0; n < 10; ++n) {
    add(toggler(2148 + n, M::none, "", Qt::Key_0 + n, true, [n] { loadquicksituation(n); }, {}));
    add(toggler(2158 + n, M::none, "", ctrl | (Qt::Key_0 + n), false, [n] { savequicksituation(n); }, {}));
  }
  add(toggler(2095, M::none, "", Qt::Key_Backspace, false, undostep,
              [](Tcommandenable& q) { q.enable(canundo()); }));
  add(toggler(2094, M::none, "", shift | Qt::Key_Backspace, false, redostep,
              [](Tcommandenable& q) { q.enable(canredo()); }));

  // ---- Time ----
  add(toggler(2011, M::time, "&Varia data e ora...", Qt::Key_D, false, [] { dialogwithsnapshot(runtimedialog); }, {}));
  auto risingrule = [](Tcommandenable& q) { q.enable(onsurface()); };
  add(toggler(2040, M::time, "&Sorgere", 0, false, [] { skyviewcommand(2040); }, risingrule));
  add(toggler(2041, M::time, "&Culminare", 0, false, [] { skyviewcommand(2041); }, risingrule));
  add(toggler(2042, M::time, "&Tramontare", 0, false, [] { skyviewcommand(2042); }, risingrule));
  add(toggler(2024, M::time, "&Imposta animazione...", shift | Qt::Key_A, false,
              [] { dialogwithsnapshot(runanimationdialog); }, {}));
  add(toggler(2084, M::time, "&Avvia/ferma animazione", Qt::Key_A, false, [] { skyviewcommand(2084); },
              [](Tcommandenable& q) {
                if (anim_use_clock)
                  q.settext(uistring(animating ? ui_stop : ui_start));
                else
                  q.settext(speedtext(animating ? ui_stopat : ui_startat, anim_step_text.c_str()));
              }));
  add(toggler(2085, M::none, "", ctrl | keypad | Qt::Key_Plus, false, [] { skyviewcommand(2085); },
              [](Tcommandenable& q) {
                q.settext(speedtext(ui_faster, anim_step >= 0 ? timespanstepup(anim_step_text.c_str(), true)
                                                               : timespanstepdown(anim_step_text.c_str(), true)));
                q.enable(!anim_use_clock);
              }));
  add(toggler(2025, M::none, "", ctrl | keypad | Qt::Key_Minus, false, [] { skyviewcommand(2025); },
              [](Tcommandenable& q) {
                q.settext(speedtext(ui_slower, anim_step >= 0 ? timespanstepdown(anim_step_text.c_str(), true)
                                                               : timespanstepup(anim_step_text.c_str(), true)));
                q.enable(!anim_use_clock);
              }));
  add(chart(2026, M::none, "", ctrl | Qt::Key_I));
  add(toggler(2144, M::none, "", 0, false, [] { skyviewcommand(1133); }, [](Tcommandenable& q) {
        char text[300];
        std::snprintf(text, sizeof text, uistring(ui_forwardby), anim_step_text.c_str());
        q.settext(text);
      }));
  add(toggler(2145, M::none, "", 0, false, [] { skyviewcommand(1134); }, [](Tcommandenable& q) {
        char text[300];
        std::snprintf(text, sizeof text, uistring(ui_backby), anim_step_text.c_str());
        q.settext(text);
      }));
  add(chart(2023, M::none, "", 0, 1133));
  add(toggler(2184, M::none, "", alt | Qt::Key_T, true, [] { currentjd += anim_step / 86400.0; }, {}));
  add(toggler(2185, M::none, "", alt | shift | Qt::Key_T, true, [] { currentjd -= anim_step / 86400.0; }, {}));
  for (auto [id, key] : {std::pair{1133, Qt::Key_T + 0}, {1134, shift | Qt::Key_T}, {1135, ctrl | Qt::Key_T},
                         {1136, ctrl | shift | Qt::Key_T}, {1183, keypad | Qt::Key_Plus},
                         {1182, keypad | Qt::Key_Minus}, {1181, keypad | Qt::Key_Asterisk},
                         {1180, keypad | Qt::Key_Slash}})
    add(chart(id, M::none, "", key));

  // ---- Location and horizon ----
  add(toggler(2013, M::location, "Database &località...", 0, false, [] { dialogwithsnapshot(runlocationdialog); }, {}));
  add(toggler(2017, M::location, "Visualizza &orizzonte locale", Qt::Key_H, true, [] {
        toggle(show_horizon);
        if (!show_horizon && !(horizon_options & horizon_panorama) && atmospheric_effects == 1 &&
            yes(ui_hideatmosphere, ui_hideatmospherecaption))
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
  add(toggler(2143, M::location, "Visualizza &graduazione orizzonte", 0, false,
              [] { horizonoption(horizon_graduation); }, horizonrule(horizon_graduation)));
  add(toggler(2082, M::location, "Visualizza &punti cardinali", 0, false,
              [] { horizonoption(horizon_cardinalpoints); }, horizonrule(horizon_cardinalpoints)));
  // The panorama: the picture read again when it is turned on, then the offer to keep the zenith up (whether
  // or not the horizon line is shown).
  add(toggler(2088, M::location, "Visualizza p&aesaggio", 0, false, [] {
        togglebit(horizon_options, horizon_panorama);
        if (!(horizon_options & horizon_panorama)) return;
        reloadhorizonpanorama();
        if (orientation_mode != 1 && yes(ui_zenithup, ui_zenithupcaption)) orientation_mode = 1;
      }, [](Tcommandenable& q) {
        q.enable(!observer_absolute);
        q.setcheck((horizon_options & horizon_panorama) ? 1 : 0);
      }));
  add(toggler(2090, M::location, "&Finestra posizionamento...", 0, false, [] { openquicklocation(skyview); }, {}));
  add(toggler(2118, M::location, "&Effetti atmosferici", 0, true, [] {
        atmospheric_effects = 1 - atmospheric_effects;
        if (atmospheric_effects == 1 && !show_horizon && !(horizon_options & horizon_panorama) &&
            yes(ui_showhorizon, ui_showhorizoncaption)) {
          show_horizon = 1;
          zenithquestion();
        }
      }, [](Tcommandenable& q) {
        q.enable(!observer_in_space);
        q.setcheck(atmospheric_effects != 0 ? 1 : 0);
      }));
  add(missing(2126, M::location, "&Rifrazione...", 0, why_settings));
  add(missing(2057, M::settings, "Ori&zzonte...", 0, "editor dell'orizzonte non ancora disponibile"));

  // ---- View ----
  add(missing(2044, M::view, "&Ingrandimento...", 0, why_settings));
  add(missing(2045, M::view, "Punta coordinate &equatoriali...", 0, why_objects));
  add(missing(2047, M::view, "Punta coordinate &altazimutali...", 0, why_objects));
  add(toggler(2029, M::view, "&Punta oggetto...", Qt::Key_P, false, findobjectcommand, {}));
  add(toggler(2188, M::view, "Puntamento &rapido...", Qt::Key_Return, false, quickpointing, {}));
  add(toggler(2012, M::view, "&Blocca oggetto al centro...", shift | Qt::Key_L, false, lockcommand,
              [](Tcommandenable& q) { q.setcheck(pointing_mode == 3 ? 1 : 0); }));
  t.back().notail = true;
  // The searches find their objects themselves: no snapshot, no common tail.
  add(toggler(105, M::none, "", 0, false, [] {}, {}));
  t.back().notail = true;
  for (auto [id, text] : {std::pair{106, "Cerca stella &SAO..."}, {107, "Cerca stella PP&M..."},
                          {108, "Cerca stella per n&ome..."}, {109, "Cerca a&steroide..."}}) {
    add(toggler(id, M::view, text, 0, false, [id = id] {
          if (id == 108)
            searchnamecommand();
          else if (id == 109)
            searchasteroidcommand();
          else
            searchnumbercommand(id);
        }, {}));
    t.back().notail = true;
  }
  add(chart(2033, M::view, "Visione &notturna", 0, 1115));
  t.back().enable = checkint(nightmode);
  add(toggler(2030, M::none, "", 0, false, [] { skyviewcommand(1101); },
              [](Tcommandenable& q) { q.enable(zoomstep < zoommaxstep); }));
  add(toggler(2031, M::none, "", 0, false, [] { skyviewcommand(1102); },
              [](Tcommandenable& q) { q.enable(zoomstep > 0); }));
  for (auto [id, key] : {std::pair{1101, Qt::Key_Z + 0}, {1102, shift | Qt::Key_Z}, {1161, ctrl | Qt::Key_Z},
                         {1162, ctrl | shift | Qt::Key_Z}, {1103, Qt::Key_S + 0}, {1104, shift | Qt::Key_S},
                         {1143, ctrl | Qt::Key_S}, {1144, ctrl | shift | Qt::Key_S}, {1170, Qt::Key_O + 0},
                         {1171, shift | Qt::Key_O}, {1191, ctrl | Qt::Key_O}, {1192, ctrl | shift | Qt::Key_O},
                         {1113, Qt::Key_B + 0}, {1114, shift | Qt::Key_B}, {1115, Qt::Key_V + 0},
                         {1121, Qt::Key_N + 0}, {1117, Qt::Key_C + 0}, {1118, shift | Qt::Key_C},
                         {1123, Qt::Key_M + 0}, {2019, Qt::Key_Up + 0}, {2020, Qt::Key_Down + 0},
                         {2021, Qt::Key_Left + 0}, {2022, Qt::Key_Right + 0}, {2176, ctrl | Qt::Key_Up},
                         {2177, ctrl | Qt::Key_Down}, {2178, ctrl | Qt::Key_Left}, {2179, ctrl | Qt::Key_Right},
                         {2141, Qt::Key_Insert + 0}, {2142, Qt::Key_Delete + 0}, {2186, ctrl | Qt::Key_Insert},
                         {2187, ctrl | Qt::Key_Delete}, {1146, ctrl | shift | Qt::Key_D}})
    add(chart(id, M::none, "", key));
  // Orientation.
  add(missing(2055, M::view, "Or&ientamento...", 0, why_settings));
  add(toggler(2119, M::none, "", 0, false, [] {
        if (services.undosnapshot) services.undosnapshot();
        orientation_mode = 1;
        if (!show_horizon && !(horizon_options & horizon_panorama) && yes(ui_showhorizon, ui_showhorizoncaption))
          show_horizon = 1;
      }, [](Tcommandenable& q) {
        q.enable(!observer_absolute);
        q.setcheck(orientation_mode == 1 ? 1 : 0);
      }));
  for (auto [id, mode] : {std::pair{2120, 4}, {2121, 3}, {2122, 0}, {2123, 2}, {2208, 5}})
    add(toggler(id, M::none, "", 0, false, [mode = mode] { framechange(mode); }, checkequal(orientation_mode, mode)));
  add(toggler(2192, M::none, "", 0, false, [] { mirror_view ^= 1; },
              [](Tcommandenable& q) { q.setcheck((mirror_view & 1) ? 1 : 0); }));
  auto horizonlook = [](Tcommandenable& q) { q.enable(onsurface()); };
  for (int id : {2074, 2075, 2076, 2077}) add(toggler(id, M::none, "", 0, true, [id] { lookathorizon(id); }, horizonlook));

  // ---- Annotations ----
  add(missing(2065, M::annotations, "Aggiungi &campo oculare/fotocamera/CCD...", 0, why_annotations));
  add(missing(2064, M::annotations, "Aggiungi &testo...", 0, why_annotations));
  add(toggler(2062, M::annotations, "T&raccia oggetto...", 0, false, [] {
        if (pickmode == 2)
          closepickpopup();
        else if (pickmode == 0)
          openpickpopup(2, skyview);
      }, {}));
  t.back().notail = true;
  add(missing(2181, M::annotations, "&Muove campo di vista", 0, why_annotations));
  add(missing(2180, M::annotations, "C&ancella annotazione", 0, why_annotations));
  add(missing(2086, M::annotations, "Cance&lla tutte le annotazioni", 0, why_annotations));
  add(toggler(2205, M::annotations, "Ca&ncella tutti i contrassegni", 0, true, [] {
        if (yes(40580 - 40000, 40579 - 40000)) clearobjectmarks();  // "Questo cancellerà tutti i contrassegni ..."
      }, [](Tcommandenable& q) { q.enable(hasobjectmarks()); }));

  // ---- Settings ----
  add(missing(2027, M::settings, "&Stelle...", 0, why_settings));
  add(missing(2056, M::settings, "&Deep-sky...", 0, why_settings));
  add(missing(2050, M::settings, "&Pianeti...", 0, why_settings));
  add(missing(2058, M::settings, "&Asteroidi...", 0, why_settings));
  add(missing(2059, M::settings, "&Comete...", 0, why_settings));
  add(toggler(2035, M::settings, "&Visualizza satelliti", 0, false, [] {
        show_satellites ^= 1;
        recompute_requested = 1;
      }, [](Tcommandenable& q) { q.setcheck(show_satellites); }));
  add(missing(2046, M::settings, "Carica elementi &TLE", 0, why_settings));
  add(missing(2087, M::settings, "Co&lori...", 0, why_settings));
  add(missing(2804, M::settings, "&Legenda", 0, "legenda non ancora disponibile"));
  add(missing(2052, M::settings, "Li&nee di riferimento...", 0, why_settings));
  add(missing(2053, M::settings, "Cos&tellazioni...", 0, why_settings));
  add(missing(2089, M::settings, "In&quinamento luminoso...", 0, why_settings));
  for (auto [id, text] : {std::pair{1202, "Grafico ore di &buio..."}, {1203, "&Lunario del mese..."},
                          {1204, "&Altezze odierne..."}, {1205, "&Pianeti interni..."},
                          {1206, "&Visibilità istantanea..."}, {1207, "&Cartine supernovae..."}})
    if (id == 1202)
      add(toggler(id, M::settings, text, Qt::Key_G, false, [] { opendarknesswindow(skyview, almanacsettings()); }, {}));
    else if (id == 1203)
      add(toggler(id, M::settings, text, Qt::Key_L, false, [] { openlunario(skyview, almanacsettings()); }, {}));
    else
      add(missing(id, M::settings, text, 0, why_tools));
  add(toggler(1201, M::none, "", 0, true, [] {
        centreonbodyindex(bodysaturn);
        setzoomstep(221);
      }, {}));
  add(missing(2060, M::settings, "Cerca stella di &guida...", 0, why_telescope));
  add(missing(2036, M::settings, "Controllo &telescopio...", 0, why_telescope));
  // The eclipse searches: no undo snapshot (a map click takes its own).
  add(toggler(2034, M::settings, "&Eclissi di Luna...", 0, false,
              [] { runlunareclipsesearch(skyview, programeclipsehost()); }, {}));
  add(toggler(2043, M::settings, "Eclissi di &Sole...", 0, false,
              [] { runsolareclipsesearch(skyview, programeclipsehost()); }, {}));
  add(toggler(2209, M::settings, "Satelliti di Giove...", 0, false,
              [] { opengioviario(skyview, almanacsettings()); }, {}));
  add(toggler(2069, M::none, "", 0, false, [] {
        if (openredspotdialog(skyview) == 1) {
          preferences.redspotlongitude = redspot_longitude;
          view_dirty = 1;
          skyview->update();
        }
      }, {}));
  add(toggler(2032, M::settings, "Passo dei   add(toggler(2032, M::none, "", 0, false, [] { runkeysdialog(skyview); }, {}));tasti...", 0, false, [] { runkeysdialog(skyview); }, {}));
  add(missing(2014, M::none, "", 0, why_settings));
  add(missing(2061, M::none, "", 0, why_settings));

  // ---- Display switches (toolbar buttons and their popups) ----
  auto master = [&add](int id, std::int32_t& x, bool bodies) {
    add(toggler(id, M::none, "", 0, true, [&x, bodies] {
          x = 1 - x;
          if (bodies) recompute_requested = 1;
        }, check(x)));
  };
  master(2001, show_stars, false);
  master(2003, show_planets, true);
  master(2004, reinterpret_cast<std::int32_t&>(show_asteroids), true);
  master(2015, reinterpret_cast<std::int32_t&>(show_comets), true);
  master(2096, reinterpret_cast<std::int32_t&>(show_deepsky), false);
  master(2097, show_constellations, false);
  master(2098, show_reference_lines, false);
  auto plain = [&add](int id, std::int32_t& x) {
    add(toggler(id, M::none, "", 0, true, [&x] { x = !x; }, check(x)));
  };
  plain(2028, show_star_names);
  plain(2007, show_bayer_letters);
  plain(2110, show_flamsteed_numbers);
  plain(2111, reinterpret_cast<std::int32_t&>(use_usno_stars));
  plain(2109, reinterpret_cast<std::int32_t&>(show_star_colours));
  plain(2105, show_all_dark_nebulae);
  plain(2175, deepsky_by_size);
  plain(2112, asteroids_to_deepsky_mag);
  plain(2113, comets_to_deepsky_mag);
  add(toggler(2106, M::none, "", 0, true, [] { hide_big_clusters = 1 - hide_big_clusters; },
              [](Tcommandenable& q) { q.setcheck(hide_big_clusters == 0 ? 1 : 0); }));
  add(toggler(2009, M::none, "", 0, true, [] { deepsky_labels ^= 1; }, checkbit(deepsky_labels, 1)));
  add(toggler(2174, M::none, "", 0, true, [] { deepsky_labels ^= 2; }, checkbit(deepsky_labels, 2)));
  for (auto [id, chartid] : {std::pair{2078, 1103}, {2079, 1104}, {2080, 1170}, {2081, 1171}})
    add(chart(id, M::none, "", 0, chartid));
  add(missing(2107, M::none, "", 0, why_settings));
  add(missing(2108, M::none, "", 0, why_settings));
  // Group options.
  auto option = [&add](int id, Tgroup (*g)(), std::int32_t& x, bool snap = true) {
    add(toggler(id, M::none, "", 0, snap, [g, &x] { groupoption(g(), x); }, check(x)));
  };
  auto bit = [&add](int id, Tgroup (*g)(), std::int32_t& x, int b, bool snap = true) {
    add(toggler(id, M::none, "", 0, snap, [g, &x, b] { groupbit(g(), x, b); }, checkbit(x, b)));
  };
  add(toggler(2002, M::none, "", 0, true, [] {
        std::int32_t& x = reinterpret_cast<std::int32_t&>(show_deepsky_symbols);
        if (groupyes(group_deepsky())) x = 1; else x = 1 - x;
      }, check(reinterpret_cast<std::int32_t&>(show_deepsky_symbols))));
  option(2066, group_deepsky, show_deepsky_images);
  t.back().key = Qt::Key_R;
  option(2016, group_deepsky, show_milky_way);
  option(2006, group_constellations, show_constellation_figures);
  option(2010, group_constellations, show_constellation_bounds);
  for (auto [id, mode] : {std::pair{2115, 3}, {2116, 1}, {2117, 2}})
    add(toggler(id, M::none, "", 0, true, [mode = mode] { constellationnames(mode); },
                checkequal(constellation_names, mode)));
  add(toggler(2005, M::none, "", 0, true, [] {
        if (groupyes(group_constellations())) constellation_names = 1; else constellation_names = !constellation_names;
      }, [](Tcommandenable& q) { q.setcheck(constellation_names != 0 ? 1 : 0); }));
  option(2211, group_lines, show_graduated_scales);
  bit(2049, group_lines, equatorial_lines, 2);
  bit(2008, group_lines, equatorial_lines, 1);
  t.back().key = Qt::Key_Q;
  option(2037, group_lines, show_meridian);
  t.back().enable = [](Tcommandenable& q) {
    q.enable(!observer_absolute);
    q.setcheck(show_meridian ? 1 : 0);
  };
  option(2039, group_lines, show_altaz_grid);
  t.back().key = Qt::Key_I;
  t.back().enable = [](Tcommandenable& q) {
    q.enable(!observer_absolute);
    q.setcheck(show_altaz_grid ? 1 : 0);
  };
  option(2038, group_lines, show_ecliptic);
  t.back().key = Qt::Key_E;
  option(2147, group_lines, show_ecliptic_grid);
  t.back().key = shift | Qt::Key_E;
  option(2146, group_lines, show_galactic_equator);
  option(2210, group_lines, show_galactic_grid);
  option(2018, group_lines, show_centre_cross);
  bit(2193, group_lines, sky_marks, 1, false);
  bit(2194, group_lines, sky_marks, 2, false);
  bit(2202, group_lines, screen_overlays, 1, false);
  bit(2203, group_lines, screen_overlays, 2, false);
  bit(2204, group_lines, screen_overlays, 4, false);
  bit(2100, group_planets, show_planet_limb, 1);
  bit(2101, group_planets, show_planet_grid, 1);
  bit(2102, group_planets, show_planet_terminator, 1);
  bit(2103, group_planets, show_planet_names, 1);
  bit(2168, group_planets, show_surface_names, 1);
  bit(2104, group_planets, planets_to_star_mag, 1);
  bit(2171, group_planets, orbit_flags, 1);
  bit(2172, group_planets, show_outer_orbits, 1);
  bit(2068, group_planets, orbit_flags, 2);
  bit(2067, group_planets, sky_marks, 4);
  bit(2099, group_planets, enlarged_bodies, 2);
  bit(2091, group_planets, enlarged_bodies, 1);
  bit(2212, group_planets, show_zodiacal_light, 1);
  bit(2114, group_comets, minor_body_flags, 1);
  bit(2169, group_comets, minor_body_flags, 2);
  bit(2170, group_asteroids, minor_body_flags, 4);

  // ---- Script, slide show and window mode ----
  for (auto [id, text, key] : {std::tuple{2131, "&Nuovo script", 0}, {2139, "&Apri script...", 0},
                               {2138, "&Salva script", 0}, {2137, "&Modifica script...", 0},
                               {2132, "&Esegui script", 0}, {2190, "Esegui dalla &diapositiva...", 0},
                               {2092, "", 0}, {2093, "", 0}, {2133, "", Qt::Key_PageUp + 0},
                               {2134, "", Qt::Key_PageDown + 0}, {2135, "", 0}, {2136, "", 0}})
    add(missing(id, id == 2092 || id == 2093 || id >= 2133 ? M::none : M::script, text, key, why_script));
  add(toggler(2140, M::none, "", Qt::Key_F11, false, [] {
        const int mode = windowmodestate.windowmode - 1;
        setfullscreen(mode < 0 ? 2 : mode);
      }, {}));
  add(toggler(2197, M::none, "", ctrl | Qt::Key_F11, false, [] {
        if (windowmodestate.windowmode != 0) setcursorhidden(!windowmodestate.cursorhidden);
      }, {}));

  // ---- Developer menu ----
  // "planets.txt" goes to the per-user data folder; a file that cannot be written is said.
  add(toggler(2048, M::debug, "Crea file posizioni pianeti", 0, false, [] {
        const std::string folder = platform::userdatafolder();
        platform::makefolders(folder);
        const Tstatus status = writeplanetstable(folder + "planets.txt");
        if (!status.ok()) platform::message(status.message, uistring(ui::redspot_errorcaption));
        skyview->update();
      }, {}));
  add(missing(2124, M::debug, "Controlla integrità &heap...", 0, why_developer));
  add(toggler(2127, M::debug, "Visualizza limiti &settori...", 0, true,
              [] { painterstate.show_sector_grid = 1 - painterstate.show_sector_grid; },
              [](Tcommandenable& q) { q.setcheck(painterstate.show_sector_grid ? 1 : 0); }));
  add(missing(2128, M::debug, "Controlla &utilizzo memoria...", 0, why_developer));
  add(missing(2129, M::debug, "Istruzioni MMX", 0, why_developer));
  add(missing(2200, M::debug, "Usa DirectDraw", 0, why_developer));
  add(toggler(2130, M::debug, "Mostra tempi di esecuzione", 0, false, [] {
        if (startdebug) painterstate.show_profiling = !painterstate.show_profiling;
      }, [](Tcommandenable& q) { q.setcheck(painterstate.show_profiling ? 1 : 0); }));
  add(toggler(2198, M::debug, "Update time data", 0, false, [] {}, {}));
  add(missing(2199, M::debug, "Use new globular Vistane", 0, why_developer));
  add(toggler(2201, M::debug, "Crea campo composito", 0, true, [] { makecompositefield(); }, {}));
  add(chart(1109, M::debug, "Edit &Vistane", 0));
  add(chart(1110, M::debug, "Edit &Outlines", 0));
  add(toggler(2191, M::none, "", 0, false, [] {}, {}));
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

const Tcommandrow* commandrow(int id) {
  static const std::map<int, const Tcommandrow*> index = [] {
    std::map<int, const Tcommandrow*> m;
    for (const Tcommandrow& r : commandtable()) m.emplace(r.id, &r);
    return m;
  }();
  const auto it = index.find(id & 0xFFFF);
  return it == index.end() ? nullptr : it->second;
}

void menucommand(int id) {
  id &= 0xFFFF;
  // Presentation mode: no command has any effect.
  if (services.scriptbarshown && services.scriptbarshown()) return;
  // The developer editors of the chart see every command first (Escape leaves them).
  if ((painterstate.outline_editor_mode && outlineeditorcommand(id) == 0) ||
      (painterstate.image_registration_mode && backgroundimagecommand(id) == 0)) {
    invalidateview();
    return;
  }
  const Tcommandrow* row = commandrow(id);
  bool tail = true;
  if (id == 1304) {
    // Escape: close an open lock or track choice first.
    if (pickmode != 0) {
      closepickpopup();
    } else {
      skyviewcommand(1304);
    }
  } else if (!row) {
    skyviewcommand(id);
  } else if (row->unavailable) {
    return;
  } else {
    if (row->snapshot && services.undosnapshot) services.undosnapshot();
    if (row->action)
      row->action();
    else
      skyviewcommand(id);
    tail = !row->notail;
  }
  if (!tail) return;
  if (id == 2084 || id == 2092) refreshtoolbar();
  view_dirty = 1;
  invalidateview();
}

void menucommandenable(Tcommandenable& query) {
  const Tcommandrow* row = commandrow(query.id);
  if (!row) return;
  if (row->unavailable) {
    query.enable(false);
    return;
  }
  query.enable(true);
  if (row->enable) row->enable(query);
}

void installdispatcher() {
  setdefaultcommandhandler([](int id) { menucommand(id); });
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
      action->setText(QString::fromUtf8(platform::cp1252toutf8(q.text).c_str()));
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
      Tcommandenable q = querycommand(r.id);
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
    const int id = r.id;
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
    std::snprintf(line, sizeof line, "%d %s: %s", r.id, r.text, r.unavailable);
    out.emplace_back(line);
  }
  return out;
}
