// The system's message text for a Windows error code, as a test expects to see it in a report.
#pragma once

#include <windows.h>

#include <string>

namespace tovik::testing {

/// Returns the system's text for `code` in the system's own language, named by its number, as
/// UTF-8, the line break that ends it removed; empty when there is none. The texts differ between
/// Windows versions and Wine, so tests fetch them rather than spell them out.
inline std::string system_message(DWORD code) {
  wchar_t wide[2048];
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       ::GetSystemDefaultUILanguage(), wide, 2048, nullptr);
  char text[4 * 2048];
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text,
                                         sizeof text, nullptr, nullptr);
  std::string message(text, static_cast<std::size_t>(size));
  message.erase(message.find_last_not_of(" \t\r\n") + 1);
  return message;
}

}  // namespace tovik::testing
