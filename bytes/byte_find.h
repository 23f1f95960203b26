// Searches of a run of bytes: the last place of a byte and the first place of a short text.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "bytes/instruction_set.h"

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

/// One way to find a text, as find_text does; the tests hold each to the others.
struct TextSearch {
  /// The instruction set `find` is built for: it runs only where processor_runs says so.
  InstructionSet set;
  const char* (*find)(const char* begin, const char* end, std::string_view needle);
};

// Each search's namespace holds everything compiled for its instruction set.

namespace portable_find {
/// As find_text, sixteen places at a time in the compiler's vectors; runs everywhere.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace portable_find

#if defined(TOVIK_HAVE_AVX2)
namespace avx2_find {
/// As find_text, thirty-two places at a time; only where the processor has AVX2.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace avx2_find
#endif

#if defined(TOVIK_HAVE_AVX512)
namespace avx512_find {
/// As find_text, sixty-four places at a time; only where the processor has AVX-512 F and BW.
const char* find_text(const char* begin, const char* end, std::string_view needle);
}  // namespace avx512_find
#endif

/// Returns the searches this build holds, the widest first; the last is the portable one, which
/// every processor runs.
[[nodiscard]] inline std::span<const TextSearch> text_searches() {
  static constexpr TextSearch searches[] = {
#if defined(TOVIK_HAVE_AVX512)
    {InstructionSet::avx512, avx512_find::find_text},
#endif
#if defined(TOVIK_HAVE_AVX2)
    {InstructionSet::avx2, avx2_find::find_text},
#endif
    {InstructionSet::portable, portable_find::find_text},
  };
  return searches;
}

}  // namespace tovik
