// The rows of the menu "Impostazioni" and its submenu "Visualizza..." (see shell/menucommands.h).
#include "shell/menucommands.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "chart/view/camera.h"
#include "chart/view/framestate.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "eclipses/windows/searchdialogs.h"
#include "settings/sites.h"
#include "settings/windows/settingswindows.h"
#include "settings/windows/skywindows.h"
#include "shell/eclipsehost.h"
#include "shell/mainframe.h"
#include "shell/pointing.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "telescope/windows/guidestarwindows.h"
#include "telescope/windows/panel.h"
#include "tools/windows/almanacwindows.h"
#include "tools/windows/minorbodywindows.h"
#include "tools/windows/skyalmanacwindows.h"
#include "widgets/progress.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

namespace {

using namespace menurows;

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

// "Visualizza satelliti": the scene is computed again with or without them.
void showsatellites() {
  show_satellites ^= 1;
  recompute_requested = 1;
}

// "Legenda": opens the legend, or closes it when it is shown.
void legend() {
  if (legendshown())
    closelegenda();
  else
    openlegenda(skyview);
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

// The toolbar's Saturn: the view centred on it at a magnification that shows its rings.
void centresaturn() {
  centreonbodyindex(bodysaturn);
  setzoomstep(221);
}

// The telescope windows: their preferences set first.
void guidestars() {
  telescopewindowsready();
  findguidestars(skyview);
}
void telescopecontrol() {
  telescopewindowsready();
  opentelescopecontrol(mainframe);
}

// Jupiter's red spot: a changed longitude is drawn at once (and kept in the preferences at exit).
void redspot() {
  if (openredspotdialog(skyview) == 1) {
    view_dirty = 1;
    skyview->update();
  }
}

constexpr Tcommandrow rows[] = {
    item(C::starsettings, M::settings, "&Stelle...", 0, [] { dialogwithsnapshot(runstardialog); }),
    item(C::deepskysettings, M::settings, "Deep-s&ky...", 0, [] { dialogwithsnapshot(rundeepskydialog); }),
    item(C::planetsettings, M::settings, "&Pianeti...", 0, [] { dialogwithsnapshot(runplanetsdialog); }),
    item(C::asteroidsettings, M::settings, "&Asteroidi...", 0, [] { dialogwithsnapshot(runasteroiddialog); }),
    item(C::cometsettings, M::settings, "&Comete...", 0, [] { dialogwithsnapshot(runcometdialog); }),
    item(C::showsatellites, M::settings, "Vis&ualizza satelliti", 0, showsatellites,
         [](Tcommandenable& q) { q.setcheck(show_satellites); }),
    item(C::loadtle, M::settings, "Carica elementi TLE", 0, loadtlecommand),
    item(C::colours, M::settings, "Colo&ri...", 0, [] { runcolourdialog(skyview); }),
    item(C::legend, M::settings, "&Legenda", 0, legend,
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
    hidden(C::centresaturn, 0, centresaturn, nullptr, snap),
    item(C::guidestars, M::settings, "Cerca stella di &guida...", 0, guidestars),
    item(C::telescopecontrol, M::settings, "Co&ntrollo telescopio...", 0, telescopecontrol),
    // The eclipse searches: no undo snapshot (a map click takes its own).
    item(C::lunareclipses, M::settings, "&Eclissi di Luna...", 0,
         [] { runlunareclipsesearch(skyview, programeclipsehost()); }),
    item(C::solareclipses, M::settings, "Eclissi &di Sole...", 0,
         [] { runsolareclipsesearch(skyview, programeclipsehost()); }),
    item(C::jupitersatellites, M::settings, "Satelliti di Giove...", 0,
         [] { opengioviario(skyview, almanacsettings()); }),
    hidden(C::redspot, 0, redspot),
    item(C::keysdialog, M::settings, "Passo dei tasti...", 0, [] { runkeysdialog(skyview); }),
    separator(M::settings),
    // The frame's submenu "Visualizza...".
    item(C::statusbars, M::settingsview, "Barra di &stato", 0, [] { mainframe->frameviewcommand(C::statusbars); },
         [](Tcommandenable& q) { checkif(q, statusbarsshown); }, frame),
    item(C::toolbar, M::settingsview, "Zona dei &bottoni", 0, [] { mainframe->frameviewcommand(C::toolbar); },
         [](Tcommandenable& q) { checkif(q, toolbarshown); }, frame),
    item(C::wholesky, M::settingsview, "&Tutto il cielo", 0, [] { mainframe->frameviewcommand(C::wholesky); },
         [](Tcommandenable& q) { checkif(q, mainframe && mainframe->wholeskyshown()); }, frame),
};

}  // namespace

std::span<const Tcommandrow> settingsmenurows() { return rows; }
