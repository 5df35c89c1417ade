// The rows of the developer's menu "Debug", shown with debugging on (see shell/menucommands.h).
#include "shell/menucommands.h"

#include <cstdio>
#include <string>

#include "annotations/script.h"
#include "chart/frame/commands.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/fovframes.h"
#include "chart/startup/chartstate.h"
#include "chart/view/framestate.h"
#include "core/base/filenotices.h"
#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "raster/rasterpoly.h"
#include "shell/skyview.h"
#include "shell/splash.h"
#include "tools/planettable.h"
#include "widgets/windowservices.h"

namespace {

using namespace menurows;

// "planets.txt" goes to the per-user data folder; a file that cannot be written is said.
void planetpositionsfile() {
  const std::string folder = platform::userdatafolder();
  platform::makefolders(folder);
  const Tstatus status = writeplanetstable(folder + "planets.txt");
  if (untoldsavefailure(status.code))
    windowservices.notice(skyview, status.message, uistring(ui::redspot_errorcaption));
  skyview->update();
}

// The messages of the heap check and of the memory use, with debugging on.
void heapcheck() {
  if (!startdebug) return;
  char text[40];
  std::snprintf(text, sizeof text, "heapcheck()=%d", checkheap());
  windowservices.notice(skyview, text, "Controllo integrit\xE0 heap");
}
void memoryuse() {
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
}

// The switch between the two polygon fillers: bilinear texel filtering or the nearest texel.
void polygonfiller() {
  if (startdebug) rasterpolystate.bilinear = !rasterpolystate.bilinear;
}

// The direct way of showing frames, from the frame buffer's own memory; once switched off it stays off for the run
// and frames are shown from a copy.
void directdrawoff() {
  skyviewstate.directdraw = false;
  skyviewstate.displayinvalid = true;
}

// The painter's times drawn over the chart.
void profiling() {
  if (startdebug) painterstate.show_profiling = !painterstate.show_profiling;
}

// The developer's list of the script's actions.
void scriptactionlist() {
  if (startdebug) showscriptactions();
}

constexpr Tcommandrow rows[] = {
    item(C::planetpositionsfile, M::debug, "Crea file posizioni pianeti", 0, planetpositionsfile),
    item(C::heapcheck, M::debug, "Controlla integrità &heap...", 0, heapcheck),
    item(C::sectorgrid, M::debug, "Visualizza limiti &settori...", 0,
         [] { painterstate.show_sector_grid = 1 - painterstate.show_sector_grid; },
         [](Tcommandenable& q) { checkif(q, painterstate.show_sector_grid); }, snap),
    item(C::memoryuse, M::debug, "Controlla &utilizzo memoria...", 0, memoryuse),
    item(C::mmx, M::debug, "Istruzioni MMX", 0, polygonfiller,
         [](Tcommandenable& q) { checkif(q, rasterpolystate.bilinear); }),
    item(C::directdraw, M::debug, "Usa DirectDraw", 0, directdrawoff,
         [](Tcommandenable& q) { checkif(q, skyviewstate.directdraw); }),
    item(C::profiling, M::debug, "Mostra tempi di esecuzione", 0, profiling,
         [](Tcommandenable& q) { checkif(q, painterstate.show_profiling); }),
    item(C::scriptactionlist, M::debug, "Mostra lista azioni script", 0, scriptactionlist),
    item(C::updatetimedata, M::debug, "Update time data", 0, [] {}),
    item(C::clusterstarlists, M::debug, "Use new globular Vistane", 0,
         [] { backgroundstate.useclusterstarlists = !backgroundstate.useclusterstarlists; },
         [](Tcommandenable& q) { checkif(q, backgroundstate.useclusterstarlists); }),
    item(C::compositefield, M::debug, "Crea campo composito", 0, [] { makecompositefield(); }, nullptr, snap),
    item(C::editpictures, M::debug, "Edit &Vistane", 0, startpictureeditor),
    item(C::editoutlines, M::debug, "Edit &Outlines", 0, startoutlineeditor),
    hidden(C::noaction, 0, [] {}),
};

}  // namespace

std::span<const Tcommandrow> developermenurows() { return rows; }
