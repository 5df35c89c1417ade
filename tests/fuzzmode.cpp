// Linked into every fuzz program and into nothing else: the fuzz programs' mode is on before the first input.
#include "platform/platform.h"

namespace {
[[maybe_unused]] const bool fuzzing = (platform::fuzzingmode() = true);
}  // namespace
