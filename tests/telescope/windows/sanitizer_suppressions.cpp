// LeakSanitizer suppressions of this test program: fontconfig keeps caches that it frees at no exit.
extern "C" const char* __lsan_default_suppressions();  // NOLINT: the sanitizer's hook
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
