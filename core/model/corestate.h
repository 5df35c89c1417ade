// The state of core in one place: which records hold it and the one call that puts them all back.
//
// Every module of core keeps its state in owned records with their start-up values as default member values;
// each record has reset(), and the names the rest of the program uses (currentjd, observer_body, skycamera,
// pointing_mode, ...) are references into the records. Nothing runs before main to set them up: every record
// is constant-initialised. The records, by folder:
//   base/        calendarsettings (calendar.h), clockstate and timescaletables (timescales.h), referenceframes
//                (frames.h), projectionstate (projection.h), atmosphere (refraction.h), datafilestate
//                (datafiles.h)
//   solarsystem/ observerstate (observer.h), bodystate and the run-time fields of bodytable (bodies.h),
//                ephemerisstate (ephemerides.h), minorbodylists (orbits.h), minorbodytablestate
//                (minorbodies.h), columnformat (columns.h), satellitestate (artsat.h), scenestate (scene.h)
//   model/       vieworientation (view.h), skymodelstate and skyhooks (skymodel.h)
// Copying a record copies that part of the chart's state (situation files, undo, a settings dialog's Cancel).
#pragma once

// Puts every record of core back to its start-up values, for tests and for a start from scratch. The tables
// read from the data folder stay loaded: the time-scale tables, the series of the ephemerides, the satellites'
// rotation terms and the Saturn series, the minor-body databases and the artificial satellites. The bodies
// restored from a situation file are dropped.
void resetcorestate();
