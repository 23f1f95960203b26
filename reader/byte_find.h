// Searches of a run of bytes: the last place of a byte and the first place of a short text.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace tovik {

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

/// Returns the first place in [begin, end) where `needle`, of at least two bytes, lies whole, or
/// `end`: by the widest search this processor runs.
const char* find_text(const char* begin, const char* end, std::string_view needle);

/// One way to find a text, as find_text does; tests and the benchmark compare them.
struct TextSearch {
  /// Letters and digits only, so that a test may be named after it.
  std::string_view name;
  /// Returns true when this processor and system run `find`.
  bool (*runs)();
  const char* (*find)(const char* begin, const char* end, std::string_view needle);
};

/// Returns the searches this build holds, the widest first; the last is the portable one, which
/// every processor runs.
std::span<const TextSearch> text_searches();

namespace portable_find {
/// As find_text, sixteen places at a time in the compiler's vectors; runs everywhere.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace portable_find

namespace avx2_find {
/// As find_text, thirty-two places at a time; only where the processor has AVX2.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace avx2_find

namespace avx512_find {
/// As find_text, sixty-four places at a time; only where the processor has AVX-512 F and BW.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace avx512_find

}  // namespace tovik
