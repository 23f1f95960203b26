// Uniform draws of an integer below a bound, and the generator the tool draws them from.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "error/io_error.h"

namespace tovik {

/// A source of uniformly distributed 64-bit values.
class RandomBits {
 public:
  virtual ~RandomBits() = default;
  /// Returns the next value. Fails when the source cannot give one, e.g. cannot be seeded.
  virtual IoResult<std::uint64_t> next() = 0;
};

/// Returns a value drawn exactly uniformly from 0 to n - 1 (n at least 1): a value of `bits` that
/// would make some results likelier than others is rejected and drawn again, never reduced.
/// Fails with the error of `bits`.
IoResult<std::uint64_t> uniform_below(std::uint64_t n, RandomBits& bits);

/// A 64-bit Mersenne Twister seeded at its first draw, so that a run that draws nothing never
/// asks for a seed.
class SeededGenerator final : public RandomBits {
 public:
  /// Where the seed comes from: the operating system's random source in the tool, a fixed value
  /// in tests.
  using SeedSource = IoResult<std::uint64_t> (*)();

  explicit SeededGenerator(SeedSource seed) : seed_(seed) {}

  /// Returns the generator's next value. Fails with the seed source's error while it has none.
  IoResult<std::uint64_t> next() override;

 private:
  SeedSource seed_;
  std::optional<std::mt19937_64> engine_;
};

}  // namespace tovik
