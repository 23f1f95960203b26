// The UTF-8 verdict's block check, for vectors of 16, 32 or 64 bytes: each byte judged by table
// lookups on the nibbles of itself and the byte before it, after the method of Keiser and Lemire
// ("Validating UTF-8 in less than one instruction per byte", 2021).
//
// A verdict's file includes this header after the standard headers, inside the region of its
// instruction set where it has one (bytes/target_region.h), and gives the check its operations as
// a type `Ops` of its own namespace. Every function here is a template over that type, so each
// verdict's copy is compiled for its own instruction set and named for it: the linker never
// merges one verdict's copy with another's, which would run instructions the processor may lack.
// An operation type holds:
//   Vector; width, its bytes; load, zero, splat(byte); table(16 entries) and lookup(table,
//   indexes) for indexes 0 to 15; bitwise_and, bitwise_or, bitwise_xor; minus_or_zero (a saturated
//   subtraction); high_nibbles; is_ascii and is_zero; before<distance>(input, previous), the
//   bytes `distance` (1 to 3) before each of `input`'s; last_bytes(end, count), the `count` bytes
//   before `end` followed by zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tovik::utf8_blocks {

// Lookup indexes that move the last n of sixteen bytes to the front and zero the rest, loaded from
// 16 - n: SSSE3's shuffle and NEON's table lookup both give zero for the index 0x80.
constexpr char zero_lane = static_cast<char>(0x80);
alignas(16) constexpr char front_or_zero[32] = {
    0,         1,         2,         3,         4,         5,         6,         7,
    8,         9,         10,        11,        12,        13,        14,        15,
    zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane,
    zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane, zero_lane};

// What may be wrong with a pair of bytes, one bit each. A pair is ill-formed when all three
// lookups (the first byte's high nibble, its low nibble, the second byte's high nibble) agree on
// a bit.
constexpr char too_short = 1 << 0;   // a lead or ASCII, then a lead or ASCII, after a lead
constexpr char too_long = 1 << 1;    // ASCII, then a continuation
constexpr char overlong_3 = 1 << 2;  // E0, then 80..9F
constexpr char too_large = 1 << 3;   // F4, then 90..BF; F5..FF, then 90..BF
constexpr char surrogate = 1 << 4;   // ED, then A0..BF
constexpr char overlong_2 = 1 << 5;  // C0 or C1, then a continuation
// Nine faults in eight bits: these two share one. Both are a lead of high nibble F followed by
// 80..8F, so the first byte's high nibble and the second byte give them the same entries; only the
// first byte's low nibble tells them apart, and its table sets the bit for 0 (F0) and for 5 to F
// (F5..FF) but not for 1 to 4, where F1..F4 followed by 80..8F is well-formed.
constexpr char too_large_1000 = 1 << 6;                        // F5..FF, then 80..8F
constexpr char overlong_4 = 1 << 6;                            // F0, then 80..8F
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
  BlockCheck()
      : error_(Ops::zero()),
        incomplete_(Ops::zero()),
        previous_(Ops::zero()),
        low_nibble_(Ops::splat(0x0F)),
        third_limit_(Ops::splat(static_cast<char>(0xE0 - 0x80))),
        fourth_limit_(Ops::splat(static_cast<char>(0xF0 - 0x80))),
        continuation_bit_(Ops::splat(two_continuations)),
        open_limit_(Ops::load(open_limits<Ops::width>.data())),
        byte_1_high_(Ops::table(byte_1_high_table)),
        byte_1_low_(Ops::table(byte_1_low_table)),
        byte_2_high_(Ops::table(byte_2_high_table)) {}

  // The first block, or the last, whose bytes before come from the block taken before it.
  void take(Vector input) {
    if (Ops::is_ascii(input)) {
      take_ascii(input);
      return;
    }
    judge(input, Ops::template before<1>(input, previous_),
          Ops::template before<2>(input, previous_), Ops::template before<3>(input, previous_));
  }

  // A block with at least three bytes of the text before it: those are loaded from where they lie,
  // which costs less than shifting them in from the block before.
  void take_at(const char* at) {
    judge(Ops::load(at), Ops::load(at - 1), Ops::load(at - 2), Ops::load(at - 3));
  }

  // A block of ASCII alone, which ends any sequence left open before it.
  void take_ascii(Vector input) {
    error_ = Ops::bitwise_or(error_, incomplete_);
    incomplete_ = Ops::zero();
    previous_ = input;
  }

  // `previous_n` holds the bytes n places before each of `input`'s.
  void judge(Vector input, Vector previous_1, Vector previous_2, Vector previous_3) {
    const Vector byte_1_high = Ops::lookup(byte_1_high_, Ops::high_nibbles(previous_1));
    const Vector byte_1_low = Ops::lookup(byte_1_low_, Ops::bitwise_and(previous_1, low_nibble_));
    const Vector byte_2_high = Ops::lookup(byte_2_high_, Ops::high_nibbles(input));
    const Vector special = Ops::bitwise_and(Ops::bitwise_and(byte_1_high, byte_1_low), byte_2_high);
    // A byte two after a lead of three or four bytes, or three after one of four, must be a
    // continuation: the pair lookup marks it two_continuations exactly then.
    const Vector third = Ops::minus_or_zero(previous_2, third_limit_);
    const Vector fourth = Ops::minus_or_zero(previous_3, fourth_limit_);
    const Vector must_continue =
        Ops::bitwise_and(Ops::bitwise_or(third, fourth), continuation_bit_);
    error_ = Ops::bitwise_or(error_, Ops::bitwise_xor(must_continue, special));
    incomplete_ = Ops::minus_or_zero(input, open_limit_);
    previous_ = input;
  }

  /// Returns true when nothing taken so far was wrong and no sequence is left open.
  bool well_formed() const { return Ops::is_zero(Ops::bitwise_or(error_, incomplete_)); }

 private:
  Vector error_;
  Vector incomplete_;
  Vector previous_;
  // The constants, made once: the compiler would otherwise make some of them again in each block.
  Vector low_nibble_;
  Vector third_limit_;
  Vector fourth_limit_;
  Vector continuation_bit_;
  Vector open_limit_;
  Vector byte_1_high_;
  Vector byte_1_low_;
  Vector byte_2_high_;
};

// Returns true when the `size` bytes at `bytes` are well-formed; as many as Ops::last_bytes needs
// to take the last ones.
template <class Ops>
bool blocks_well_formed(const char* bytes, std::size_t size) {
  BlockCheck<Ops> check;
  std::size_t i = 0;
  if (size >= Ops::width) {
    check.take(Ops::load(bytes));
    i = Ops::width;
  }
  // Two blocks are passed at once when both are ASCII, and otherwise both are judged whole: one
  // test for twice the bytes, which on text mostly of one kind or the other is rarely mistaken,
  // where a test of each block is a coin toss on text of ASCII words among others.
  for (; i + 2 * Ops::width <= size; i += 2 * Ops::width) {
    const typename Ops::Vector first = Ops::load(bytes + i);
    const typename Ops::Vector second = Ops::load(bytes + i + Ops::width);
    if (Ops::is_ascii(Ops::bitwise_or(first, second))) {
      check.take_ascii(second);
    } else {
      check.take_at(bytes + i);
      check.take_at(bytes + i + Ops::width);
    }
  }
  for (; i + Ops::width <= size; i += Ops::width) {
    check.take_at(bytes + i);
  }
  // The last bytes are checked with zeros after them: ASCII, which ends any sequence left open
  // as the end of the text would.
  if (i < size) {
    check.take(Ops::last_bytes(bytes + size, size - i));
  }
  return check.well_formed();
}

// Returns true when `text`, shorter than a block of `Ops`, is well-formed: for operations whose
// last_bytes reads a whole block before the end, which such a text does not have.
template <class Ops>
bool copied_well_formed(std::string_view text) {
  char block[Ops::width] = {};
  // An empty view may point nowhere, and memcpy takes no null pointer even for no bytes.
  if (!text.empty()) {
    std::memcpy(block, text.data(), text.size());
  }
  BlockCheck<Ops> check;
  check.take(Ops::load(block));
  return check.well_formed();
}

}  // namespace tovik::utf8_blocks
