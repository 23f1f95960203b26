// Standard output and standard error on POSIX: descriptors 1 and 2, written with write(2).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "error/try.h"
#include "platform/standard_streams.h"
#include "platform/stream_write.h"

namespace tovik {
namespace {

struct Stream {
  int fd;
  /// The descriptor was closed when the process started: a file opened later may take its
  /// number, and must not receive the stream's bytes.
  bool absent;
};

Stream open_stream(int fd) {
  return {.fd = fd, .absent = ::fcntl(fd, F_GETFD) == -1 && errno == EBADF};
}

Stream& stream_of(StandardStream which) {
  static Stream output = open_stream(STDOUT_FILENO);
  static Stream error = open_stream(STDERR_FILENO);
  return which == StandardStream::Output ? output : error;
}

// A filter whose reader has gone ends quietly, by the signal a shell expects of it. The first
// process of a PID namespace (a container's entry point) ignores a signal it has no handler for,
// even its own, so there the raise returns, and the run ends with the status a shell would show.
[[noreturn]] void end_by_broken_pipe() {
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
  ::_exit(128 + SIGPIPE);
}

// A stream the parent left non-blocking refuses bytes while its pipe is full; waiting for room,
// as a blocking stream would, loses nothing.
IoResult<void> wait_until_writable(int fd) {
  pollfd stream{.fd = fd, .events = POLLOUT, .revents = 0};
  if (::poll(&stream, 1, -1) < 0 && errno != EINTR) {
    return std::unexpected(IoError::from_os_code(errno));
  }
  return {};
}

// One write(2) that takes some of the bytes, after as many waits for room as it takes.
IoResult<std::size_t> write_some(StandardStream stream, int fd, std::string_view bytes) {
  while (true) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      return static_cast<std::size_t>(written);
    }
    const int code = errno;
    if (code == EAGAIN || code == EWOULDBLOCK) {
      TRY(wait_until_writable(fd));
      continue;
    }
    if (stream == StandardStream::Output && code == EPIPE) {
      end_by_broken_pipe();
    }
    return std::unexpected(IoError::from_os_code(code));
  }
}

}  // namespace

void prepare_standard_streams() {
  // Whether each stream exists is settled before any file is opened.
  (void)stream_of(StandardStream::Output);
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
  const Stream& target = stream_of(stream);
  if (target.absent) {
    return {};
  }
  return write_whole(stream, bytes, [stream, fd = target.fd](std::string_view rest) {
    return write_some(stream, fd, rest);
  });
}

StreamKind standard_stream_kind(StandardStream stream) {
  const Stream& target = stream_of(stream);
  struct stat status {};
  if (target.absent || ::fstat(target.fd, &status) != 0) {
    return StreamKind::Other;
  }
  if (S_ISFIFO(status.st_mode)) {
    return StreamKind::Pipe;
  }
  if (S_ISREG(status.st_mode)) {
    return StreamKind::File;
  }
  if (S_ISSOCK(status.st_mode)) {
    return StreamKind::Socket;
  }
  return ::isatty(target.fd) == 1 ? StreamKind::Terminal : StreamKind::Other;
}

std::size_t widen_standard_pipe(StandardStream stream, std::size_t bytes) {
#ifdef F_SETPIPE_SZ
  const Stream& target = stream_of(stream);
  const int held = target.absent ? -1 : ::fcntl(target.fd, F_GETPIPE_SZ);
  if (held < 0) {
    return 0;
  }
  // Asking never shrinks the pipe: the loop stops before the size it holds. A size above the
  // system's pipe-max-size, or beyond what the user's pipes may take together, is refused, and a
  // smaller one may still be granted.
  for (std::size_t wanted = std::min<std::size_t>(bytes, INT_MAX);
       wanted > static_cast<std::size_t>(held); wanted /= 2) {
    const int granted = ::fcntl(target.fd, F_SETPIPE_SZ, static_cast<int>(wanted));
    if (granted >= 0) {
      return static_cast<std::size_t>(granted);
    }
  }
  return static_cast<std::size_t>(held);
#else
  (void)stream;
  (void)bytes;
  return 0;
#endif
}

std::size_t standard_socket_room(StandardStream stream) {
  const Stream& target = stream_of(stream);
  int bytes = 0;
  socklen_t len = sizeof bytes;
  if (target.absent || ::getsockopt(target.fd, SOL_SOCKET, SO_SNDBUF, &bytes, &len) != 0 ||
      bytes < 0) {
    return 0;
  }
  return static_cast<std::size_t>(bytes);
}

}  // namespace tovik
