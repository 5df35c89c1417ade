// The state of the frame being drawn.
#include "chart/view/framestate.h"

#include <chrono>

// Constant-initialised, so static initialisers in other files already find the defaults.
constinit Tpainterstate painterstate;

std::int64_t readtimestamp() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool raisestarprompt() {
  // Once raised, later calls return false until starprompt_armed is set again.
  if (!painterstate.starprompt_armed) return false;
  painterstate.starprompt_armed = 0;
  painterstate.starprompt_pending = 1;
  return true;
}
