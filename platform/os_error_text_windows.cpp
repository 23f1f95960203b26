// Message texts of Windows system error codes.
#include <windows.h>

#include <charconv>

#include "platform/os_error_text.h"
#include "text/text_sink.h"
#include "text/unicode_properties.h"

namespace tovik {
namespace {

void append_decimal(TextSink& out, std::int32_t number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(std::string_view(digits, end));
}

}  // namespace

std::string_view os_error_text(std::int32_t code) {
  constexpr DWORD buffer_units = 2048;
  // Kept off the stack, which an error path may be given little of, and not thread_local, which
  // MinGW may allocate on first use; each unit takes at most three bytes of UTF-8.
  static wchar_t buffer[buffer_units];
  static char text[3 * buffer_units];
  // The system's default language, not the search from the thread's language to English that
  // language 0 asks for.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), buffer, buffer_units, nullptr);
  FixedSink failure({text, sizeof text});
  if (length == 0) {
    const auto lookup_error = static_cast<std::int32_t>(::GetLastError());
    failure.append("OS Error ");
    append_decimal(failure, code);
    failure.append(" (FormatMessageW() returned error ");
    append_decimal(failure, lookup_error);
    failure.append(")");
    return failure.text();
  }
  // A surrogate without its partner fails the conversion.
  const int converted =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, buffer, static_cast<int>(length), text,
                            static_cast<int>(sizeof text), nullptr, nullptr);
  if (converted <= 0) {
    failure.append("OS Error ");
    append_decimal(failure, code);
    failure.append(" (FormatMessageW() returned invalid UTF-16)");
    return failure.text();
  }
  return trim_trailing_white_space(std::string_view(text, static_cast<std::size_t>(converted)));
}

}  // namespace tovik
