// The ISS's NORAD two-line elements of 2018 January 20 (epoch 21:33 UT), loaded as the program's only
// artificial satellite: the tests of the satellites' places, rows, pointing and drawing share them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/solarsystem/artsat.h"

// Writes the elements to a scratch file, loads them and removes the file. Use under ASSERT_NO_FATAL_FAILURE.
inline void loadisselements() {
  const std::string path = testing::TempDir() + "quilmar-iss-elements.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("ISS (ZARYA)\n"
               "1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992\n"
               "2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614\n",
               f);
    std::fclose(f);
  }
  const int code = loadsatellites(path.c_str()).code;
  std::remove(path.c_str());
  ASSERT_EQ(code, 0);
}
