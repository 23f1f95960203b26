// Uniform draws below a bound by rejection, and the generator seeded at its first draw.
#include "reader/uniform_random.h"

#include "error/try.h"

namespace tovik {

IoResult<std::uint64_t> uniform_below(std::uint64_t n, RandomBits& bits) {
  // 2^64 mod n values at the bottom of the range would give the low results one chance more
  // than the others; the 2^64 - (2^64 mod n) values above them divide evenly among all n.
  const std::uint64_t rejected_below = (0 - n) % n;
  while (true) {
    const std::uint64_t value = TRY(bits.next());
    if (value >= rejected_below) {
      return value % n;
    }
  }
}

IoResult<std::uint64_t> SeededGenerator::next() {
  if (!engine_) {
    engine_.emplace(TRY(seed_()));
  }
  return (*engine_)();
}

}  // namespace tovik
