// Tests of the uniform draw: rejection of the values that would bias it, its uniformity, and the
// generator that is seeded at its first draw.
#include "reader/uniform_random.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/memory_file.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

class ScriptedBits final : public RandomBits {
 public:
  explicit ScriptedBits(std::deque<std::uint64_t> values) : values_(std::move(values)) {}
  IoResult<std::uint64_t> next() override {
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
TEST(UniformBelowTest, SeededGeneratorIsUniformByChiSquare) {
  SeededGenerator generator = testing::fixed_seed_generator<20261220>();
  constexpr std::uint64_t n = 10;
  constexpr int draws = 200000;
  std::vector<int> counts(n);
  for (int i = 0; i < draws; ++i) {
    const auto value = uniform_below(n, generator);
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
  SeededGenerator first = testing::fixed_seed_generator<7>();
  SeededGenerator second = testing::fixed_seed_generator<7>();
  const auto drawn = uniform_below(1000003, first);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(uniform_below(1000003, second), drawn);
}

TEST(SeededGeneratorTest, SeedFailureIsTheRandomStepsErrorAndOtherStepsStillWork) {
  SeededGenerator failing(
      []() -> IoResult<std::uint64_t> { return std::unexpected(IoError::from_os_code(ENOSYS)); });
  auto [file, log] = testing::memory_file("one\ntwo\n");
  auto reader = TovikReader::from_file(std::move(file), failing);
  ASSERT_TRUE(reader.has_value());
  const auto random = reader->read_line(LineStep::Random);
  ASSERT_FALSE(random.has_value());
  EXPECT_EQ(random.error(), IoError::from_os_code(ENOSYS));
  EXPECT_TRUE(log->reads.empty());

  reader->move_to_start();
  EXPECT_EQ(testing::step_text(reader->read_line(LineStep::Forward)), "one");
}

}  // namespace
}  // namespace tovik
