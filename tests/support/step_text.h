// What a step gave, as one string, so that a test compares it directly and a mismatch shows it.
#pragma once

#include <optional>
#include <string>

#include "error/io_error.h"
#include "platform/os_error_text.h"

namespace tovik::testing {

/// Returns the line of a successful step, "<no line>" at the edge, or "<error: …>".
inline std::string step_text(const IoResult<std::optional<std::string>>& result) {
  if (!result) {
    return "<error: " + render_with_system_text(result.error()) + ">";
  }
  return result->value_or("<no line>");
}

}  // namespace tovik::testing
