// Message texts of POSIX errno values.
#include <locale.h>
#include <string.h>

#include "platform/os_error_text.h"
#include "text/unicode_properties.h"

namespace tovik {

std::string os_error_message(std::int32_t code) {
  // The C library's English text, whatever locale the user runs in.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  const char* text = c_locale ? ::strerror_l(code, c_locale) : ::strerror(code);
  return std::string(trim_trailing_white_space(text));
}

}  // namespace tovik
