// Whole files read and written safely, without the library (header only, so that the build-time generators
// that link nothing can use them too):
// - readwholefile reads a regular file whole, refusing folders and other special files, and never throws;
// - writefileatomically replaces a file whole or not at all: the bytes go to a temporary file with a unique
//   name in the target's folder, which is flushed to the disc and then renamed over the target; on any
//   failure the temporary file is removed and the old file stays as it was;
// - createfileatomically does the same for a file that must not exist yet.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace wholefile {

// The folder part of `path` ("." when it has none).
inline std::string folderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace wholefile

// Reads the regular file at `path` into `bytes` (replacing its content), at most `limit` bytes. false, with
// `error` naming the file and the reason, when it cannot be opened, is not a regular file, is larger than
// the limit or cannot be read.
template <typename Tbytes>
inline bool readwholefile(const std::string& path, Tbytes& bytes, std::string& error,
                          std::size_t limit = std::size_t{1} << 31) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      error = path + ": cannot read (" + std::strerror(errno) + ")";
      return false;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      ::close(fd);
      error = path + ": larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return true;
}

namespace wholefile {

// Flushes a file or folder to the disc. Fuzz builds (the libFuzzer convention's macro) skip it: their
// targets write thousands of files a second into a scratch folder, and durability is not what they check.
inline int syncfile(int descriptor) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  (void)descriptor;
  return 0;
#else
  return ::fsync(descriptor);
#endif
}

// Writes a unique temporary file beside `path` through `write`, flushes it to the disc and puts it in
// place: renamed over the target, or (`keepexisting`) linked under the target's name only when no file has
// that name, so that an existing file is never touched. 0, or -1 with the temporary file removed.
inline int writethroughtemporary(const std::string& path, const std::function<bool(std::FILE*)>& write,
                                 bool keepexisting) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return -1;
  // mkstemp creates the file for its owner only; give it the usual permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return -1;
  }
  bool ok = write(f) && !std::ferror(f);
  ok = std::fflush(f) == 0 && ok;
  ok = syncfile(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = keepexisting ? ::link(temporary.c_str(), path.c_str()) == 0
                            : std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok || keepexisting) ::unlink(temporary.c_str());
  if (!ok) return -1;
  // The new name itself is made lasting by flushing the folder.
  const int dir = ::open(folderof(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    syncfile(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace wholefile

// Replaces the file at `path` with what `write` puts into the stream it is given (see the top of this
// file). 0, or -1 when write returns false, the stream reports an error, or the file cannot be created,
// flushed, closed or renamed.
inline int writefileatomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  return wholefile::writethroughtemporary(path, write, false);
}

// Creates the file at `path` whole or not at all, only when nothing has that name yet (an existing file is
// left alone and -1 returned); a writer killed half-way leaves only its own temporary file behind.
inline int createfileatomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  return wholefile::writethroughtemporary(path, write, true);
}

// writefileatomically with the bytes of `text`.
inline int writefileatomically(const std::string& path, const std::string& text) {
  return writefileatomically(path, [&](std::FILE* f) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
}
