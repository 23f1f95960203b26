// Tests of the POSIX kinds and message texts of errno values.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

#include "error/io_error.h"
#include "platform/os_error_text.h"

namespace tovik {
namespace {

TEST(PosixOsErrorTextTest, ReportsRenderTheCLibrarysEnglishText) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {ENOENT, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EACCES, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {EISDIR, R"(Os { code: 21, kind: Other, message: "Is a directory" })"},
      {ESPIPE, R"(Os { code: 29, kind: Other, message: "Illegal seek" })"},
      {ENOSPC, R"(Os { code: 28, kind: Other, message: "No space left on device" })"},
      {12345, R"(Os { code: 12345, kind: Other, message: "Unknown error 12345" })"},
  };
  for (const auto& [code, rendering] : cases) {
    EXPECT_EQ(render_with_system_text(IoError::from_os_code(code)), rendering);
  }
}

TEST(PosixOsErrorTextTest, TextStaysEnglishWhateverTheLocale) {
  const std::string before = os_error_message(ENOENT);
  // A locale the machine may not have leaves the C locale in force; either way the text holds.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(os_error_message(ENOENT), "No such file or directory");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(before, "No such file or directory");
}

}  // namespace
}  // namespace tovik
