// The chart services record and the shared chart flags.
#include "shell/services.h"

Tservices services;
