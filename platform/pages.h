// Memory pages brought in ahead of their first use.
#pragma once

#include <cstddef>

namespace platform {

// Brings the whole pages inside the block into memory and writes each once without changing what it holds: a
// block that the system gives page by page at first touch (a window's fresh image shared with the display server)
// costs its faults here, on the caller's thread, instead of in the first copy into it. Safe while other threads
// read and write the block. True when done (false: nothing happened, the pages come at their first touch).
bool prefaultpages(const void* block, std::size_t bytes);

}  // namespace platform
