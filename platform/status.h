// The error convention of the library code (platform, core, sky, raster and the modules above them that are
// not the window):
//
// - A function that can fail reports it in its result and never shows or asks anything (notices go through
//   platform::postnotice; questions belong to the window and the program's top level).
// - Where the caller needs to know why, the result is a Tstatus: a code and a message, by value. Code 0 is
//   success; failures are negative codes that the function's header lists, named as constants of its module.
//   The message is for people: a Windows-1252 text naming the file, the line and the reason, ready for a
//   notice or a log. Nothing keeps the last error in a process-wide variable, and no text is returned in a
//   static buffer: texts are returned as std::string.
// - Where the reason is fixed by the code alone (a bounded reader that rejects its input, a lookup that finds
//   nothing), the result may be the plain int code or a bool, as the header documents.
// - Only the program's top level turns failures into exit codes.
#pragma once

#include <string>
#include <utility>

struct Tstatus {
  int code = 0;         // 0 success, else the function's negative failure code
  std::string message;  // empty on success

  // Read by name, never as a number or a truth value: `if (status.failed())`, `if (load(...).ok())`.
  bool ok() const { return code == 0; }
  bool failed() const { return code != 0; }

  static Tstatus success() { return {}; }
  static Tstatus failure(int failurecode, std::string text) { return {failurecode, std::move(text)}; }
};
