// Where one byte stands among sixty-four, as one bit a place, by the processor's vector compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace tovik {

/// The number of places a byte mask covers, one bit each.
inline constexpr std::size_t byte_mask_len = 64;

/// Returns the mask of the byte_mask_len bytes at `at` where `byte` stands: bit i is set when byte
/// i is `byte`.
inline std::uint64_t byte_mask(const char* at, char byte) {
#if defined(__SSE2__)
  // SSE2 is part of every x86-64 processor: four compares of sixteen bytes, a bit from each.
  const __m128i wanted = _mm_set1_epi8(byte);
  std::uint64_t mask = 0;
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * quarter));
    mask |=
        std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))}
        << (16 * quarter);
  }
  return mask;
#elif defined(__ARM_NEON)
  // NEON has no movemask: each match keeps its place's bit within its group of eight, and three
  // rounds of pairwise sums gather the groups into the sixty-four bits.
  const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(byte));
  const uint8x16_t place_bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(at);
  const uint8x16_t q0 = vandq_u8(vceqq_u8(vld1q_u8(bytes), wanted), place_bits);
  const uint8x16_t q1 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 16), wanted), place_bits);
  const uint8x16_t q2 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 32), wanted), place_bits);
  const uint8x16_t q3 = vandq_u8(vceqq_u8(vld1q_u8(bytes + 48), wanted), place_bits);
  const uint8x16_t halves = vpaddq_u8(vpaddq_u8(q0, q1), vpaddq_u8(q2, q3));
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(halves, halves)), 0);
#else
  std::uint64_t mask = 0;
  for (std::size_t place = 0; place < byte_mask_len; ++place) {
    mask |= std::uint64_t{at[place] == byte ? 1U : 0U} << place;
  }
  return mask;
#endif
}

/// Returns byte_mask of the first `len` bytes at `at` (at most byte_mask_len), reading none past
/// them: the bits of the places beyond are clear.
inline std::uint64_t byte_mask_of_first(const char* at, std::size_t len, char byte) {
  char block[byte_mask_len] = {};
  std::memcpy(block, at, len);
  // The block's zeros would count as places of a zero byte.
  const std::uint64_t within =
      len == byte_mask_len ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
  return byte_mask(block, byte) & within;
}

}  // namespace tovik
