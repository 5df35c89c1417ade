// What the program frees when the system asks for memory (shell/memorypressure.h). No Qt.
#pragma once

// Frees cached memory: 100 planet textures, then 1000 units of the sky store's caches (background pictures, the
// USNO-A field, sky sectors), whatever is there.
void reclaimmemory();
