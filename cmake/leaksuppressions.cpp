// The leak checker's suppressions of every executable of a sanitizer build (linked into each one by the top-level
// CMakeLists.txt): the system libraries below Qt keep some allocations until exit, and PulseAudio (under the media
// back end) keeps its context when no sound server answers.
extern "C" const char* __lsan_default_suppressions();  // NOLINT: the sanitizer's hook
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libglib-2.0.so\n"
         "leak:libpulse.so\n";
}
