// One reset for every record of core (see core/model/corestate.h).
#include "core/model/corestate.h"

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/columns.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/scene.h"

void resetcorestate() {
  calendarsettings.reset();
  clockstate.reset();
  referenceframes.reset();
  projectionstate.reset();
  atmosphere.reset();
  datafilestate.reset();
  observerstate.reset();
  bodystate.reset();
  freebodytable();
  ephemerisstate.reset();
  situationasteroids = Tminorbodylist{};
  situationcomets = Tminorbodylist{};
  minorbodytablestate.reset();
  columnformat = Tcolumnformat{};
  scenestate.reset();
  vieworientation.reset();
  skymodelstate.reset();
  skyhooks.reset();
}
