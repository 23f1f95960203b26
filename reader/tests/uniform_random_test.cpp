// Tests of the uniform draw: rejection of the values that would bias it, and its uniformity.
#include "reader/uniform_random.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace tovik {
namespace {

class ScriptedBits final : public RandomBits {
 public:
  explicit ScriptedBits(std::deque<std::uint64_t> values) : values_(std::move(values)) {}
  std::uint64_t next() override {
    EXPECT_FALSE(values_.empty()) << "drew more values than scripted";
    if (values_.empty()) {
      return 0;
    }
    const std::uint64_t value = values_.front();
    values_.pop_front();
    return value;
  }
  std::size_t left() const { return values_.size(); }

 private:
  std::deque<std::uint64_t> values_;
};

constexpr std::uint64_t two_63 = std::uint64_t{1} << 63;

TEST(UniformBelowTest, RejectsTheValuesThatWouldFavourLowResults) {
  struct Case {
    std::uint64_t n;
    std::deque<std::uint64_t> values;
    std::uint64_t result;
    std::size_t left;
  } cases[] = {
      // 2^64 = (2^63 + 1) + (2^63 - 1), so 2^64 mod (2^63 + 1) = 2^63 - 1: each value below that
      // would make a result come up twice as often; they are drawn again.
      {two_63 + 1, {0, 5, two_63 - 2, two_63 + 5, 9}, 4, 1},
      {two_63 + 1, {two_63 - 1, 7}, two_63 - 1, 1},
      // 2^64 mod 3 = 1: only 0 is rejected.
      {3, {0, 0, 1, 8}, 1, 1},
      {3, {~std::uint64_t{0}}, (~std::uint64_t{0}) % 3, 0},
      // A power of two divides 2^64: nothing is rejected.
      {8, {0, 1}, 0, 1},
      {1, {12345}, 0, 0},
      // 2^64 mod (2^64 - 1) = 1: 0 is drawn again, and the top value wraps round to 0.
      {~std::uint64_t{0}, {0, ~std::uint64_t{0}, 3}, 0, 1},
  };
  for (Case& c : cases) {
    ScriptedBits bits(c.values);
    EXPECT_EQ(uniform_below(c.n, bits), c.result) << "n = " << c.n;
    EXPECT_EQ(bits.left(), c.left) << "n = " << c.n;
  }
}

// The 0.1% critical value of chi-square with 9 degrees of freedom is 27.88; at a fixed seed the
// outcome is fixed, and a biased draw (e.g. taking the top bits badly) lands far above it.
TEST(UniformBelowTest, ThreadGeneratorIsUniformByChiSquare) {
  seed_thread_generator(20261220);
  constexpr std::uint64_t n = 10;
  constexpr int draws = 200000;
  std::vector<int> counts(n);
  for (int i = 0; i < draws; ++i) {
    const auto value = thread_uniform_below(n);
    ASSERT_TRUE(value.has_value());
    ASSERT_LT(*value, n);
    ++counts[*value];
  }
  const double expected = static_cast<double>(draws) / n;
  double chi_square = 0;
  for (const int count : counts) {
    chi_square += (count - expected) * (count - expected) / expected;
  }
  EXPECT_LT(chi_square, 27.88);
}

TEST(UniformBelowTest, SameSeedSameDraws) {
  seed_thread_generator(7);
  const auto first = thread_uniform_below(1000003);
  seed_thread_generator(7);
  EXPECT_EQ(thread_uniform_below(1000003), first);
}

}  // namespace
}  // namespace tovik
