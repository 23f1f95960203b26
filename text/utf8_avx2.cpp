// The UTF-8 verdict with AVX2: thirty-two bytes at a time.
#include <array>
#include <cstddef>
#include <string_view>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

#if defined(TOVIK_HAVE_AVX2)

#include <immintrin.h>

#include "bytes/target_region.h"

// Everything from here to the end of the region runs only where the processor runs AVX2.
TOVIK_BEGIN_TARGET_REGION(TOVIK_AVX2_TARGET)
#include "text/utf8_sse128.h"

namespace tovik::avx2_verdict {

struct VerdictTag;
using Half = utf8_blocks::Sse128<VerdictTag>;

// The operations the block check needs on thirty-two bytes. Shuffles and byte shifts work within
// each half: the bytes before those of the upper half come from the lower one by a permute.
struct Ops {
  using Vector = __m256i;
  static constexpr std::size_t width = 32;

  static Vector load(const char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector splat(char byte) { return _mm256_set1_epi8(byte); }
  static Vector table(const std::array<char, 16>& entries) {
    return _mm256_broadcastsi128_si256(Half::table(entries));
  }
  static Vector lookup(Vector table, Vector indexes) { return _mm256_shuffle_epi8(table, indexes); }
  static Vector bitwise_and(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector bitwise_or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector bitwise_xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector minus_or_zero(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static Vector high_nibbles(Vector bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
  }
  static bool is_ascii(Vector bytes) { return _mm256_movemask_epi8(bytes) == 0; }
  static bool is_zero(Vector bytes) { return _mm256_testz_si256(bytes, bytes) != 0; }
  template <int distance>
  static Vector before(Vector input, Vector previous) {
    // The upper half of `previous` and the lower half of `input`, as the halves' predecessors.
    const __m256i shifted = _mm256_permute2x128_si256(previous, input, 0x21);
    return _mm256_alignr_epi8(input, shifted, 16 - distance);
  }
  // `count` is 1 to 31; the sixteen bytes before `end`, and the `count`, are readable.
  static Vector last_bytes(const char* end, std::size_t count) {
    // Without a branch, which the lengths of lines would make a coin toss: the upper half holds
    // the bytes past the first sixteen, none when there are no more.
    const std::size_t upper = count > 16 ? count - 16 : 0;
    return _mm256_set_m128i(Half::last_bytes(end, upper),
                            Half::last_bytes(end - upper, count - upper));
  }
};

bool is_well_formed(std::string_view text) {
  // A text too short to take its last bytes from where they lie goes to the sixteen-byte
  // verdict, which copies it.
  if (text.size() < Half::width) {
    return ssse3_verdict::is_well_formed(text);
  }
  return utf8_blocks::blocks_well_formed<Ops>(text.data(), text.size());
}

}  // namespace tovik::avx2_verdict

TOVIK_END_TARGET_REGION()

#endif
