// The display words with their start-up defaults.
#include "chart/display.h"

constinit Tdisplaywords displaywords;
