// The UTF-8 verdict's block check, for vectors of 16, 32 or 64 bytes: each byte judged by table
// lookups on the nibbles of itself and the byte before it, after the method of Keiser and Lemire
// ("Validating UTF-8 in less than one instruction per byte", 2021).
//
// Each verdict's file includes this header after the standard headers, inside a region of its own
// instruction set (`#pragma GCC target`, or clang's `#pragma clang attribute`), so that the code
// here is compiled for that set alone. Everything here is
// internal to the including file: the linker never merges one file's copy with the other's, which
// would run instructions the processor may lack.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstddef>

namespace tovik {
namespace {

// A shuffle index that yields a zero byte.
constexpr char zero_lane = static_cast<char>(0x80);

// Shuffle indexes that move the last n of sixteen bytes to the front and zero the rest, loaded
// from 16 - n.
alignas(16) constexpr char front_or_zero[32] = {
    0,         1,         2,         3,         4,         5,         6,         7,
    8,         9,         10,        11,        12,        13,        14,        15,
    zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane,
    zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane};

// The operations the block check needs on sixteen bytes (SSSE3).
struct Vector128 {
  using Vector = __m128i;
  static constexpr std::size_t width = 16;

  static Vector load(const char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector splat(char byte) { return _mm_set1_epi8(byte); }
  // A table of sixteen entries for lookup.
  static Vector table(const std::array<char, 16>& entries) { return load(entries.data()); }
  static Vector lookup(Vector table, Vector indexes) { return _mm_shuffle_epi8(table, indexes); }
  static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector differ(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector minus_or_zero(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector high_nibbles(Vector bytes) {
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
  }
  static bool is_ascii(Vector bytes) { return _mm_movemask_epi8(bytes) == 0; }
  static bool is_zero(Vector bytes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0xFFFF;
  }
  // The bytes that come `distance` before each byte of `input`, where `previous` came before it.
  template <int distance>
  static Vector before(Vector input, Vector previous) {
    return _mm_alignr_epi8(input, previous, 16 - distance);
  }
  // The `count` (0 to 16) bytes before `end` followed by zeros; the sixteen bytes before `end`
  // are readable. Moving them to the front costs less than a copy.
  static Vector last_bytes(const char* end, std::size_t count) {
    return _mm_shuffle_epi8(load(end - 16), load(front_or_zero + 16 - count));
  }
};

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
// The bits whose verdict does not depend on the first byte's low nibble.
constexpr char carry = too_short | too_long | two_continuations;

constexpr std::array<char, 16> byte_1_high_table = {
    too_long,
    too_long,
    too_long,
    too_long,
    too_long,
    too_long,
    too_long,
    too_long,
    two_continuations,
    two_continuations,
    two_continuations,
    two_continuations,
    too_short | overlong_2,
    too_short,
    too_short | overlong_3 | surrogate,
    too_short | too_large | too_large_1000 | overlong_4};

constexpr char large = carry | too_large | too_large_1000;
constexpr std::array<char, 16> byte_1_low_table = {carry | overlong_3 | overlong_2 | overlong_4,
                                                   carry | overlong_2,
                                                   carry,
                                                   carry,
                                                   carry | too_large,
                                                   large,
                                                   large,
                                                   large,
                                                   large,
                                                   large,
                                                   large,
                                                   large,
                                                   large,
                                                   large | surrogate,
                                                   large,
                                                   large};

constexpr char continuation_80_8f =
    too_long | overlong_2 | two_continuations | overlong_3 | too_large_1000 | overlong_4;
constexpr char continuation_90_9f =
    too_long | overlong_2 | two_continuations | overlong_3 | too_large;
constexpr char continuation_a0_bf =
    too_long | overlong_2 | two_continuations | surrogate | too_large;
constexpr std::array<char, 16> byte_2_high_table = {
    too_short,          too_short,          too_short,          too_short,
    too_short,          too_short,          too_short,          too_short,
    continuation_80_8f, continuation_90_9f, continuation_a0_bf, continuation_a0_bf,
    too_short,          too_short,          too_short,          too_short};

// The least byte that leaves a sequence open at each place of a block when the text continues in
// ASCII: a lead in the last byte, a lead of three or four in the one before, of four in the one
// before that; none elsewhere.
template <std::size_t width>
constexpr std::array<char, width> open_limits = [] {
  std::array<char, width> limits{};
  limits.fill(static_cast<char>(0xFF));
  limits[width - 3] = static_cast<char>(0xF0 - 1);
  limits[width - 2] = static_cast<char>(0xE0 - 1);
  limits[width - 1] = static_cast<char>(0xC0 - 1);
  return limits;
}();

// Folds into its error what is wrong in each block taken, given the block before it, and keeps
// the bytes at which a sequence still needs more bytes when the text continues in ASCII.
template <class Ops>
class BlockCheck {
  using Vector = typename Ops::Vector;

 public:
  // Declared, not implicit, so that it is compiled for the instruction set as the rest is.
  BlockCheck() : error_(Ops::zero()), incomplete_(Ops::zero()), previous_(Ops::zero()) {}

  void take(Vector input) {
    if (Ops::is_ascii(input)) {
      error_ = Ops::either(error_, incomplete_);
      incomplete_ = Ops::zero();
      previous_ = input;
      return;
    }
    const Vector previous_1 = Ops::template before<1>(input, previous_);
    const Vector low_nibble = Ops::splat(0x0F);
    const Vector byte_1_high =
        Ops::lookup(Ops::table(byte_1_high_table), Ops::high_nibbles(previous_1));
    const Vector byte_1_low =
        Ops::lookup(Ops::table(byte_1_low_table), Ops::both(previous_1, low_nibble));
    const Vector byte_2_high = Ops::lookup(Ops::table(byte_2_high_table), Ops::high_nibbles(input));
    const Vector special = Ops::both(Ops::both(byte_1_high, byte_1_low), byte_2_high);
    // A byte two after a lead of three or four bytes, or three after one of four, must be a
    // continuation: the pair lookup marks it two_continuations exactly then.
    const Vector third = Ops::minus_or_zero(Ops::template before<2>(input, previous_),
                                            Ops::splat(static_cast<char>(0xE0 - 0x80)));
    const Vector fourth = Ops::minus_or_zero(Ops::template before<3>(input, previous_),
                                             Ops::splat(static_cast<char>(0xF0 - 0x80)));
    const Vector must_continue =
        Ops::both(Ops::either(third, fourth), Ops::splat(two_continuations));
    error_ = Ops::either(error_, Ops::differ(must_continue, special));
    incomplete_ = Ops::minus_or_zero(input, Ops::load(open_limits<Ops::width>.data()));
    previous_ = input;
  }

  /// Returns true when nothing taken so far was wrong and no sequence is left open.
  bool well_formed() const { return Ops::is_zero(Ops::either(error_, incomplete_)); }

 private:
  Vector error_;
  Vector incomplete_;
  Vector previous_;
};

// Returns true when the `size` bytes at `bytes` are well-formed; as many as Ops::last_bytes needs
// to take the last ones.
template <class Ops>
bool blocks_well_formed(const char* bytes, std::size_t size) {
  BlockCheck<Ops> check;
  std::size_t i = 0;
  for (; i + Ops::width <= size; i += Ops::width) {
    check.take(Ops::load(bytes + i));
  }
  // The last bytes are checked with zeros after them: ASCII, which ends any sequence left open
  // as the end of the text would.
  if (i < size) {
    check.take(Ops::last_bytes(bytes + size, size - i));
  }
  return check.well_formed();
}

}  // namespace
}  // namespace tovik

#endif
