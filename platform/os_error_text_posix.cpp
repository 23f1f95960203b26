// Message texts of POSIX errno values.
#include <string.h>

#include <charconv>

#include "platform/os_error_text.h"
#include "text/unicode_properties.h"

namespace tovik {

std::string_view os_error_text(std::int32_t code) {
  // The C library's English text, whatever locale the user runs in, from its own storage.
  if (const char* text = ::strerrordesc_np(code)) {
    return trim_trailing_white_space(text);
  }
  // The text the C library gives a code it does not know.
  static char unknown[32] = "Unknown error ";
  constexpr std::size_t prefix = sizeof "Unknown error " - 1;
  const auto end = std::to_chars(unknown + prefix, unknown + sizeof unknown, code).ptr;
  return {unknown, end};
}

}  // namespace tovik
