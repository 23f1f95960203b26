// Tests of the Windows file: what opening refuses and shares, and paths beyond the code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"

namespace tovik {
namespace {

class WindowsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tovik-file-test-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::wstring write_file(const std::wstring& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.wstring();
  }

  std::filesystem::path dir_;
};

TEST_F(WindowsFileTest, OpeningFailsWithTheSystemsCodeAndItsKind) {
  const std::wstring locked = write_file(L"locked", "x");
  // Held open by someone who shares nothing: our open meets a sharing violation.
  const HANDLE holder =
      ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::tuple<std::wstring, std::int32_t, ErrorKind> cases[] = {
      {(dir_ / L"missing").wstring(), 2, ErrorKind::NotFound},
      {(dir_ / L"missing" / L"below").wstring(), 3, ErrorKind::NotFound},
      {dir_.wstring(), 5, ErrorKind::PermissionDenied},
      {locked, 32, ErrorKind::Other},
  };
  for (const auto& [path, code, kind] : cases) {
    const auto opened = open_for_reading(path);
    ASSERT_FALSE(opened.has_value()) << code;
    EXPECT_EQ(opened.error(), IoError::from_os_code(code));
    EXPECT_EQ(opened.error().kind(), kind) << code;
  }
  ::CloseHandle(holder);
}

TEST_F(WindowsFileTest, OthersMayReadWriteAndDeleteTheFileWhileItIsOpen) {
  const std::wstring path = write_file(L"shared", "abc");
  auto opened = open_for_reading(path);
  ASSERT_TRUE(opened.has_value());
  const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "xyz!", 4, &written, nullptr));
  ::CloseHandle(writer);
  // The file still reads, with what the other writer left in it.
  std::string buffer(4, '\0');
  EXPECT_EQ((*opened)->read_at(0, buffer), 4u);
  EXPECT_EQ(buffer, "xyz!");
  EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

TEST_F(WindowsFileTest, APathBeyondTheCodePageOpens) {
  auto opened = open_for_reading(write_file(L"caf\u00e9 \u0436\U0001F600.txt", "text"));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ((*opened)->seek_to_end(), 4u);
}

// Another process shortens the file after it was measured: reads at the new end and past it, below
// the old length, deliver nothing, which the reader reports as a file that ends before its length.
TEST_F(WindowsFileTest, AFileShortenedWhileOpenReadsAsEndedWhereItNowEnds) {
  const std::wstring path = write_file(L"shrinking", "hello world");
  auto opened = open_for_reading(path);
  ASSERT_TRUE(opened.has_value());
  RandomAccessFile& file = **opened;
  EXPECT_EQ(file.seek_to_end(), 11u);
  const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  LARGE_INTEGER new_end{};
  new_end.QuadPart = 4;
  ASSERT_TRUE(::SetFilePointerEx(writer, new_end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(writer));
  ::CloseHandle(writer);

  std::string buffer(8, '?');
  EXPECT_EQ(file.read_at(2, buffer), 2u);
  EXPECT_EQ(buffer.substr(0, 2), "ll");
  EXPECT_EQ(file.read_at(4, buffer), 0u);
  EXPECT_EQ(file.read_at(9, buffer), 0u);
}

}  // namespace
}  // namespace tovik
