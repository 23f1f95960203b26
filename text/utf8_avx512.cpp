// The UTF-8 verdict with AVX-512 (F and BW only): sixty-four bytes at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

#if defined(TOVIK_HAVE_AVX512)

#include <immintrin.h>

#include "bytes/target_region.h"

// Everything from here to the end of the region runs only where the processor runs AVX-512.
TOVIK_BEGIN_TARGET_REGION(TOVIK_AVX512_TARGET)
#include "text/utf8_blocks.h"

namespace tovik::avx512_verdict {

// The zero-masked forms with every element kept are the plain instructions; GCC 12's plain forms
// pass an undefined value that its own -Wmaybe-uninitialized rejects.
constexpr __mmask16 every_word = 0xFFFF;
constexpr __mmask8 every_quad = 0xFF;

// The operations the block check needs on sixty-four bytes. Shuffles and byte shifts work within
// each 16-byte lane: the bytes before those of each lane come from the lane below it, or from the
// previous block's top lane, by a shift of whole 64-bit words.
struct Ops {
  using Vector = __m512i;
  static constexpr std::size_t width = 64;

  static Vector load(const char* bytes) { return _mm512_loadu_si512(bytes); }
  static Vector zero() { return _mm512_setzero_si512(); }
  static Vector splat(char byte) { return _mm512_set1_epi8(byte); }
  static Vector table(const std::array<char, 16>& entries) {
    return _mm512_maskz_broadcast_i32x4(
        every_word, _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
  }
  static Vector lookup(Vector table, Vector indexes) { return _mm512_shuffle_epi8(table, indexes); }
  static Vector bitwise_and(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector bitwise_or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector bitwise_xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  static Vector minus_or_zero(Vector a, Vector b) { return _mm512_subs_epu8(a, b); }
  static Vector high_nibbles(Vector bytes) {
    return _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
  }
  static bool is_ascii(Vector bytes) { return _mm512_movepi8_mask(bytes) == 0; }
  static bool is_zero(Vector bytes) { return _mm512_test_epi64_mask(bytes, bytes) == 0; }
  template <int distance>
  static Vector before(Vector input, Vector previous) {
    // The top lane of `previous` and the lower three of `input`, as the lanes' predecessors.
    const __m512i shifted = _mm512_maskz_alignr_epi64(every_quad, input, previous, 6);
    return _mm512_alignr_epi8(input, shifted, 16 - distance);
  }
  // `count` is 1 to 63. The masked load reads those bytes alone, so that no byte outside the text
  // is touched, and needs neither a copy nor a branch; it serves texts shorter than a block too,
  // and on lines of mixed lengths it beats both building the block from sixteen-byte tails and
  // sending short texts to the narrower verdicts.
  static Vector last_bytes(const char* end, std::size_t count) {
    const __mmask64 taken = ~std::uint64_t{0} >> (width - count);
    return _mm512_maskz_loadu_epi8(taken, end - count);
  }
};

bool is_well_formed(std::string_view text) {
  return utf8_blocks::blocks_well_formed<Ops>(text.data(), text.size());
}

}  // namespace tovik::avx512_verdict

TOVIK_END_TARGET_REGION()

#endif
