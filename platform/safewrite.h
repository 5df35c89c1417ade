// The one way the program saves a file: pictures, films, printed pages, tables, scripts, situations,
// settings and caches all go through Tsafewrite (header only, so that the build-time generators that link
// nothing save their files the same way).
//
// - Only a new name or an existing regular file of the user's is written. A device, a FIFO, a socket, a
//   folder or a file of another user under the name is never replaced nor written into (savenotregular).
//   A symbolic link is never replaced either: one that is the user's and leads to a regular file of the
//   user's is followed, and the file it leads to is saved in its own folder (the link stays as it was);
//   any other link is refused like a device.
// - An existing file of the user's without the owner's write permission (a read-only file) is never replaced
//   either (savereadonly).
// - The bytes go to a temporary file that mkstemp makes beside the target (a unique name, created with
//   O_EXCL: a link planted under a guessed name is never written through; the target's name and six
//   characters, the name cut before its extension where that would pass the longest name a folder takes,
//   see temporarypattern), flushed to the disc, and then
//   put in place: renamed over the existing file, or given a new name only while nothing has that name.
//   A failure at any step removes the temporary file and leaves the target as it was.
// - The temporary file stays locked (flock) while it exists, so that a file of that name left unlocked
//   belongs to a writer killed half-way (see wholefile::removeorphantemporaries).
//
// Results: savedone (0) or a negative code below; nothing is shown here (the callers above tell the user).
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace platform {

enum : int {
  savedone = 0,
  savefailed = -1,        // the system refused a step (no room, no permission, no folder...)
  savenotregular = -2,    // the name is not a new file nor a regular file of the user's: refused, untouched
  savealreadythere = -3,  // createonly: something already has the name; it is left alone
  savereadonly = -4,      // the name is a read-only file of the user's: refused, untouched
};

enum class Tsavemode {
  replace,     // a new file, or an existing one replaced whole
  createonly,  // only when nothing has the name yet
};

// The folder part of `path` ("." when it has none).
inline std::string savefolderof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The mkstemp pattern of a save of `path` (the path written, in a folder that exists): the name itself with
// ".XXXXXX", in the same folder. Where that would pass NAME_MAX bytes, the name is cut before its extension
// (the last '.' and what follows it, when that is short), at the start of a UTF-8 character, so that the
// temporary file still ends with the target's extension and six characters (wholefile::temporaryname).
inline std::string temporarypattern(const std::string& path) {
  constexpr std::size_t suffixbytes = 7;  // ".XXXXXX"
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(start);
  if (name.size() + suffixbytes > NAME_MAX) {
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
    std::size_t keep = NAME_MAX - suffixbytes - extension.size();
    // Never inside a character: a UTF-8 continuation byte (10xxxxxx) does not begin one.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + extension;
  }
  return path.substr(0, start) + name + ".XXXXXX";
}

// Flushes a file or folder to the disc. Fuzz programs skip it (fuzzingmode): their targets write thousands
// of files a second into a scratch folder, and durability is not what they check.
inline int syncsaved(int descriptor) {
  if (fuzzingmode()) return 0;
  return ::fsync(descriptor);
}

// Where a save of `path` may go: the path to write (the link's file for a followed link), whether a file is
// there already and its permissions. savedone, savenotregular or savefailed (errno kept).
struct Tsavetarget {
  std::string path;
  bool exists = false;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};
inline int savetarget(const std::string& path, Tsavetarget& target) {
  target = Tsavetarget{};
  target.path = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? savedone : savefailed;
  const uid_t user = ::geteuid();
  if (S_ISLNK(info.st_mode)) {
    // Followed only when the link is the user's own (not one planted in a shared folder by someone else).
    if (info.st_uid != user) return savenotregular;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return savenotregular;  // dangling, or a loop
    target.path = resolved;
    std::free(resolved);
    if (::lstat(target.path.c_str(), &info) != 0) return savenotregular;
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != user) return savenotregular;
  target.exists = true;
  target.mode = info.st_mode & 07777;
  target.device = info.st_dev;
  target.inode = info.st_ino;
  return savedone;
}

// A save in progress: open() checks the name and makes the temporary file, the caller writes into stream(),
// commit() puts it in place. Dropping it before commit removes the temporary file.
class Tsafewrite {
 public:
  Tsafewrite() = default;
  Tsafewrite(const Tsafewrite&) = delete;
  Tsafewrite& operator=(const Tsafewrite&) = delete;
  ~Tsafewrite() { abandon(); }

  // savedone with stream() ready, or a failure code (nothing made).
  int open(const std::string& path, Tsavemode mode = Tsavemode::replace) {
    abandon();
    mode_ = mode;
    const int checked = savetarget(path, target_);
    if (checked != savedone) return checked;
    if (target_.exists && mode == Tsavemode::createonly) return savealreadythere;
    if (target_.exists && !(target_.mode & S_IWUSR)) return savereadonly;
    temporary_ = temporarypattern(target_.path);
    const int fd = ::mkstemp(temporary_.data());
    if (fd < 0) {
      temporary_.clear();
      return savefailed;
    }
    lock_ = ::dup(fd);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    // mkstemp makes the file for its owner only: the permissions of the file replaced, or those of a new file.
    mode_t permissions = target_.mode;
    if (!target_.exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      permissions = 0666 & ~mask;
    }
    ::fchmod(fd, permissions);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      ::close(fd);
      abandon();
      return savefailed;
    }
    return savedone;
  }

  std::FILE* stream() const { return stream_; }
  // The path the file is saved at (the link's file when the name was a link).
  const std::string& path() const { return target_.path; }

  // Flushes the temporary file to the disc and puts it in place. savedone, or a failure code with the
  // temporary file removed and the target as it was.
  int commit() {
    if (!stream_) return savefailed;
    bool ok = !std::ferror(stream_);
    ok = std::fflush(stream_) == 0 && ok;
    ok = syncsaved(::fileno(stream_)) == 0 && ok;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    int result = ok ? place() : savefailed;
    abandon();
    if (result != savedone) return result;
    // The new name itself is made lasting by flushing the folder.
    const int dir = ::open(savefolderof(target_.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      syncsaved(dir);
      ::close(dir);
    }
    return savedone;
  }

  // Removes the temporary file, if any; the target stays as it was.
  void abandon() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

 private:
  // Puts the written temporary file under the target's name.
  int place() {
    struct stat now {};
    const bool there = ::lstat(target_.path.c_str(), &now) == 0;
    if (target_.exists) {
      // Still a regular file of the user's (another save of the same file may have replaced it meanwhile: the
      // last one wins) or gone: replaced whole. Anything else put under the name since is left alone.
      if (there && (!S_ISREG(now.st_mode) || now.st_uid != ::geteuid())) return savenotregular;
      return std::rename(temporary_.c_str(), target_.path.c_str()) == 0 ? savedone : savefailed;
    }
    // A new name: given only while nothing has it (a hard link fails on an existing name).
    if (there) return mode_ == Tsavemode::createonly ? savealreadythere : S_ISREG(now.st_mode) ? savefailed : savenotregular;
    if (::link(temporary_.c_str(), target_.path.c_str()) == 0) return savedone;
    if (errno == EEXIST) return mode_ == Tsavemode::createonly ? savealreadythere : savefailed;
    // File systems without hard links (FAT on a memory stick): renamed, the name having been free just now.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != EMLINK) return savefailed;
    if (::lstat(target_.path.c_str(), &now) == 0) return savefailed;
    return std::rename(temporary_.c_str(), target_.path.c_str()) == 0 ? savedone : savefailed;
  }

  Tsavetarget target_;
  Tsavemode mode_ = Tsavemode::replace;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  int lock_ = -1;
};

// Saves `path` whole through `write` (false: a failed write) in one go: savedone or a failure code.
inline int savefile(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    Tsavemode mode = Tsavemode::replace) {
  Tsafewrite save;
  const int opened = save.open(path, mode);
  if (opened != savedone) return opened;
  if (!write(save.stream())) return savefailed;
  return save.commit();
}

}  // namespace platform
