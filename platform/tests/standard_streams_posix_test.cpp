// Tests of the standard streams on POSIX: what kind of output each descriptor is taken for, and
// the room asked of a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/standard_streams.h"
#include "tests/support/temporary_directory.h"

namespace tovik {
namespace {

// Puts `fd` in the place of standard output for as long as it lives.
class StandardOutputAs {
 public:
  explicit StandardOutputAs(int fd) : saved_(::dup(STDOUT_FILENO)) {
    EXPECT_GE(saved_, 0);
    EXPECT_EQ(::dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
  }
  ~StandardOutputAs() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StandardOutputAs(const StandardOutputAs&) = delete;
  StandardOutputAs& operator=(const StandardOutputAs&) = delete;

 private:
  int saved_;
};

StreamKind output_kind_with(int fd) {
  const StandardOutputAs output(fd);
  return standard_stream_kind(StandardStream::Output);
}

TEST(StandardStreamsPosixTest, EachKindOfOutputIsToldApart) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(output_kind_with(pipe_ends[1]), StreamKind::Pipe);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  int socket_ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends), 0);
  EXPECT_EQ(output_kind_with(socket_ends[0]), StreamKind::Socket);
  ::close(socket_ends[0]);
  ::close(socket_ends[1]);

  const int null_device = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null_device, 0);
  EXPECT_EQ(output_kind_with(null_device), StreamKind::Other);
  ::close(null_device);

  const testing::TemporaryDirectory dir;
  const int file = ::open(dir.write("output.txt", "").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(output_kind_with(file), StreamKind::File);
  ::close(file);

  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) {
    GTEST_SKIP() << "no pseudo-terminal on this machine";
  }
  const int terminal = ::open(::ptsname(controller), O_WRONLY | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_EQ(output_kind_with(terminal), StreamKind::Terminal);
  ::close(terminal);
  ::close(controller);
}

#ifdef F_SETPIPE_SZ
// The largest pipe an unprivileged process may ask for; a privileged one may ask for more.
std::size_t pipe_max_size() {
  std::ifstream limit("/proc/sys/fs/pipe-max-size");
  std::size_t bytes = 0;
  limit >> bytes;
  return bytes;
}

std::size_t widen_output_pipe(int fd, std::size_t bytes) {
  const StandardOutputAs output(fd);
  return widen_standard_pipe(StandardStream::Output, bytes);
}

// A pipe grows to the room asked, or as near as the system lets it, and never shrinks; what is
// returned is what the pipe holds. Other outputs are left as they are.
TEST(StandardStreamsPosixTest, APipeIsWidenedAsFarAsTheSystemAllowsAndNeverNarrowed) {
  constexpr std::size_t kib = 1024;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const auto held = [&] { return static_cast<std::size_t>(::fcntl(pipe_ends[1], F_GETPIPE_SZ)); };
  ASSERT_EQ(::fcntl(pipe_ends[1], F_SETPIPE_SZ, 64 * kib), static_cast<int>(64 * kib));

  EXPECT_EQ(widen_output_pipe(pipe_ends[1], 256 * kib), 256 * kib);
  EXPECT_EQ(held(), 256 * kib);
  EXPECT_EQ(widen_output_pipe(pipe_ends[1], 128 * kib), 256 * kib) << "a pipe is not narrowed";
  EXPECT_EQ(held(), 256 * kib);

  // Beyond the limit: refused at first, then granted at the largest half that is allowed, or at
  // the whole size where the process may pass the limit.
  const std::size_t limit = pipe_max_size();
  ASSERT_GE(limit, 256 * kib);
  const std::size_t granted = widen_output_pipe(pipe_ends[1], 4 * limit);
  EXPECT_EQ(granted, held());
  EXPECT_GE(granted, limit);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  const testing::TemporaryDirectory dir;
  const int file = ::open(dir.write("output.txt", "").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(widen_output_pipe(file, 256 * kib), 0U);
  ::close(file);
}
#endif

std::size_t output_socket_room(int fd) {
  const StandardOutputAs output(fd);
  return standard_socket_room(StandardStream::Output);
}

// A socket's send buffer is told as the system reports it, and left as it is; no other output has
// one.
TEST(StandardStreamsPosixTest, ASocketsSendBufferIsToldAndLeftAsItIs) {
  int socket_ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socket_ends), 0);
  for (const int asked : {4096, 100'000}) {
    ASSERT_EQ(::setsockopt(socket_ends[0], SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked), 0);
    int held = 0;
    socklen_t len = sizeof held;
    ASSERT_EQ(::getsockopt(socket_ends[0], SOL_SOCKET, SO_SNDBUF, &held, &len), 0);
    EXPECT_EQ(output_socket_room(socket_ends[0]), static_cast<std::size_t>(held)) << asked;
    int after = 0;
    ASSERT_EQ(::getsockopt(socket_ends[0], SOL_SOCKET, SO_SNDBUF, &after, &len), 0);
    EXPECT_EQ(after, held);
  }
  ::close(socket_ends[0]);
  ::close(socket_ends[1]);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(output_socket_room(pipe_ends[1]), 0U);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  const testing::TemporaryDirectory dir;
  const int file = ::open(dir.write("output.txt", "").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(output_socket_room(file), 0U);
  ::close(file);
}

}  // namespace
}  // namespace tovik
