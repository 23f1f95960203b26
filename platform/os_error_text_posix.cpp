// Kinds and message texts of POSIX errno values.
#include <locale.h>
#include <string.h>

#include "error/os_code_kinds.h"
#include "error/os_error_text.h"
#include "error/unicode_properties.h"

namespace tovik {

ErrorKind os_error_kind(std::int32_t code) {
  return posix_code_kind(code);
}

std::string os_error_message(std::int32_t code) {
  // The C library's English text, whatever locale the user runs in.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  const char* text = c_locale ? ::strerror_l(code, c_locale) : ::strerror(code);
  return std::string(trim_trailing_white_space(text));
}

}  // namespace tovik
