// The operating system's random source, used once per thread to seed the random generator.
#pragma once

#include <cstdint>

#include "error/io_error.h"

namespace tovik {

/// Returns 64 bits from the operating system's random source. Fails with the system's error.
IoResult<std::uint64_t> random_seed();

}  // namespace tovik
