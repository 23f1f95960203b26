// The random seed: every draw succeeds and fills all of its 64 bits.
#include "platform/random_seed.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tovik {
namespace {

// Over 64 draws each bit is set in one and clear in another, but for a chance of about 2^-57: a
// seed filled only in part, or the same seed twice over, fails.
TEST(RandomSeed, FillsEveryBitAndDiffersFromDrawToDraw) {
  std::uint64_t any_set = 0;
  std::uint64_t all_set = ~std::uint64_t{0};
  for (int draw = 0; draw < 64; ++draw) {
    const IoResult<std::uint64_t> seed = random_seed();
    ASSERT_TRUE(seed.has_value());
    any_set |= *seed;
    all_set &= *seed;
  }
  EXPECT_EQ(any_set, ~std::uint64_t{0});
  EXPECT_EQ(all_set, 0u);
}

}  // namespace
}  // namespace tovik
