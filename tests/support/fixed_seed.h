// Random sources for tests: generators with a fixed seed, so that a test's random steps repeat
// run after run, and a source for readers that must never draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "reader/uniform_random.h"

namespace tovik::testing {

/// Returns a generator seeded with `seed` at its first draw.
template <std::uint64_t seed>
SeededGenerator fixed_seed_generator() {
  return SeededGenerator([]() -> IoResult<std::uint64_t> { return seed; });
}

/// A source for walks that take no random step: each draw records a test failure.
class NoDraws final : public RandomBits {
 public:
  /// Returns 0 after recording the failure.
  IoResult<std::uint64_t> next() override {
    ADD_FAILURE() << "a walk without random steps drew a random value";
    return 0;
  }
};

}  // namespace tovik::testing
