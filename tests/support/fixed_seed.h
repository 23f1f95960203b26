// Generators with a fixed seed, so that a test's random steps repeat run after run.
#pragma once

#include <cstdint>

#include "reader/uniform_random.h"

namespace tovik::testing {

/// Returns a generator seeded with `seed` at its first draw.
template <std::uint64_t seed>
SeededGenerator fixed_seed_generator() {
  return SeededGenerator([]() -> IoResult<std::uint64_t> { return seed; });
}

}  // namespace tovik::testing
