// The operating system's random source on Linux: getrandom(2).
#include <sys/random.h>

#include <cerrno>

#include "platform/random_seed.h"

namespace tovik {

IoResult<std::uint64_t> random_seed() {
  std::uint64_t seed = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&seed);
  std::size_t filled = 0;
  while (filled < sizeof seed) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof seed - filled, 0);
    if (got < 0) {
      return std::unexpected(IoError::from_os_code(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return seed;
}

}  // namespace tovik
