// The block check's operations on sixteen bytes with SSSE3, for the SSSE3 verdict and for the
// halves of the AVX2 verdict's blocks.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>

#include "text/utf8_blocks.h"

namespace tovik::utf8_blocks {

// `VerdictTag` is a type of the including verdict's namespace: each verdict's copy is then a type
// of its own, compiled in that verdict's region for its set.
template <class VerdictTag>
struct Sse128 {
  using Vector = __m128i;
  static constexpr std::size_t width = 16;

  static Vector load(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector splat(char byte) { return _mm_set1_epi8(byte); }
  static Vector table(const std::array<char, 16>& entries) { return load(entries.data()); }
  static Vector lookup(Vector table, Vector indexes) { return _mm_shuffle_epi8(table, indexes); }
  static Vector bitwise_and(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector bitwise_or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector bitwise_xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector minus_or_zero(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector high_nibbles(Vector bytes) {
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
  }
  static bool is_ascii(Vector bytes) { return _mm_movemask_epi8(bytes) == 0; }
  static bool is_zero(Vector bytes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0xFFFF;
  }
  template <int distance>
  static Vector before(Vector input, Vector previous) {
    return _mm_alignr_epi8(input, previous, 16 - distance);
  }
  // The sixteen bytes before `end` are readable. Moving them to the front costs less than a copy.
  static Vector last_bytes(const char* end, std::size_t count) {
    return _mm_shuffle_epi8(load(end - 16), load(front_or_zero + 16 - count));
  }
};

}  // namespace tovik::utf8_blocks
