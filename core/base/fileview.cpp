#include "core/base/fileview.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <utility>

Tfileview::~Tfileview() { close(); }

Tfileview::Tfileview(Tfileview&& other) noexcept { *this = std::move(other); }

Tfileview& Tfileview::operator=(Tfileview&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapbase_ = std::exchange(other.mapbase_, nullptr);
    maplength_ = std::exchange(other.maplength_, 0);
    copy_ = std::move(other.copy_);
    other.copy_.clear();
  }
  return *this;
}

void Tfileview::close() {
  if (mapbase_) ::munmap(mapbase_, maplength_);
  mapbase_ = nullptr;
  maplength_ = 0;
  std::vector<std::uint8_t>().swap(copy_);
  data_ = nullptr;
  size_ = 0;
}

bool Tfileview::open(std::FILE* f, std::uint64_t offset, std::size_t limit) {
  close();
  if (!f) return false;
  const int fd = fileno(f);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0) return false;
  const auto filesize = static_cast<std::uint64_t>(st.st_size);
  if (offset >= filesize) return true;
  const std::uint64_t left = filesize - offset;
  const std::size_t size = left < limit ? static_cast<std::size_t>(left) : limit;
  if (size == 0) return true;
  if (S_ISREG(st.st_mode)) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / page * page;
    const std::size_t length = static_cast<std::size_t>(offset - start) + size;
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (base != MAP_FAILED) {
      mapbase_ = base;
      maplength_ = length;
      data_ = static_cast<const std::uint8_t*>(base) + (offset - start);
      size_ = size;
      return true;
    }
  }
  // Read instead, from the offset, without moving the stream.
  try {
    copy_.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, copy_.data() + got, size - got, static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != size) {
    close();
    return false;
  }
  data_ = copy_.data();
  size_ = size;
  return true;
}
