// A read-only view of the bytes of an open file. Where the system can, the file is mapped: its pages are
// those of the system's file cache, used as they are, so that nothing is copied and no fresh memory is
// touched (on some machines every fresh page costs tens of microseconds the first time it is written).
// Where it cannot (a pipe, a file system without mapping), the bytes are read into memory of the view's own.
//
// A view is for the decode that opens it and is closed when that decode ends (the sector store's headers and
// lists, the series): nothing keeps one for the run. A mapped file cut short under the running program (a copy
// over it) ends the program with SIGBUS at the next read of a page past its new end, so tables that live for
// the whole run hold their own bytes instead (the star sprites read their file whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

class Tfileview {
 public:
  Tfileview() = default;
  ~Tfileview();
  Tfileview(Tfileview&& other) noexcept;
  Tfileview& operator=(Tfileview&& other) noexcept;
  Tfileview(const Tfileview&) = delete;
  Tfileview& operator=(const Tfileview&) = delete;

  // Views at most `limit` bytes of `f` from byte `offset` (of the file, not of the stream's position) to its
  // end. False, with the view empty, when the file cannot be sized or read; a file that ends before `offset`
  // gives an empty view and true. The stream's position is left where it was.
  bool open(std::FILE* f, std::uint64_t offset = 0, std::size_t limit = static_cast<std::size_t>(-1));
  void close();

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool mapped() const { return mapbase_ != nullptr; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapbase_ = nullptr;  // the mapping, from the page boundary at or before the offset
  std::size_t maplength_ = 0;
  std::vector<std::uint8_t> copy_;
};
