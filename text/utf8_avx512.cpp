// The UTF-8 verdict with AVX-512 (F and BW only): sixty-four bytes at a time. Not in the Windows
// build, where MinGW's GCC may align 64-byte values on a stack aligned to 16 only (GCC bug 54412).
#include <algorithm>
#include <array>
#include <cstddef>

#include "text/utf8_verdict.h"

#if defined(__x86_64__) && !defined(_WIN32)

namespace tovik {

bool have_avx512() {
  // GCC's test also asks whether the system saves the 512-bit registers and the mask registers.
  static const bool supported =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return supported;
}

}  // namespace tovik

#include <immintrin.h>

// Everything from here to the end of the region runs only where have_avx512 says so.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif
#include "text/utf8_blocks.h"

namespace tovik {
namespace {

// The operations the block check needs on sixty-four bytes (AVX-512 F and BW). Shuffles and byte
// shifts work within each 16-byte lane: the bytes before those of each lane come from the lane
// below it, or from the previous block's top lane, by a shift of whole 64-bit words.
// The zero-masked forms with every element kept are the plain instructions; GCC 12's plain forms
// pass an undefined value that its own -Wmaybe-uninitialized rejects.
constexpr __mmask16 every_word = 0xFFFF;
constexpr __mmask8 every_quad = 0xFF;

struct Vector512 {
  using Vector = __m512i;
  static constexpr std::size_t width = 64;

  static Vector load(const char* bytes) { return _mm512_loadu_si512(bytes); }
  static Vector zero() { return _mm512_setzero_si512(); }
  static Vector splat(char byte) { return _mm512_set1_epi8(byte); }
  static Vector table(const std::array<char, 16>& entries) {
    return _mm512_maskz_broadcast_i32x4(every_word, Vector128::load(entries.data()));
  }
  static Vector lookup(Vector table, Vector indexes) { return _mm512_shuffle_epi8(table, indexes); }
  static Vector both(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector either(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector differ(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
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
  // The `count` (1 to 63) bytes before `end` followed by zeros; the sixteen bytes before the
  // first of them are readable. Each lane takes its part the way the sixteen-byte check takes its
  // last bytes, without a branch: on this processor that costs a third of what a masked load
  // does.
  static Vector last_bytes(const char* end, std::size_t count) {
    const char* const start = end - count;
    // A lane past the last byte takes none, from the end of the text: nothing after it is read.
    const auto lane = [&](std::size_t first) {
      const std::size_t taken = count > first ? std::min<std::size_t>(count - first, 16) : 0;
      return Vector128::last_bytes(start + std::min(first + taken, count), taken);
    };
    const __m512i lower = _mm512_castsi256_si512(_mm256_set_m128i(lane(16), lane(0)));
    return _mm512_maskz_inserti64x4(every_quad, lower, _mm256_set_m128i(lane(48), lane(32)), 1);
  }
};

}  // namespace

bool is_well_formed_avx512(std::string_view text) {
  // A text shorter than one block costs less on the narrower checks, which also need not read
  // before it.
  if (text.size() < Vector512::width) {
    return is_well_formed_avx2(text);
  }
  return blocks_well_formed<Vector512>(text.data(), text.size());
}

}  // namespace tovik

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace tovik {

bool have_avx512() {
  return false;
}

bool is_well_formed_avx512(std::string_view text) {
  return is_well_formed_avx2(text);
}

}  // namespace tovik

#endif
