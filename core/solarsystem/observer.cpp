// The observer's state with its start-up values (see core/solarsystem/observer.h).
#include "core/solarsystem/observer.h"

constinit Tobserverstate observerstate;
