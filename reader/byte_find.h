// The last place of a byte in a run of bytes: memrchr where the C library has it.
#pragma once

#include <cstddef>
#include <cstring>

namespace tovik {

constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';

/// Returns the last `byte` among the first `size` of `bytes`, or null.
inline const char* find_last(const char* bytes, std::size_t size, char byte) {
#if defined(__GLIBC__)
  return static_cast<const char*>(::memrchr(bytes, byte, size));
#else
  for (std::size_t i = size; i > 0; --i) {
    if (bytes[i - 1] == byte) {
      return bytes + i - 1;
    }
  }
  return nullptr;
#endif
}

}  // namespace tovik
