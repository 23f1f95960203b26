// Standard output and standard error on Windows: the standard handles, written as bytes, or as
// UTF-16 text when the handle is a console.
#include <windows.h>

#include <algorithm>

#include "error/try.h"
#include "platform/console_text_windows.h"
#include "platform/standard_streams.h"
#include "platform/stream_write.h"

namespace tovik {
namespace {

// A filter whose reader has gone has done all that was wanted of it: it ends without a report,
// and without an error status.
constexpr UINT broken_pipe_exit_status = 0;

// Bytes per WriteFile call, and per conversion for a console, so that a long line is not
// converted whole.
constexpr std::size_t max_write_count = std::size_t{1} << 30;
constexpr std::size_t console_slice = 8192;

struct Stream {
  /// Null when the process has no such stream.
  HANDLE handle = nullptr;
  bool console = false;
  ConsoleText text;
};

Stream open_stream(DWORD which) {
  Stream stream;
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return stream;
  }
  stream.handle = handle;
  DWORD mode = 0;
  stream.console = ::GetConsoleMode(handle, &mode) != 0;
  return stream;
}

Stream& stream_of(StandardStream which) {
  static Stream output = open_stream(STD_OUTPUT_HANDLE);
  static Stream error = open_stream(STD_ERROR_HANDLE);
  return which == StandardStream::Output ? output : error;
}

IoError write_failure(StandardStream which) {
  const DWORD code = ::GetLastError();
  // ERROR_PIPE_NOT_CONNECTED is also how Wine reports a Unix pipe whose reader has gone.
  if (which == StandardStream::Output &&
      (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED)) {
    ::ExitProcess(broken_pipe_exit_status);
  }
  return IoError::from_os_code(static_cast<std::int32_t>(code));
}

IoResult<void> write_bytes(StandardStream which, HANDLE handle, std::string_view bytes) {
  return write_whole(which, bytes, [which, handle](std::string_view rest) -> IoResult<std::size_t> {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(rest.size(), max_write_count));
    if (!::WriteFile(handle, rest.data(), count, &written, nullptr)) {
      return std::unexpected(write_failure(which));
    }
    return written;
  });
}

IoResult<void> write_console(StandardStream which, Stream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t slice = std::min(bytes.size(), console_slice);
    const std::wstring text = stream.text.take(bytes.substr(0, slice));
    bytes.remove_prefix(slice);
    TRY(write_whole(which, std::wstring_view(text),
                    [which, &stream](std::wstring_view rest) -> IoResult<std::size_t> {
                      DWORD written = 0;
                      if (!::WriteConsoleW(stream.handle, rest.data(),
                                           static_cast<DWORD>(rest.size()), &written, nullptr)) {
                        return std::unexpected(write_failure(which));
                      }
                      return written;
                    }));
  }
  return {};
}

}  // namespace

void prepare_standard_streams() {
  // Whether each stream exists, and whether it is a console, is settled before the first write.
  (void)stream_of(StandardStream::Output);
}

IoResult<void> write_standard_stream(StandardStream stream, std::string_view bytes) {
  Stream& target = stream_of(stream);
  if (target.handle == nullptr) {
    return {};
  }
  if (target.console) {
    return write_console(stream, target, bytes);
  }
  return write_bytes(stream, target.handle, bytes);
}

StreamKind standard_stream_kind(StandardStream stream) {
  const Stream& target = stream_of(stream);
  if (target.handle == nullptr) {
    return StreamKind::Other;
  }
  if (target.console) {
    return StreamKind::Terminal;
  }
  switch (::GetFileType(target.handle)) {
    case FILE_TYPE_PIPE:
      return StreamKind::Pipe;
    case FILE_TYPE_DISK:
      return StreamKind::File;
    default:
      return StreamKind::Other;
  }
}

std::size_t widen_standard_pipe(StandardStream /*stream*/, std::size_t /*bytes*/) {
  // A Windows pipe's buffer is sized by whoever creates it, and cannot be changed afterwards.
  return 0;
}

std::size_t standard_socket_room(StandardStream /*stream*/) {
  // A socket as a standard handle is reported as a pipe (GetFileType), so none is told apart.
  return 0;
}

}  // namespace tovik
