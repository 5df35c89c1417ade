// The observer's state with its start-up values (see core/solarsystem/observer.h).
#include "core/solarsystem/observer.h"

int observer_body = 3;
int observer_absolute = 0;
int observer_at_centre = 0;
double observer_latitude = 0;
double observer_longitude = 0;
double observer_height = 0;
int observer_near_flag = 1;
int site_changed = 1;
double sea_level_pressure = 1013.0;

Tcameranode skycamera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
Tcameranode skycamera_prev = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};

T3dvector observeroffset = {0, 0, 0}, observeroffset1s = {0, 0, 0};
T3dvector observerbodyposition = {0, 0, 0};
T3x3matrix observerbodymatrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
T3dvector aberrationvector = {0, 0, 0};
int observer_in_space = 0;
int observer_far = 0;
double pressureratio = 1.0;
