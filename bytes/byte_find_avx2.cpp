// The first place of a short text with AVX2: thirty-two places at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytes/byte_find.h"
#include "bytes/instruction_set.h"

#if defined(TOVIK_HAVE_AVX2)

#include <immintrin.h>

#include "bytes/target_region.h"

// Everything from here to the end of the region runs only where the processor runs AVX2.
TOVIK_BEGIN_TARGET_REGION(TOVIK_AVX2_TARGET)

namespace tovik::avx2_find {
namespace {

__m256i load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The places among the thirty-two from `at` where the needle's first byte stands and its last
// stands `last` bytes on, one bit each.
std::uint32_t candidates(const char* at, std::size_t last, __m256i first_byte, __m256i last_byte) {
  const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(load(at), first_byte),
                                        _mm256_cmpeq_epi8(load(at + last), last_byte));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
}

}  // namespace

const char* find_text(const char* begin, const char* end, std::string_view needle) {
  constexpr std::size_t lanes = 32;
  const std::size_t last = needle.size() - 1;
  const __m256i first_byte = _mm256_set1_epi8(needle[0]);
  const __m256i last_byte = _mm256_set1_epi8(needle[last]);
  const char* at = begin;
  // Sixty-four places a step, with one branch for both halves: on text a candidate is rare.
  for (; static_cast<std::size_t>(end - at) >= 2 * lanes + last; at += 2 * lanes) {
    std::uint64_t found = candidates(at, last, first_byte, last_byte) |
                          std::uint64_t{candidates(at + lanes, last, first_byte, last_byte)}
                              << lanes;
    // The first and last bytes agree at each candidate; a needle of two has no others.
    for (; found != 0; found &= found - 1) {
      const char* place = at + __builtin_ctzll(found);
      if (std::memcmp(place + 1, needle.data() + 1, last - 1) == 0) {
        return place;
      }
    }
  }
  return portable_find::find_text(at, end, needle);
}

}  // namespace tovik::avx2_find

TOVIK_END_TARGET_REGION()

#endif
