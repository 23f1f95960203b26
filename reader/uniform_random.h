// Uniform draws of an integer below a bound, from this thread's generator.
#pragma once

#include <cstdint>

#include "error/io_error.h"

namespace tovik {

/// A source of uniformly distributed 64-bit values.
class RandomBits {
 public:
  virtual ~RandomBits() = default;
  virtual std::uint64_t next() = 0;
};

/// Returns a value drawn exactly uniformly from 0 to n - 1 (n at least 1): a value of `bits` that
/// would make some results likelier than others is rejected and drawn again, never reduced.
std::uint64_t uniform_below(std::uint64_t n, RandomBits& bits);

/// As uniform_below, with this thread's generator, which is seeded from the operating system's
/// random source at its first use. Fails with the random source's error.
IoResult<std::uint64_t> thread_uniform_below(std::uint64_t n);

/// Seeds this thread's generator with `seed`, so that a test's draws repeat.
void seed_thread_generator(std::uint64_t seed);

}  // namespace tovik
