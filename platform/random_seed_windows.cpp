// The operating system's random source on Windows: SystemFunction036 (RtlGenRandom) of ADVAPI32.
#include <windows.h>
// ntsecapi.h needs the types of windows.h.
#include <ntsecapi.h>

#include "platform/random_seed.h"

namespace tovik {

IoResult<std::uint64_t> random_seed() {
  std::uint64_t seed = 0;
  if (!::SystemFunction036(&seed, sizeof seed)) {
    return std::unexpected(IoError::from_os_code(static_cast<std::int32_t>(::GetLastError())));
  }
  return seed;
}

}  // namespace tovik
