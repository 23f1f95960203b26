// The UTF-8 verdict with AVX2: thirty-two bytes at a time. Not in the Windows build, where
// MinGW's GCC may align 32-byte values on a stack aligned to 16 only (GCC bug 54412).
#include <array>
#include <cstddef>

#include "text/utf8_verdict.h"

#if TOVIK_HAVE_AVX2_VERDICT

namespace tovik {

bool have_avx2() {
  // GCC's test also asks whether the system saves the 256-bit registers.
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

}  // namespace tovik

#include <immintrin.h>

// Everything from here to the end of the region runs only where have_avx2 says so.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "text/utf8_blocks.h"

namespace tovik {
namespace {

// The operations the block check needs on thirty-two bytes (AVX2). Shuffles and byte shifts work
// within each half: the bytes before those of the upper half come from the lower one by a
// permute.
struct Vector256 {
  using Vector = __m256i;
  static constexpr std::size_t width = 32;

  static Vector load(const char* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector splat(char byte) { return _mm256_set1_epi8(byte); }
  static Vector table(const std::array<char, 16>& entries) {
    return _mm256_broadcastsi128_si256(Vector128::load(entries.data()));
  }
  static Vector lookup(Vector table, Vector indexes) { return _mm256_shuffle_epi8(table, indexes); }
  static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector differ(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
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
  // The `count` (1 to 31) bytes before `end` followed by zeros; the sixteen bytes before `end`,
  // and the `count`, are readable.
  static Vector last_bytes(const char* end, std::size_t count) {
    // Without a branch, which the lengths of lines would make a coin toss: the upper half holds
    // the bytes past the first sixteen, none when there are no more.
    const std::size_t upper = count > 16 ? count - 16 : 0;
    return _mm256_set_m128i(Vector128::last_bytes(end, upper),
                            Vector128::last_bytes(end - upper, count - upper));
  }
};

}  // namespace

bool is_well_formed_avx2(std::string_view text) {
  // A text too short to take its last bytes from where they lie goes to the sixteen-byte
  // check, which copies it.
  if (text.size() < Vector128::width) {
    return is_well_formed_ssse3(text);
  }
  return blocks_well_formed<Vector256>(text.data(), text.size());
}

}  // namespace tovik

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
