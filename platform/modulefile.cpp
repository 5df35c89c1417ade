// Shared libraries checked before they are loaded (see platform/modulefile.h).
#include "platform/modulefile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {
namespace {

// Reads `size` bytes at `offset`; false when the file holds fewer.
bool readat(int fd, std::uint64_t offset, void* out, std::size_t size) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  auto* p = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// True when [offset, offset + length) lies inside a file of `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

int openloadablemodule(const std::string& path, std::string& why) {
  // Opened without waiting (a FIFO has no writer), then taken only when it is a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return -1;
  }
  const auto refuse = [&](const char* reason) {
    ::close(fd);
    why = path + ": " + reason;
    return -1;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refuse("not a regular file");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The ELF header of this machine's class: the magic, the class and the program-header table's place.
  Elf64_Ehdr header{};
  if (!readat(fd, 0, &header, sizeof header)) return refuse("shorter than an ELF header");
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return refuse("not a 64-bit ELF file");
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return refuse("no usable program headers");
  if (!inside(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size))
    return refuse("program headers past the end of the file");
  // Every loadable segment's bytes in the file: the loader maps them, and a page mapped past the end of the
  // file ends the program with SIGBUS at its first use.
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    if (!readat(fd, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment, sizeof segment))
      return refuse("program headers past the end of the file");
    if (segment.p_type == PT_LOAD && !inside(segment.p_offset, segment.p_filesz, size))
      return refuse("a load segment lies past the end of the file (cut short)");
    if (segment.p_type == PT_DYNAMIC && !inside(segment.p_offset, segment.p_filesz, size))
      return refuse("the dynamic section lies past the end of the file (cut short)");
  }
  // Blocking again, as the loader expects.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse("cannot be read");
  return fd;
}

std::string descriptorpath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace platform
