// Standard output and standard error on POSIX: descriptors 1 and 2, written with write(2).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

namespace tovik {
namespace {

bool output_absent = false;
bool error_absent = false;

bool descriptor_closed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

}  // namespace

void prepare_standard_streams() {
  output_absent = descriptor_closed(STDOUT_FILENO);
  error_absent = descriptor_closed(STDERR_FILENO);
  // A parent may have left SIGPIPE ignored or blocked; restore the filter's quiet end.
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
}

IoResult<void> write_standard_stream(StandardStream stream, std::string_view bytes) {
  const bool output = stream == StandardStream::Output;
  if (output ? output_absent : error_absent) {
    return {};
  }
  const int fd = output ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      return std::unexpected(IoError::from_os_code(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace tovik
