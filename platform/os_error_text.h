// The operating system's message text for an error code, and the rendering of an error with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error/io_error.h"

namespace tovik {

/// Returns the system's message text for `code`, trailing White_Space removed; never fails
/// (a failed lookup yields a text that says so).
std::string os_error_message(std::int32_t code);

/// Returns the record rendering of `error`, with the system's text for an operating-system code.
inline std::string render_with_system_text(const IoError& error) {
  const std::optional<std::int32_t> code = error.os_code();
  return error.render(code ? os_error_message(*code) : std::string());
}

}  // namespace tovik
