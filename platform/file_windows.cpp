// The file the tool reads, on Windows: a handle opened for reading, read at an offset.
#include <windows.h>

#include <algorithm>

#include "platform/file.h"

namespace tovik {
namespace {

// The largest count one ReadFile call takes.
constexpr std::size_t max_read_count = 0xFFFFFFFF;

IoError last_error() {
  return IoError::from_os_code(static_cast<std::int32_t>(::GetLastError()));
}

class WindowsFile final : public RandomAccessFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { ::CloseHandle(handle_); }

  IoResult<std::uint64_t> seek_to_end() override {
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(handle_, LARGE_INTEGER{}, &end, FILE_END)) {
      return std::unexpected(last_error());
    }
    return static_cast<std::uint64_t>(end.QuadPart);
  }

  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto count = static_cast<DWORD>(std::min(into.size(), max_read_count));
    if (!::ReadFile(handle_, into.data(), count, &got, &at)) {
      const DWORD code = ::GetLastError();
      // A read at an offset on a synchronous handle reports the end of the file as an error,
      // where a read at the file position would deliver nothing; a pipe whose writer has gone
      // (or that has no data) is at its end too. The reader asks only for bytes before the
      // length it measured, so an end it meets is reported as a file shortened since.
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA) {
        return 0;
      }
      return std::unexpected(IoError::from_os_code(static_cast<std::int32_t>(code)));
    }
    return static_cast<std::size_t>(got);
  }

 private:
  HANDLE handle_;
};

}  // namespace

IoResult<std::unique_ptr<RandomAccessFile>> open_for_reading(const NativePath& path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_error());
  }
  return std::make_unique<WindowsFile>(handle);
}

}  // namespace tovik
