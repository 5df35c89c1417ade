// Invariants of the fuzz bodies, shared by the libFuzzer targets and the replay tests of the ordinary suite.
//
// FUZZCHECK(condition) stops a fuzz target at once (a trap: libFuzzer keeps the input that did it). In a replay
// test the same failure becomes a test failure that names the input, the invariant and its line, and the
// replay goes on with the next input. fuzzreplay::run also names the input when the process dies under it
// (a sanitizer report), so that every failure says which input to look at.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

// The death callback lives in the sanitizer runtime: only a build that links one (ASan under gcc or clang) may
// call it, though the header is installed with the compiler either way.
#if defined(__SANITIZE_ADDRESS__)
#define FUZZCHECK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZCHECK_SANITIZED 1
#endif
#endif
#if defined(FUZZCHECK_SANITIZED) && defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FUZZCHECK_DEATH_CALLBACK 1
#endif
#endif

namespace fuzzreplay {

// A failed invariant while replaying.
struct Tfailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The input being replayed (empty outside a replay).
inline std::string& currentinput() {
  static std::string input;
  return input;
}

inline void failed(const char* condition, const char* file, int line) {
  if (currentinput().empty()) __builtin_trap();
  throw Tfailure(std::string(file) + ":" + std::to_string(line) + ": " + condition);
}

#ifdef FUZZCHECK_DEATH_CALLBACK
inline void onsanitizerdeath() {
  if (!currentinput().empty()) std::fprintf(stderr, "fuzz replay: the input was %s\n", currentinput().c_str());
}
#endif

// Runs one fuzz body over one input; `input` names it (how it was made from the fixture). A failed invariant
// is returned as "input <input>: <file>:<line>: <condition>"; empty when the body held.
template <class Body>
std::string run(const std::string& input, Body&& body) {
#ifdef FUZZCHECK_DEATH_CALLBACK
  static const bool installed = (__sanitizer_set_death_callback(onsanitizerdeath), true);
  (void)installed;
#endif
  currentinput() = input.empty() ? std::string("(unnamed input)") : input;
  std::string failure;
  try {
    body();
  } catch (const Tfailure& e) {
    failure = "input " + currentinput() + ": " + e.what();
  }
  currentinput().clear();
  return failure;
}

}  // namespace fuzzreplay

#define FUZZCHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzzreplay::failed(#condition, __FILE__, __LINE__))
