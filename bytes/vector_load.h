// Loads of the compiler's vector types from any place in memory.
#pragma once

#include <cstring>

namespace tovik {

/// Returns the `Vector` (a type of the compiler's vector_size form) made of the bytes at `at`,
/// which need no alignment. A vector type keeps its natural alignment under some compilers
/// whatever attributes say otherwise, so that a cast to it at an odd place is undefined; the
/// bytes are copied instead, which compiles to one unaligned load.
template <class Vector>
Vector load_vector(const char* at) {
  Vector bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

}  // namespace tovik
