// The first place of a short text with AVX-512 (F and BW): sixty-four places at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "bytes/byte_find.h"
#include "bytes/instruction_set.h"

#if defined(TOVIK_HAVE_AVX512)

#include <immintrin.h>

#include "bytes/target_region.h"

// Everything from here to the end of the region runs only where the processor runs AVX-512.
TOVIK_BEGIN_TARGET_REGION(TOVIK_AVX512_TARGET)

namespace tovik::avx512_find {
namespace {

// The places among the sixty-four from `at` where the needle's first byte stands and its last
// stands `last` bytes on, one bit each: the second comparison is made only where the first holds.
std::uint64_t candidates(const char* at, std::size_t last, __m512i first_byte, __m512i last_byte) {
  const __mmask64 first = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), first_byte);
  return _mm512_mask_cmpeq_epi8_mask(first, _mm512_loadu_si512(at + last), last_byte);
}

}  // namespace

const char* find_text(const char* begin, const char* end, std::string_view needle) {
  constexpr std::size_t lanes = 64;
  const std::size_t last = needle.size() - 1;
  const __m512i first_byte = _mm512_set1_epi8(needle[0]);
  const __m512i last_byte = _mm512_set1_epi8(needle[last]);
  const char* at = begin;
  // A hundred and twenty-eight places a step, with one branch for both: on text a candidate is
  // rare.
  for (; static_cast<std::size_t>(end - at) >= 2 * lanes + last; at += 2 * lanes) {
    const std::uint64_t low = candidates(at, last, first_byte, last_byte);
    const std::uint64_t high = candidates(at + lanes, last, first_byte, last_byte);
    if ((low | high) == 0) {
      continue;
    }
    // The first and last bytes agree at each candidate; a needle of two has no others.
    for (const auto& [found, from] : {std::pair{low, at}, std::pair{high, at + lanes}}) {
      for (std::uint64_t left = found; left != 0; left &= left - 1) {
        const char* place = from + __builtin_ctzll(left);
        if (std::memcmp(place + 1, needle.data() + 1, last - 1) == 0) {
          return place;
        }
      }
    }
  }
  return avx2_find::find_text(at, end, needle);
}

}  // namespace tovik::avx512_find

TOVIK_END_TARGET_REGION()

#endif
