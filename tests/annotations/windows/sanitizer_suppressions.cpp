// The leak checker's suppressions of the slide-show window tests: fontconfig keeps its caches until exit.
extern "C" const char* __lsan_default_suppressions();  // NOLINT: the sanitizer's hook
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
