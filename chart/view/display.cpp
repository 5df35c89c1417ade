// The display words with their start-up defaults.
#include "chart/view/display.h"

constinit Tdisplaywords displaywords;
