// Memory pages brought in ahead of their first use, and blocks that come into memory in large pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Brings the whole pages inside the block into memory and writes each once without changing what it holds: a
// block that the system gives page by page at first touch (a window's fresh image shared with the display server)
// costs its faults here, on the caller's thread, instead of in the first copy into it. Safe while other threads
// read and write the block. True when done (false: nothing happened, the pages come at their first touch).
bool prefaultpages(const void* block, std::size_t bytes);

// A block for `bytes` (freed by free) that takes whole large pages from half a large page up: the last one is asked
// for whole too (at most one large page less a byte more than asked), so that the block comes into memory in a few
// faults instead of one per small page. Smaller blocks are allocatelargeblock's. Null when the memory is not there.
void* allocatewholelargepages(std::size_t bytes);
// The allocator of a container of bytes read whole from a file that the program keeps (the star sprites): its
// memory comes from allocatewholelargepages, and the elements a resize adds are left as they are, for the read that
// fills them (a resize would otherwise write each page once before the read does).
template <class T>
struct Tlargeblockallocator {
  using value_type = T;
  Tlargeblockallocator() = default;
  template <class U>
  Tlargeblockallocator(const Tlargeblockallocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* block = allocatewholelargepages(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { std::free(block); }
  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Targs>
  void construct(U* at, Targs&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Targs>(args)...);
  }
  friend bool operator==(const Tlargeblockallocator&, const Tlargeblockallocator&) { return true; }
};
// Bytes read whole from a file into whole large pages.
using Tlargebytes = std::vector<std::uint8_t, Tlargeblockallocator<std::uint8_t>>;

}  // namespace platform
