// What the program frees when the system asks for memory (see shell/memoryrelief.h).
#include "shell/memoryrelief.h"

#include "raster/bodytextures.h"
#include "sky/sectors.h"

void reclaimmemory() {
  for (int i = 0; i < 100; ++i) evicttexture(-1);
  for (int i = 0; i < 1000; ++i) freeleastusedsector(0);
}
