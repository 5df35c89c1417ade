// Memory from the C allocator (malloc, calloc, aligned_alloc: allocations that report failure by a null
// pointer instead of an exception) held by an owner that frees it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>

struct Tcfree {
  void operator()(void* p) const noexcept { std::free(p); }
};
// Owns a C allocation of T (an array type T[] for blocks); frees it when reset or destroyed.
template <class T>
using Tcbuffer = std::unique_ptr<T, Tcfree>;

// A block of n uninitialised T from malloc; null when the memory is not available or n * sizeof(T)
// overflows. T is a trivial type (nothing is constructed).
template <class T>
Tcbuffer<T[]> cmalloc(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  return Tcbuffer<T[]>(static_cast<T*>(std::malloc(n * sizeof(T))));
}
// The same zeroed, from calloc.
template <class T>
Tcbuffer<T[]> ccalloc(std::size_t n) {
  return Tcbuffer<T[]>(static_cast<T*>(std::calloc(n, sizeof(T))));
}
