// Tests of the standard streams on POSIX: what kind of output each descriptor is taken for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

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
  EXPECT_EQ(output_kind_with(socket_ends[0]), StreamKind::Other);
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

}  // namespace
}  // namespace tovik
