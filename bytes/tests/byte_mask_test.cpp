// Tests of the byte masks: each bit against a plain comparison of its byte, from every alignment,
// and the mask of a stretch's first bytes reading none past them.
#include "bytes/byte_mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace tovik {
namespace {

std::uint64_t plain_mask(const char* at, std::size_t len, char byte) {
  std::uint64_t mask = 0;
  for (std::size_t place = 0; place < len; ++place) {
    if (at[place] == byte) {
      mask |= std::uint64_t{1} << place;
    }
  }
  return mask;
}

// The byte sought, its neighbours and bytes with the high bit set, so that a compare that sees
// signs or the wrong lane shows.
TEST(ByteMaskTest, EachBitSaysWhetherItsByteIsTheOneSoughtFromEveryAlignment) {
  std::mt19937 random(21);
  const char bytes[] = {'\n', '\r', '\x0b', '\x8a', '\xff', 'a', '\0'};
  std::string text(byte_mask_len * 40, 'a');
  for (char& byte : text) {
    byte = bytes[random() % std::size(bytes)];
  }
  for (const char sought : {'\n', '\xff', '\0'}) {
    for (std::size_t from = 0; from + byte_mask_len <= text.size(); ++from) {
      ASSERT_EQ(byte_mask(text.data() + from, sought),
                plain_mask(text.data() + from, byte_mask_len, sought))
          << "from " << from << ", byte " << static_cast<int>(sought);
    }
  }
  EXPECT_EQ(byte_mask(std::string(byte_mask_len, '\n').data(), '\n'), ~std::uint64_t{0});
  EXPECT_EQ(byte_mask(std::string(byte_mask_len, 'a').data(), '\n'), 0U);
}

// Each length is held in a heap block of its own size, so that the address sanitizer sees a read
// past it.
TEST(ByteMaskTest, TheMaskOfTheFirstBytesReadsNoneAfterThemAndLeavesTheirBitsClear) {
  std::mt19937 random(22);
  for (std::size_t len = 1; len <= byte_mask_len; ++len) {
    for (const char sought : {'\n', '\0'}) {
      const auto held = std::make_unique<char[]>(len);
      for (std::size_t place = 0; place < len; ++place) {
        held[place] = random() % 3 == 0 ? sought : 'a';
      }
      EXPECT_EQ(byte_mask_of_first(held.get(), len, sought), plain_mask(held.get(), len, sought))
          << len << " bytes, byte " << static_cast<int>(sought);
    }
  }
}

}  // namespace
}  // namespace tovik
