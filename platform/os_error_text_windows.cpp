// Message texts of Windows system error codes.
#include <windows.h>

#include "platform/os_error_text.h"
#include "platform/utf16_windows.h"
#include "text/unicode_properties.h"

namespace tovik {

std::string os_error_message(std::int32_t code) {
  constexpr DWORD buffer_units = 2048;
  wchar_t buffer[buffer_units];
  // The system's default language, not the search from the thread's language to English that
  // language 0 asks for.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), buffer, buffer_units, nullptr);
  if (length == 0) {
    const auto lookup_error = static_cast<std::int32_t>(::GetLastError());
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
           std::to_string(lookup_error) + ")";
  }
  const std::optional<std::string> text = utf16_to_utf8(std::wstring_view(buffer, length));
  if (!text) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned invalid UTF-16)";
  }
  return std::string(trim_trailing_white_space(*text));
}

}  // namespace tovik
