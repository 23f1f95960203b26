// The UTF-8 verdict with NEON (Advanced SIMD), which every 64-bit Arm processor has: sixteen
// bytes at a time.
#include <array>
#include <cstddef>
#include <string_view>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

#if defined(TOVIK_HAVE_NEON)

#include <arm_neon.h>

#include "text/utf8_blocks.h"

namespace tovik::neon_verdict {

// The operations the block check needs on sixteen bytes. NEON's table lookup gives zero for an
// index past the table where SSSE3's shuffle does for one with its high bit set; the check's
// indexes are nibbles, and front_or_zero's zero lanes are both.
struct Ops {
  using Vector = uint8x16_t;
  static constexpr std::size_t width = 16;

  static Vector load(const char* bytes) {
    return vld1q_u8(reinterpret_cast<const uint8_t*>(bytes));
  }
  static Vector zero() { return vdupq_n_u8(0); }
  static Vector splat(char byte) { return vdupq_n_u8(static_cast<uint8_t>(byte)); }
  static Vector table(const std::array<char, 16>& entries) { return load(entries.data()); }
  static Vector lookup(Vector table, Vector indexes) { return vqtbl1q_u8(table, indexes); }
  static Vector bitwise_and(Vector a, Vector b) { return vandq_u8(a, b); }
  static Vector bitwise_or(Vector a, Vector b) { return vorrq_u8(a, b); }
  static Vector bitwise_xor(Vector a, Vector b) { return veorq_u8(a, b); }
  static Vector minus_or_zero(Vector a, Vector b) { return vqsubq_u8(a, b); }
  static Vector high_nibbles(Vector bytes) { return vshrq_n_u8(bytes, 4); }
  static bool is_ascii(Vector bytes) { return vmaxvq_u8(bytes) < 0x80; }
  static bool is_zero(Vector bytes) { return vmaxvq_u8(bytes) == 0; }
  template <int distance>
  static Vector before(Vector input, Vector previous) {
    return vextq_u8(previous, input, 16 - distance);
  }
  // The sixteen bytes before `end` are readable. Moving them to the front costs less than a copy.
  static Vector last_bytes(const char* end, std::size_t count) {
    return vqtbl1q_u8(load(end - 16), load(utf8_blocks::front_or_zero + 16 - count));
  }
};

bool is_well_formed(std::string_view text) {
  if (text.size() < Ops::width) {
    return utf8_blocks::copied_well_formed<Ops>(text);
  }
  return utf8_blocks::blocks_well_formed<Ops>(text.data(), text.size());
}

}  // namespace tovik::neon_verdict

#endif
