// The chart services record and the shared chart flags.
#include "shell/services.h"

int view_dirty = 1;
Tservices services;
