// What the platform says about an operating-system error code: its kind and its message text.
#pragma once

#include <cstdint>
#include <string>

#include "error/error_kind.h"

namespace tovik {

/// Returns the kind this platform's table gives for `code`.
ErrorKind os_error_kind(std::int32_t code);

/// Returns the system's message text for `code`, trailing White_Space removed; never fails
/// (a failed lookup yields a text that says so).
std::string os_error_message(std::int32_t code);

}  // namespace tovik
