// The UTF-8 verdict with SSSE3: sixteen bytes at a time, each byte judged by table lookups on the
// nibbles of itself and the byte before it, after the method of Keiser and Lemire ("Validating
// UTF-8 in less than one instruction per byte", 2021).
#include <cstddef>
#include <cstring>

#include "text/utf8_verdict.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace tovik {
namespace {

// What may be wrong with a pair of bytes, one bit each. A pair is ill-formed when all three
// lookups (the first byte's high nibble, its low nibble, the second byte's high nibble) agree on
// a bit.
constexpr char too_short = 1 << 0;       // a lead or ASCII, then a lead or ASCII, after a lead
constexpr char too_long = 1 << 1;        // ASCII, then a continuation
constexpr char overlong_3 = 1 << 2;      // E0, then 80..9F
constexpr char too_large = 1 << 3;       // F4, then 90..BF; F5..FF, then 90..BF
constexpr char surrogate = 1 << 4;       // ED, then A0..BF
constexpr char overlong_2 = 1 << 5;      // C0 or C1, then a continuation
constexpr char too_large_1000 = 1 << 6;  // F5..FF, then 80..8F
constexpr char overlong_4 = 1 << 6;      // F0, then 80..8F
constexpr char two_continuations = static_cast<char>(1 << 7);  // a continuation, then another
// A shuffle index that yields a zero byte.
constexpr char zero_lane = static_cast<char>(0x80);
// The bits whose verdict does not depend on the first byte's low nibble.
constexpr char carry = too_short | too_long | two_continuations;

[[gnu::target("ssse3")]] __m128i high_nibbles(__m128i bytes) {
  return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

// Folds into `error` what is wrong in `input` given the block before it, and returns the bytes
// of `input` at which a sequence still needs more bytes when the text continues in ASCII.
class BlockCheck {
 public:
  [[gnu::target("ssse3")]] void take(__m128i input) {
    if (_mm_movemask_epi8(input) == 0) {
      error_ = _mm_or_si128(error_, incomplete_);
      incomplete_ = _mm_setzero_si128();
      previous_ = input;
      return;
    }
    const __m128i previous_1 = _mm_alignr_epi8(input, previous_, 15);
    const __m128i byte_1_high =
        _mm_shuffle_epi8(_mm_setr_epi8(too_long, too_long, too_long, too_long, too_long, too_long,
                                       too_long, too_long, two_continuations, two_continuations,
                                       two_continuations, two_continuations, too_short | overlong_2,
                                       too_short, too_short | overlong_3 | surrogate,
                                       too_short | too_large | too_large_1000 | overlong_4),
                         high_nibbles(previous_1));
    const __m128i byte_1_low = _mm_shuffle_epi8(
        _mm_setr_epi8(carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry,
                      carry, carry | too_large, carry | too_large | too_large_1000,
                      carry | too_large | too_large_1000, carry | too_large | too_large_1000,
                      carry | too_large | too_large_1000, carry | too_large | too_large_1000,
                      carry | too_large | too_large_1000, carry | too_large | too_large_1000,
                      carry | too_large | too_large_1000,
                      carry | too_large | too_large_1000 | surrogate,
                      carry | too_large | too_large_1000, carry | too_large | too_large_1000),
        _mm_and_si128(previous_1, _mm_set1_epi8(0x0F)));
    constexpr char continuation_80_8f =
        too_long | overlong_2 | two_continuations | overlong_3 | too_large_1000 | overlong_4;
    constexpr char continuation_90_9f =
        too_long | overlong_2 | two_continuations | overlong_3 | too_large;
    constexpr char continuation_a0_bf =
        too_long | overlong_2 | two_continuations | surrogate | too_large;
    const __m128i byte_2_high = _mm_shuffle_epi8(
        _mm_setr_epi8(too_short, too_short, too_short, too_short, too_short, too_short, too_short,
                      too_short, continuation_80_8f, continuation_90_9f, continuation_a0_bf,
                      continuation_a0_bf, too_short, too_short, too_short, too_short),
        high_nibbles(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);
    // A byte two after a lead of three or four bytes, or three after one of four, must be a
    // continuation: the pair lookup marks it two_continuations exactly then.
    const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(input, previous_, 14),
                                        _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(input, previous_, 13),
                                         _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_continue =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(two_continuations));
    error_ = _mm_or_si128(error_, _mm_xor_si128(must_continue, special));
    // A lead in the last byte, a lead of three or four in the one before, or of four in the one
    // before that, leaves its sequence open.
    incomplete_ =
        _mm_subs_epu8(input, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                           static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1),
                                           static_cast<char>(0xC0 - 1)));
    previous_ = input;
  }

  /// Returns true when nothing taken so far was wrong and no sequence is left open.
  [[gnu::target("ssse3")]] bool well_formed() const {
    const __m128i all = _mm_or_si128(error_, incomplete_);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) == 0xFFFF;
  }

 private:
  __m128i error_ = _mm_setzero_si128();
  __m128i incomplete_ = _mm_setzero_si128();
  __m128i previous_ = _mm_setzero_si128();
};

}  // namespace

bool have_ssse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

[[gnu::target("ssse3")]] bool is_well_formed_ssse3(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  BlockCheck check;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    check.take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
  }
  // The last bytes are checked with zeros after them: ASCII, which ends any sequence left open
  // as the end of the text would. In a text of a block or more they are taken from the text's
  // last sixteen bytes and moved to the front, which costs less than a copy.
  const std::size_t rest = size - i;
  if (rest > 0 && size >= 16) {
    alignas(16) static constexpr char front_or_zero[32] = {
        0,         1,         2,         3,         4,         5,         6,         7,
        8,         9,         10,        11,        12,        13,        14,        15,
        zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane,
        zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane};
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + size - 16));
    const __m128i order =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(front_or_zero + 16 - rest));
    check.take(_mm_shuffle_epi8(last, order));
  } else if (rest > 0) {
    char last[16] = {};
    std::memcpy(last, bytes + i, rest);
    check.take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last)));
  }
  return check.well_formed();
}

}  // namespace tovik

#else

namespace tovik {

bool have_ssse3() {
  return false;
}

bool is_well_formed_ssse3(std::string_view text) {
  return is_well_formed_portable(text);
}

}  // namespace tovik

#endif
