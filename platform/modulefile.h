// Shared libraries that the program loads itself (the media module), checked before they are loaded.
#pragma once

#include <string>

namespace platform {

// Opens the shared library at `path` for loading and returns its descriptor (the caller closes it) when it
// is a regular file (a FIFO or a device is neither waited on nor read: opened without waiting, checked with
// fstat) holding a 64-bit ELF header whose program headers and loadable segments all lie inside the file.
// The loader maps those segments: one that reaches past the end of a file cut short would end the program
// with SIGBUS at its first use. -1 otherwise, with `why` naming the file and the reason (English, for the
// log). Load the library through descriptorpath(fd), so that what is loaded is the file checked.
int openloadablemodule(const std::string& path, std::string& why);

// The name under which the system opens the file of an open descriptor again ("/proc/self/fd/N").
std::string descriptorpath(int fd);

}  // namespace platform
