// The chart library's state as one.
#include "chart/startup/chartstate.h"

#include "chart/frame/commands.h"
#include "chart/frame/painter.h"
#include "chart/layers/backgroundimages.h"
#include "chart/layers/charttextures.h"
#include "chart/layers/constellations.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/fovframes.h"
#include "chart/layers/grids.h"
#include "chart/layers/horizon.h"
#include "chart/layers/skysurfaces.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stars.h"
#include "chart/layers/texturedpoly.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/clock.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/primitives.h"
#include "raster/bodytextures.h"
#include "raster/texture.h"
#include "sky/sectors.h"

void resetchartstate() {
  // What a start loaded, while the records still say what it was.
  freeskyview();
  for (Ttexture* t : {&charttextures.galaxy, &charttextures.planetary, &charttextures.nebula, &charttextures.corona,
                      &charttextures.coma, &charttextures.tail})
    freetexture(*t);
  // view/
  displaywords.reset();
  chartcolourstate.reset();
  viewstate.reset();
  simulationclock.reset();
  simulationclock.window = nullptr;
  simulationclock.film = Tfilmclock{};
  printobjects = Tprintobjects{};
  resetdashphase();
  // layers/
  resetstarlayer();
  resetdeepskylayer();  // with the outlines and the background pictures
  resetsolarsystemlayers();
  constellationdata.reset();
  horizonstate.reset();
  gridstate.reset();
  fieldsofview.reset();
  skysurfaces.reset();
  solidbodies.reset();
  printimage.reset();
  // frame/ (the painter's state and stage times; the clients of the libraries above are removed)
  resetpainter();
  painterclients = Tpainterclients{};
  chartcommandstate.reset();
  // startup/
  loaderstate = Tloaderstate{};
}

Tchartmemory chartmemory() {
  Tchartmemory m;
  m.sectors = sectorstore.loadedsectors;
  m.starbytes = sectorstore.totalstarbytes;
  m.deepskybytes = sectorstore.totaldeepskybytes;
  if (backgroundset) {
    m.pictures = backgroundset->loadedcount;
    m.picturebytes = backgroundset->memory;
  }
  m.texturebytes = bodytextures.bytesinuse;
  return m;
}
