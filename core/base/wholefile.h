// Whole files read and written safely, without the library (header only, so that the build-time generators
// that link nothing can use them too):
// - openregularfile opens a file for reading only when it is a regular file: a FIFO, a device, a socket or a
//   folder is refused without waiting (the open itself never blocks, as it would on a FIFO without a writer);
// - readwholefile reads a regular file whole (opened so), up to a limit, and never throws;
// - writefileatomically replaces a file whole or not at all and createfileatomically makes a new one, both
//   through the program's one writer (platform/safewrite.h: a temporary file beside the target, flushed and
//   put in place; never a device, a FIFO or another's file); removeorphantemporaries clears the temporary
//   files of writers killed half-way.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/safewrite.h"

namespace wholefile {

// The folder part of `path` ("." when it has none).
inline std::string folderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Opens `path` read-only and returns the descriptor when it names a regular file (after following links);
// -1 with `error` naming the file and the reason otherwise. A device or FIFO is not even opened (opening one
// can wait or act on the device); the open does not wait either when the name changes in between, and the
// descriptor is blocking again when returned.
inline int openregular(const std::string& path, std::string& error) {
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    error = path + ": not a regular file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = path + ": cannot open (" + std::strerror(errno) + ")";
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    error = path + ": cannot open (" + std::strerror(errno) + ")";
    return -1;
  }
  return fd;
}

// True when the program may write at `path`: nothing has that name yet, or it is a regular file, or a link
// that leads to a regular file owned by the user. A FIFO, a device, a folder, a dangling link or a link to
// anything else is never written through.
inline bool writablepath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  if (S_ISREG(info.st_mode)) return true;
  if (!S_ISLNK(info.st_mode) || ::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// True when a file the program both reads and rewrites in place of the user (a settings file) may be used at
// `path`: nothing has that name yet, or writablepath holds and the file it leads to is no larger than `limit`.
inline bool usableuserfile(const std::string& path, std::size_t limit) {
  if (!writablepath(path)) return false;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT;
  return static_cast<std::size_t>(info.st_size) <= limit;
}

}  // namespace wholefile

// A stream on the regular file at `path` for reading (mode "rb", or "rt"/"r": the same on this system); null
// when it cannot be opened or is not a regular file (see wholefile::openregular). The caller closes it.
inline std::FILE* openregularfile(const std::string& path) {
  std::string ignored;
  const int fd = wholefile::openregular(path, ignored);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

// Reads the regular file at `path` into `bytes` (replacing its content), at most `limit` bytes. false, with
// `error` naming the file and the reason, when it cannot be opened, is not a regular file, is larger than
// the limit or cannot be read.
template <typename Tbytes>
inline bool readwholefile(const std::string& path, Tbytes& bytes, std::string& error,
                          std::size_t limit = std::size_t{1} << 31) {
  bytes.clear();
  const int fd = wholefile::openregular(path, error);
  if (fd < 0) return false;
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
      bytes.clear();
      error = path + ": larger than " + std::to_string(limit) + " bytes";
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return true;
}

namespace wholefile {

// Whether `name` is what platform::Tsafewrite makes for a target whose name ends with one of `suffixes`
// (".sit"): the target's name, '.', and the six letters or digits of mkstemp. Six small or six capital letters
// are taken for a word of the user's ("old.sit.backup"), not for mkstemp's mix (which leaves about one killed
// writer's file in a hundred for the user to remove).
inline bool temporaryname(const std::string& name, const std::vector<std::string>& suffixes) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  int small = 0, capital = 0;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    small += c >= 'a' && c <= 'z';
    capital += c >= 'A' && c <= 'Z';
  }
  if (small == 6 || capital == 6) return false;
  const std::string target = name.substr(0, name.size() - 7);
  for (const std::string& suffix : suffixes)
    if (target.size() > suffix.size() && target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  return false;
}

// Removes from `folder` (not its sub-folders) the temporary files that writers killed half-way left behind:
// regular files of the user's named as temporaryname says, that no writer holds locked and that were last
// changed at least `minimumage` seconds ago (a writer locks its file right after making it). Returns how many
// were removed.
inline int removeorphantemporaries(const std::string& folder, const std::vector<std::string>& suffixes,
                                   long minimumage = 60) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!temporaryname(name, suffixes)) continue;
    const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    const bool candidate = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                           now - info.st_mtime >= minimumage;
    if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

}  // namespace wholefile

// Replaces the file at `path` with what `write` puts into the stream it is given, through the program's one
// writer (platform/safewrite.h): only a new name or a regular file of the user's is written. 0, or a negative
// code of that writer (platform::savenotregular when the name is a device, a FIFO, a folder or a link to
// anything but a regular file of the user's; platform::savefailed when write returns false, the stream reports
// an error, or the file cannot be created, flushed, closed or put in place).
inline int writefileatomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  return platform::savefile(path, write, platform::Tsavemode::replace);
}

// Creates the file at `path` whole or not at all, only when nothing has that name yet (an existing file is
// left alone and a negative code returned); a writer killed half-way leaves only its own temporary file behind.
inline int createfileatomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  return platform::savefile(path, write, platform::Tsavemode::createonly);
}

// writefileatomically with the bytes of `text`.
inline int writefileatomically(const std::string& path, const std::string& text) {
  return writefileatomically(path, [&](std::FILE* f) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
}
