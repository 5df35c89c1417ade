#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
inline void tracepoint(const char* what) {
  static const bool on = std::getenv("QUILMAR_TRACE") != nullptr;
  if (!on) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::fprintf(stderr, "TRACE %.3f %ld %s\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6, u.ru_minflt, what);
}
