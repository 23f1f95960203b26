// Uniform draws below a bound by rejection, from a per-thread generator.
#include "reader/uniform_random.h"

#include <optional>
#include <random>

#include "error/try.h"
#include "platform/random_seed.h"

namespace tovik {
namespace {

class GeneratorBits final : public RandomBits {
 public:
  explicit GeneratorBits(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t next() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

thread_local std::optional<GeneratorBits> thread_generator;

}  // namespace

std::uint64_t uniform_below(std::uint64_t n, RandomBits& bits) {
  // 2^64 mod n values at the bottom of the range would give the low results one chance more
  // than the others; the 2^64 - (2^64 mod n) values above them divide evenly among all n.
  const std::uint64_t rejected_below = (0 - n) % n;
  while (true) {
    const std::uint64_t value = bits.next();
    if (value >= rejected_below) {
      return value % n;
    }
  }
}

IoResult<std::uint64_t> thread_uniform_below(std::uint64_t n) {
  if (!thread_generator) {
    thread_generator.emplace(TRY(random_seed()));
  }
  return uniform_below(n, *thread_generator);
}

void seed_thread_generator(std::uint64_t seed) {
  thread_generator.emplace(seed);
}

}  // namespace tovik
