// The chart's start-up loader.
#include "chart/startup/loader.h"

#include <cstdio>
#include <new>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "chart/layers/atmosphere.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/charttextures.h"
#include "chart/layers/constellations.h"
#include "chart/layers/grids.h"
#include "chart/layers/horizon.h"
#include "chart/layers/objectcopies.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/layers/surface.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "core/base/datafiles.h"
#include "core/base/filenotices.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/artsat.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/sprites.h"
#include "sky/corrections.h"
#include "sky/names.h"
#include "sky/sectors.h"
#include "platform/platform.h"

constinit Tloaderstate loaderstate;

void Tloaderclient::step(const std::string&) {}
void Tloaderclient::note(const std::string&) {}
int Tloaderclient::configuration(std::string&) { return 0; }
int Tloaderclient::situation(std::string&) { return 0; }

namespace {

// The notes of the start: kept in loaderstate.notes, and told to the window's client before the next step.
void note(const std::string& text) { loaderstate.notes.push_back(text); }

// The start-up in progress: its client and the notes told to it so far.
struct Tstart {
  Tloaderclient& client;
  std::size_t told = 0;
  ~Tstart() { tellnotes(); }

  void tellnotes() {
    for (; told < loaderstate.notes.size(); ++told) client.note(loaderstate.notes[told]);
  }
  void step(const std::string& text) {
    tellnotes();
    client.step(text);
  }
  void step(Tuitext text) { step(std::string(uistring(text))); }
};

// The result of a loading step (0 done, positive: noted with why and the start goes on, negative: minus the
// exit code); a fatal result fills `result` and returns false.
bool stepresult(int status, const char* what, const std::string& why, Tloadresult& result) {
  if (status < 0) {
    result.exitcode = -status;
    result.message = why;
    return false;
  }
  if (status > 0) note(std::string(what) + ": " + why);
  return true;
}

// Runs a loading step that takes the note.
template <class Tstep>
bool runstep(Tstep&& load, const char* what, Tloadresult& result) {
  std::string why;
  const int status = load(why);
  return stepresult(status, what, why, result);
}

// The chart's own loading steps.
// Whether an optional data file is there to be read later.
bool present(const char* name) {
  std::FILE* f = openoptionaldatafile(name);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The reason the build left in the data folder when it could not make the sky data (its catalogue packages could
// not be downloaded), while the sector headers are missing from the data folder; empty otherwise.
std::string unbuiltskyreason() {
  if (present(sectorheaderfile)) return {};
  std::FILE* f = openoptionaldatafile("dati\\skydata-unavailable.txt");
  if (!f) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  std::string reason = read ? std::string(line) : std::string();
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason.empty() ? std::string("motivo non indicato") : platform::utf8tocp1252(reason);
}

int loadsurfacestep(std::string& why) {
  // Read at the features' first use or after the first frame (chart/layers/surface.h).
  if (present("dati\\surface.dat")) {
    defersurfacefeatures();
    return 0;
  }
  freesurfacefeatures();
  why = "dati/surface.dat mancante o incompleto";
  return 1;
}

int loadbackgroundstep(std::string& why) {
  // The sector store frees a picture when its memory runs short.
  sectorstorehooks.releasebackgroundimage = releasebackgroundimage;
  createbackgroundset();
  const int index = loadbackgroundindex();
  updatebackgroundquads();
  loadstarlists();
  if (index == -2) {
    why = backgroundstate.lasterror;
    return 1;
  }
  return 0;
}

int loadpalettestep(std::string& why) {
  const int read = loadskypalettes();
  constexpr int files = skypalettesets * skypalettesteps + 1;
  if (read == files) return 0;
  why = std::to_string(files - read) + " tavolozze mancanti o illeggibili, il cielo resta nero";
  return 1;
}

// The processor probe: vendor, type, family, model and stepping, MMX and 3DNow!.
void probeprocessor(Tstart& start) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return;
  loaderstate.cpufeatures = 1;
  char vendor[13] = {};
  const unsigned words[3] = {b, d, c};
  for (int i = 0; i < 12; ++i) vendor[i] = static_cast<char>(words[i / 4] >> (8 * (i % 4)));
  char line[128];
  std::snprintf(line, sizeof line, uistring(ui::start_processor), vendor);
  start.step(line);
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    std::snprintf(line, sizeof line, uistring(ui::start_cpumodel), (a >> 12) & 3u, (a >> 8) & 15u, (a >> 4) & 15u, a & 15u);
    start.step(line);
    if (d & (1u << 23)) {
      loaderstate.cpufeatures |= 2;
      start.step(ui::start_mmx);
    }
  }
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d) &&
      (d & (1u << 31))) {
    loaderstate.cpufeatures |= 4;
    start.step(ui::start_3dnow);
  }
#endif
}

// One chart texture (with its palette when `palette` is given): 1 loaded, 0 not (noted).
int loadcharttexture(Ttexture& texture, const char* name, std::uint8_t* palette = nullptr) {
  freetexture(texture);
  std::FILE* f = openoptionaldatafile(name);
  if (!f) {
    note(platform::shownfilename(name) + ": file mancante, il livello resta spento");
    return 0;
  }
  if (loadtexturefrom(texture, palette, f, imagetga) == 0) return 1;
  freetexture(texture);
  // Perhaps only memory was short: free one unit of cached sky data (never fatally) and try once more.
  if (freeleastusedsector(0) == 0) {
    if (std::FILE* again = openoptionaldatafile(name)) {
      if (loadtexturefrom(texture, palette, again, imagetga) == 0) return 1;
      freetexture(texture);
    }
  }
  note(platform::shownfilename(name) + ": file illeggibile, il livello resta spento");
  return 0;
}

// The star sprites follow the star style alone: once the configuration has set it they are read (built and
// cached at a first start) on a thread of their own beside the steps before theirs. The notices of that thread
// are posted on the loading one when it takes the sprites.
class Tspriteload {
 public:
  Tspriteload()
      : thread_([this] {
          platform::Tnoticehold hold;
          try {
            status_ = loadstarbitmaps(&why_);
          } catch (const std::bad_alloc&) {
            status_ = -2;
            why_ = "Memoria insufficiente (loadstarbitmaps)";
          }
          notices_ = hold.take();
        }) {}
  ~Tspriteload() { join(); }
  Tspriteload(const Tspriteload&) = delete;
  Tspriteload& operator=(const Tspriteload&) = delete;
  // Waits for the sprites: loadstarbitmaps's result and its why.
  int take(std::string& why) {
    join();
    for (const platform::Tnotice& n : notices_) platform::postnotice(n.status, n.text, n.caption);
    notices_.clear();
    why = why_;
    return status_;
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  int status_ = 0;
  std::string why_;
  std::vector<platform::Tnotice> notices_;
  std::thread thread_;  // last: started once the rest is there
};

}  // namespace

int loaddeepskytextures() {
  return loadcharttexture(charttextures.galaxy, "dati\\galaxy.tga") +
         loadcharttexture(charttextures.planetary, "dati\\planetary.tga") +
         loadcharttexture(charttextures.nebula, "dati\\nebula.tga");
}

int loadcoronatexture() {
  return loadcharttexture(charttextures.corona, "dati\\corona.tga", charttextures.coronapalette.data());
}

int loadcomettextures() {
  return loadcharttexture(charttextures.coma, "dati\\comatext.tga", charttextures.comapalette.data()) +
         loadcharttexture(charttextures.tail, "dati\\tailtext.tga", charttextures.tailpalette.data());
}

Tloadresult loadskydata(Tloaderclient& client) {
  Tloadresult result;
  loaderstate.notes.clear();
  Tstart start{client};

  probeprocessor(start);
  start.step(ui::start_cdroms);
  scancdfolders();

  if (!runstep([&](std::string& why) { return client.configuration(why); }, "configurazione", result)) return result;
  Tspriteload sprites;

  start.step(ui::start_timescales);
  loadtimescales();

  start.step(ui::start_sectors);
  // Sky data the build could not make are not on any disc: the user is told so, and how to make them.
  if (const std::string reason = unbuiltskyreason(); !reason.empty()) {
    result.exitcode = sectorexitcode(sector_noheader);
    result.message = "I dati del cielo non sono stati costruiti: la compilazione non ha potuto scaricare i "
                     "cataloghi (" + reason + ").\n\nPer costruirli, dalla cartella dei sorgenti di Quilmar: "
                     "./scripts/run.sh (serve l'accesso all'archivio dei pacchetti).";
    return result;
  }
  if (sectorstore.headers.size() != static_cast<std::size_t>(sectorcount) && allocsectorstore() != sector_ok) {
    result.exitcode = sectorexitcode(sector_nomemory);
    result.message = uistring(ui::outofmemory);
    return result;
  }
  if (const int s = loadsectorstore(); s != sector_ok) {
    result.exitcode = sectorexitcode(s);  // the store has shown its message, unless a disc may be missing
    if (s == sector_medianeeded) {
      result.medianeeded = true;
      result.message = uistring(ui::headerreaderror);
    }
    return result;
  }

  start.step(ui::start_fonts);
  if (std::string why; loadchartfonts(&why) != 0) note("caratteri: " + why);

  start.step(ui::start_constellations);
  if (!runstep(loadconstellationstep, "costellazioni", result)) return result;
  // Objects of the label table and the surface features get their copies from the chart's tables.
  installchartobjects();

  start.step(ui::start_bodyrenderer);
  if (!runstep(loadbodyrenderer, "motore vettoriale", result)) return result;

  start.step(ui::start_colours);
  switch (loaddefaultcolours()) {
    case colourset_ok: break;
    case colourset_nofile: note(platform::shownfilename(defaultcolourfile) + ": file mancante, colori predefiniti"); break;
    default: note(platform::shownfilename(defaultcolourfile) + ": file non valido, colori predefiniti"); break;
  }

  start.step(ui::start_refraction);
  if (const int s = buildrefractiontables(); s != 0) {
    result.exitcode = 1;
    result.message = refractionerrortext(s);
    return result;
  }

  start.step(ui::start_grids);
  if (!stepresult(initaltazgrid(), "griglie", "", result)) return result;

  start.step(ui::start_spectral);
  if (!stepresult(buildspectraltable(), "dati spettrali", "", result)) return result;

  start.step(ui::start_time);
  initclock();
  if (loadskymodel() != 0) note("effemeridi: tabelle mancanti o danneggiate, i corpi restano fermi");

  start.step(ui::start_shapes);
  if (!runstep(loadbodyshapes, "forme oggetti", result)) return result;
  if (!runstep(loadsurfacestep, "formazioni superficiali", result)) return result;
  viewstate.reset();  // the camera at the origin, zoom step 12
  zoom_changed = 1;
  initj2000ecliptic();

  start.step(ui::start_bounds);
  if (!runstep(loadconboundsstep, "confini costellazioni", result)) return result;

  start.step(ui::start_sprites);
  if (std::string why; sprites.take(why) != 0) {
    result.exitcode = 1;
    result.message = why;
    return result;
  }

  start.step(ui::start_imagememory);
  if (!runstep(loadbackgroundstep, "immagini di sfondo", result)) return result;

  start.step(ui::start_corona);
  // No layer draws the deep-sky textures: they are read after the first frame; a missing one is noted now.
  for (Ttexture* t : {&charttextures.galaxy, &charttextures.planetary, &charttextures.nebula}) freetexture(*t);
  for (const char* name : {"dati\\galaxy.tga", "dati\\planetary.tga", "dati\\nebula.tga"})
    if (!present(name)) note(platform::shownfilename(name) + ": file mancante, il livello resta spento");
  loaderstate.deepskydeferred = true;
  loadcoronatexture();
  start.step(ui::start_comets);
  loadcomettextures();

  start.step(ui::start_flare);
  // Read at the first flare drawn or after the first frame (raster/sprites.h).
  if (present("dati\\flare.png"))
    deferflare();
  else
    note("dati/flare.png: file mancante o illeggibile, niente bagliore");

  start.step(ui::start_skypalettes);
  if (!runstep(loadpalettestep, "dati atmosferici", result)) return result;

  start.step(ui::start_satellites);
  // Shown satellites are read now; else at the list's first use or after the first frame
  // (core/solarsystem/artsat.h).
  if (show_satellites || !present("dati\\satellit.txt")) {
    if (loadsatellites("dati\\satellit.txt").failed()) note("dati/satellit.txt: file mancante o illeggibile");
  } else {
    defersatellites("dati\\satellit.txt");
  }

  start.step(ui::start_sites);  // read with the configuration
  chartdata_loaded = 1;

  start.step(ui::start_situation);
  if (!runstep([&](std::string& why) { return client.situation(why); }, "situazione iniziale", result)) return result;

  start.step(ui::start_done);
  return result;
}

void prepareforfirstframe(int clientwidth, int clientheight) {
  ensuretexture(sunslot);
  if (clientwidth > 0 && clientheight > 0) createbackbuffer(clientwidth, clientheight);
}

bool deferredchartdata() {
  return loaderstate.deepskydeferred || surfacestate.deferred || satellitestate.deferred != nullptr ||
         flaredeferred();
}

bool loaddeferredchartdata() {
  if (!deferredchartdata()) return false;
  if (loaderstate.deepskydeferred) {
    loaderstate.deepskydeferred = false;
    // Each was there at start-up: one that cannot be read now is told once, as any damaged data file.
    for (const auto& [texture, name] : {std::pair{&charttextures.galaxy, "dati\\galaxy.tga"},
                                        std::pair{&charttextures.planetary, "dati\\planetary.tga"},
                                        std::pair{&charttextures.nebula, "dati\\nebula.tga"}})
      if (present(name) && loadcharttexture(*texture, name) == 0)
        noticefile(name, platform::Tfileproblem::damaged);
  }
  // Each tells itself what it could not read.
  ensuresurfacefeatures();
  ensureflare();
  (void)ensuresatellites();
  return true;
}

int freeskyview() {
  if (!chartdata_loaded) return 0;
  freestarlists();
  freebackgroundset();
  freehorizonprofile();
  freebodyrenderer();
  solidbodies.reset();
  freeconbounds();
  freesurfacefeatures();
  freepalettes();
  for (Ttexture* t : {&charttextures.galaxy, &charttextures.planetary, &charttextures.nebula, &charttextures.corona,
                      &charttextures.coma, &charttextures.tail})
    freetexture(*t);
  freeflare();
  loaderstate.deepskydeferred = false;
  chartdata_loaded = 0;
  return 0;
}
