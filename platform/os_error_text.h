// The operating system's message text for an error code, and the rendering of an error with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/io_error.h"
#include "text/text_sink.h"

namespace tovik {

/// Returns the system's message text for `code`, trailing White_Space removed, valid until the
/// next call (the tool has one thread); never fails (a failed lookup yields a text that says so)
/// and allocates nothing.
std::string_view os_error_text(std::int32_t code);

/// Returns os_error_text(code) as a string of its own.
inline std::string os_error_message(std::int32_t code) {
  return std::string(os_error_text(code));
}

/// Writes the record rendering of `error` to `out`, with the system's text for an
/// operating-system code; allocates nothing of its own.
inline void render_with_system_text_to(TextSink& out, const IoError& error) {
  const std::optional<std::int32_t> code = error.os_code();
  error.render_to(out, code ? os_error_text(*code) : std::string_view());
}

/// Returns the record rendering of `error`, with the system's text for an operating-system code.
inline std::string render_with_system_text(const IoError& error) {
  std::string text;
  StringSink sink(text);
  render_with_system_text_to(sink, error);
  return text;
}

}  // namespace tovik
