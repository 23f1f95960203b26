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

// A filter whose reader has gone ends quietly, by the signal a shell expects of it.
void end_by_broken_pipe() {
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
}

}  // namespace

void prepare_standard_streams() {
  output_absent = descriptor_closed(STDOUT_FILENO);
  error_absent = descriptor_closed(STDERR_FILENO);
  // A write to a pipe whose reader has gone, or past the file-size limit, fails with an error
  // instead of ending the process: standard error drops its failures, and a file that grows too
  // large is reported. Standard output's broken pipe is turned back into the signal when it
  // happens, so SIGPIPE must not stay blocked, whatever the parent left.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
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
      const int code = errno;
      if (output && code == EPIPE) {
        end_by_broken_pipe();
      }
      return std::unexpected(IoError::from_os_code(code));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

bool standard_stream_is_terminal(StandardStream stream) {
  return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace tovik
