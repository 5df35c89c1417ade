// The script package (see annotations/scriptpackage.h).
#include "annotations/scriptpackage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "annotations/script.h"
#include "core/base/bytes.h"
#include "core/base/datafiles.h"
#include "core/base/wholefile.h"

namespace {

Tstatus failure(int code, const std::string& path, const char* reason) {
  return Tstatus::failure(code, path.empty() ? std::string(reason) : path + ": " + reason);
}

// Whether the package stores a member for a line: NEWDIA, STARTSOUND, SHOWJPG and STARTAVI name a file.
bool namesfile(const std::string& line) {
  switch (scriptkeyword(line)) {
    case Tscriptkeyword::newdia:
    case Tscriptkeyword::startsound:
    case Tscriptkeyword::showjpg:
    case Tscriptkeyword::startavi: return true;
    default: return false;
  }
}

// ---- Where the bytes come from --------------------------------------------------------------------------------
// Both sources give the bytes in order: get (a byte, or -1 at the end), skip, and the offset reached. A member's
// bytes are only skipped while the package is checked; they are copied once it has passed.

class Tmemorysource {
 public:
  Tmemorysource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  int get() { return at_ < size_ ? bytes_[at_++] : -1; }
  bool skip(std::uint64_t n) {
    if (n > size_ - at_) return false;
    at_ += static_cast<std::size_t>(n);
    return true;
  }
  std::uint64_t offset() const { return at_; }
  std::uint64_t remaining() const { return size_ - at_; }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_, at_ = 0;
};

// A regular file of a known size, read through a buffer of its own; a file that turns out shorter than its size
// ends where its bytes do.
class Tfilesource {
 public:
  Tfilesource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int get() {
    if (next_ == end_ && !fill()) return -1;
    ++at_;
    return buffer_[next_++];
  }
  bool skip(std::uint64_t n) {
    if (n > size_ - at_) return false;
    const std::uint64_t buffered = end_ - next_;
    if (n <= buffered) {
      next_ += static_cast<std::size_t>(n);
    } else {
      next_ = end_ = 0;
      if (::lseek(fd_, static_cast<off_t>(at_ + n), SEEK_SET) < 0) return false;
    }
    at_ += n;
    return true;
  }
  std::uint64_t offset() const { return at_; }
  std::uint64_t remaining() const { return size_ - at_; }

 private:
  bool fill() {
    if (at_ >= size_) return false;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        size_ = at_;  // cut short under the reader, or unreadable: the bytes end here
        return false;
      }
      next_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
  }
  int fd_;
  std::uint64_t size_, at_ = 0;
  std::uint8_t buffer_[65536];
  std::size_t next_ = 0, end_ = 0;
};

// A NUL-terminated text of at most `limit` bytes.
enum class Ttext { ok, end, toolong };
template <class Tsource>
Ttext readtext(Tsource& in, std::string& out, std::size_t limit) {
  out.clear();
  for (;;) {
    const int c = in.get();
    if (c < 0) return Ttext::end;
    if (c == 0) return Ttext::ok;
    if (out.size() == limit) return Ttext::toolong;
    out.push_back(static_cast<char>(c));
  }
}

template <class Tsource>
bool readu32(Tsource& in, std::uint32_t& value) {
  std::uint8_t b[4];
  for (std::uint8_t& x : b) {
    const int c = in.get();
    if (c < 0) return false;
    x = static_cast<std::uint8_t>(c);
  }
  value = loadu32le(b);
  return true;
}

// The lines of a package and where each member's bytes lie in it.
struct Tmemberplace {
  std::string name;
  std::uint64_t offset = 0, size = 0;
};
struct Tlayout {
  std::vector<std::string> lines;
  std::vector<Tmemberplace> members;
};

// Checks a whole package, as the writer makes it: the line section with its closing empty line, one member
// for each line that names a file, under that name, in the lines' order, and the terminator ending the bytes.
template <class Tsource>
Tstatus parsepackage(Tsource& in, Tlayout& out) {
  out = Tlayout{};
  if (in.remaining() > scriptpackagemaxbytes) return failure(scriptpackage_toolarge, "", "package too large");
  if (in.remaining() == 0) return failure(scriptpackage_damaged, "", "empty file");
  // The line section, up to its empty line.
  std::uint64_t linebytes = 0;
  for (;;) {
    std::string line;
    const Ttext t = readtext(in, line, scriptlinemaxbytes);
    if (t == Ttext::toolong) return failure(scriptpackage_damaged, "", "line too long");
    if (t == Ttext::end) return failure(scriptpackage_damaged, "", "cut short in its lines");
    if (line.empty()) break;
    if (out.lines.size() >= scriptmaxlines) return failure(scriptpackage_toolarge, "", "too many lines");
    linebytes += line.size() + 1;
    if (linebytes > scriptlinesmaxbytes) return failure(scriptpackage_toolarge, "", "lines too large");
    out.lines.push_back(std::move(line));
  }
  // The file section: a member for each line that names a file.
  for (const std::string& line : out.lines) {
    if (!namesfile(line)) continue;
    Tmemberplace member;
    const Ttext t = readtext(in, member.name, 255);
    if (t == Ttext::toolong) return failure(scriptpackage_damaged, "", "file name without its end");
    if (t == Ttext::end || member.name.empty()) return failure(scriptpackage_damaged, "", "cut short in its files");
    if (!safescriptfilename(member.name)) return failure(scriptpackage_unsafename, "", "file name with a folder in it");
    if (member.name != scriptlinefile(line)) return failure(scriptpackage_damaged, "", "a file no line names");
    std::uint32_t length = 0;
    if (!readu32(in, length)) return failure(scriptpackage_damaged, "", "file without its length");
    member.offset = in.offset();
    member.size = length;
    if (!in.skip(length)) return failure(scriptpackage_damaged, "", "file longer than the package");
    out.members.push_back(std::move(member));
  }
  std::uint32_t terminator = 1;
  if (!readu32(in, terminator)) return failure(scriptpackage_damaged, "", "cut short before its end");
  if (terminator != 0 || in.remaining() != 0) return failure(scriptpackage_damaged, "", "bytes after its files");
  // A script begins with its first slide.
  if (!out.lines.empty() && !isnewdia(TSingleAction{out.lines.front()}))
    return failure(scriptpackage_damaged, "", "not a script");
  return Tstatus::success();
}

// Copies `size` bytes at `offset` of the descriptor to the stream.
bool copyrange(int fd, std::uint64_t offset, std::uint64_t size, std::FILE* to) {
  std::uint8_t buffer[65536];
  while (size > 0) {
    const std::size_t want = size < sizeof buffer ? static_cast<std::size_t>(size) : sizeof buffer;
    const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), to) != static_cast<std::size_t>(got)) return false;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

Tstatus decodescriptpackage(const std::uint8_t* bytes, std::size_t size, Tscriptpackage& out) {
  out = Tscriptpackage{};
  Tmemorysource in(bytes, size);
  Tlayout layout;
  const Tstatus status = parsepackage(in, layout);
  if (!status.ok()) return status;
  out.lines = std::move(layout.lines);
  for (Tmemberplace& place : layout.members) {
    Tscriptmember member;
    member.name = std::move(place.name);
    member.bytes.assign(bytes + place.offset, bytes + place.offset + place.size);
    out.members.push_back(std::move(member));
  }
  return Tstatus::success();
}

std::vector<std::uint8_t> encodescriptpackage(const Tscriptpackage& package) {
  std::vector<std::uint8_t> out;
  for (const std::string& line : package.lines) {
    appendbytes(out, line.data(), line.size());
    appendu8(out, 0);
  }
  appendu8(out, 0);
  for (const Tscriptmember& m : package.members) {
    appendbytes(out, m.name.data(), m.name.size());
    appendu8(out, 0);
    appendu32le(out, static_cast<std::uint32_t>(m.bytes.size()));
    appendbytes(out, m.bytes.data(), m.bytes.size());
  }
  appendu32le(out, 0);
  return out;
}

Tstatus writescriptpackage(const std::string& path) {
  Tscriptpackage package;
  for (const TSingleAction& a : scriptactions) package.lines.push_back(a.text);
  std::size_t total = 0;
  for (const TSingleAction& a : scriptactions) {
    if (!namesfile(a.text)) continue;
    const std::string name = scriptlinefile(a.text);
    if (!safescriptfilename(name)) return failure(scriptpackage_unsafename, name, "not a bare file name");
    Tscriptmember member;
    member.name = name;
    const std::string file = scriptfilepath(name);
    std::string error;
    if (!readwholefile(file, member.bytes, error, scriptpackagemaxbytes))
      return failure(scriptpackage_missingfile, file, "cannot be read");
    total += member.bytes.size();
    if (total > scriptpackagemaxbytes) return failure(scriptpackage_cannotwrite, path, "package too large");
    // A read-only medium of the working folder becomes writable again.
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) ::chmod(file.c_str(), info.st_mode | S_IWUSR);
    package.members.push_back(std::move(member));
  }
  const std::vector<std::uint8_t> bytes = encodescriptpackage(package);
  const int written = replacefile(path, [&bytes](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
  if (written == savetold) return failure(scriptpackage_refused, path, "refused");
  if (written != 0) return failure(scriptpackage_cannotopen, path, "cannot be written");
  scriptstate.path = path;
  scriptstate.untitled = false;
  return Tstatus::success();
}

Tstatus readscriptpackage(const std::string& path) {
  std::string error;
  const int fd = wholefile::openregular(path, error);
  if (fd < 0) return failure(scriptpackage_cannotopen, path, "cannot be read");
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return failure(scriptpackage_cannotopen, path, "cannot be read");
  }
  // The package is checked whole first, its members' bytes only skipped; the lines are all it keeps.
  Tlayout layout;
  Tstatus status;
  {
    Tfilesource in(fd, static_cast<std::uint64_t>(info.st_size));
    status = parsepackage(in, layout);
  }
  if (!status.ok()) {
    ::close(fd);
    return failure(status.code, path, status.message.c_str());
  }
  // The package is sound: the old script goes, the new one comes.
  newscript();
  for (const Tmemberplace& m : layout.members) {
    const std::string file = scriptfilepath(m.name);
    if (replacefile(file, [&](std::FILE* f) { return copyrange(fd, m.offset, m.size, f); }) != 0) {
      ::close(fd);
      scriptactions.clear();
      return failure(scriptpackage_cannotwrite, file, "cannot be written");
    }
  }
  ::close(fd);
  for (std::string& line : layout.lines) scriptactions.push_back(TSingleAction{std::move(line)});
  scriptstate.path = path;
  scriptstate.untitled = false;
  scriptstate.nextaction = 0;
  scriptstate.currentslide = -1;
  return Tstatus::success();
}
