// Tables from operating-system error codes to error kinds, one per platform family.
#pragma once

#include <cstdint>

#include "error/error_kind.h"

namespace tovik {

/// Returns the kind of a Windows system error code; unlisted codes are Other.
ErrorKind windows_code_kind(std::int32_t code);

/// Returns the kind of a POSIX errno value; unlisted values are Other.
ErrorKind posix_code_kind(std::int32_t code);

/// Returns the kind of a code of the system this is built for: Windows' table on Windows, the
/// errno table elsewhere.
inline ErrorKind os_code_kind(std::int32_t code) {
#ifdef _WIN32
  return windows_code_kind(code);
#else
  return posix_code_kind(code);
#endif
}

}  // namespace tovik
