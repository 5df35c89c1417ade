// The libjpeg error manager of the raster library's JPEG code (the image files and the film frames).
//
// libjpeg reports errors by longjmp: errors jump back to the caller's setjmp and messages are discarded. A
// function that uses it keeps its objects with destructors outside the guarded region (declared before
// setjmp), so that a jump skips no destructor.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct Tjpegerror {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] inline void jpegerrorexit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Tjpegerror*>(cinfo->err)->jump, 1);
}
inline void jpegdiscardmessage(j_common_ptr) {}

inline void setupjpegerror(Tjpegerror& error) {
  jpeg_std_error(&error.mgr);
  error.mgr.error_exit = jpegerrorexit;
  error.mgr.output_message = jpegdiscardmessage;
}
