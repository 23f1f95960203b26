// The operating system's random source on POSIX systems: getentropy, which fills the seed whole.
#include <unistd.h>

#include <cerrno>

#include "platform/random_seed.h"

namespace tovik {

IoResult<std::uint64_t> random_seed() {
  std::uint64_t seed = 0;
  if (::getentropy(&seed, sizeof seed) != 0) {
    return std::unexpected(IoError::from_os_code(errno));
  }
  return seed;
}

}  // namespace tovik
