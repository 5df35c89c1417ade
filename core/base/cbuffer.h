// Memory from the C allocator (malloc, calloc, aligned_alloc: allocations that report failure by a null
// pointer instead of an exception) held by an owner that frees it.
#pragma once

#include <cstdlib>
#include <memory>

struct Tcfree {
  void operator()(void* p) const noexcept { std::free(p); }
};
// Owns a C allocation of T (an array type T[] for blocks); frees it when reset or destroyed.
template <class T>
using Tcbuffer = std::unique_ptr<T, Tcfree>;
