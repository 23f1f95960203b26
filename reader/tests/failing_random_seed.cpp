// A random source that always fails, standing in for the operating system's in one test.
#include <cerrno>

#include "platform/random_seed.h"

namespace tovik {

IoResult<std::uint64_t> random_seed() {
  return std::unexpected(IoError::from_os_code(ENOSYS));
}

}  // namespace tovik
