// Tests of the Windows kinds and message texts of system error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include "error/io_error.h"
#include "platform/file.h"
#include "platform/os_error_text.h"
#include "platform/utf16_windows.h"

namespace tovik {
namespace {

// The system's message for `code` in the system's own language, named by its number, as
// FormatMessageW gives it, line break and all.
std::string system_text(std::int32_t code) {
  wchar_t buffer[2048];
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(code),
                                        ::GetSystemDefaultUILanguage(), buffer, 2048, nullptr);
  return utf16_to_utf8(std::wstring_view(buffer, length)).value_or("");
}

TEST(WindowsOsErrorTextTest, AMissingFileRendersTheSystemsTextTrimmed) {
  const auto opened = open_for_reading(L"C:\\tovik-no-such-file.txt");
  ASSERT_FALSE(opened.has_value());
  const std::string full = system_text(2);
  ASSERT_FALSE(full.empty());
  const std::string message = os_error_message(2);
  // The same text without the line break that ends it.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(full.substr(0, message.size()), message);
  EXPECT_EQ(full.find_first_not_of(" \t\r\n", message.size()), std::string::npos) << full;
  EXPECT_EQ(render_with_system_text(opened.error()),
            "Os { code: 2, kind: NotFound, message: \"" + message + "\" }");
}

TEST(WindowsOsErrorTextTest, EveryMessageEndsWithoutWhiteSpace) {
  for (const std::int32_t code : {2, 3, 5, 32, 87, 109, 232}) {
    const std::string message = os_error_message(code);
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_EQ(std::string(" \t\r\n").find(message.back()), std::string::npos) << code;
  }
}

TEST(WindowsOsErrorTextTest, KindsFollowTheWindowsTable) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {2, "NotFound"},     {3, "NotFound"},     {5, "PermissionDenied"},      {32, "Other"},
      {109, "BrokenPipe"}, {232, "BrokenPipe"}, {10061, "ConnectionRefused"},
  };
  for (const auto& [code, kind] : cases) {
    const std::string expected =
        "Os { code: " + std::to_string(code) + ", kind: " + kind + ", message: ";
    EXPECT_EQ(render_with_system_text(IoError::from_os_code(code)).substr(0, expected.size()),
              expected);
  }
}

// Codes with bit 29 set belong to applications; the system's table never holds them.
TEST(WindowsOsErrorTextTest, ACodeTheSystemHasNoTextForSaysWhyTheLookupFailed) {
  EXPECT_EQ(os_error_message(0x20001234),
            "OS Error 536875572 (FormatMessageW() returned error 317)");
}

}  // namespace
}  // namespace tovik
