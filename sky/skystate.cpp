// One reset for the sky module (see sky/skystate.h).
#include "sky/skystate.h"

#include "sky/catalogs.h"
#include "sky/find.h"
#include "sky/galaxy.h"
#include "sky/sectors.h"
#include "sky/usno.h"
#include "sky/visibility.h"

// Resets the module's records in sequence, through their own functions or by assignment.
void resetskystate() {
  freesectorstore();
  sectorstorehooks = Tsectorstorehooks{};
  skysettings.reset();
  visibilitystate.reset();
  resetgalaxyindex();
  sectorallocationfailures = 0;
  // Also clears the USNO folder and restores the USNO-A2.0 disc table, so other choices must be
  // set again.
  usnofield.reset();
  resetcatalogstate();
  findstate.reset();
}
