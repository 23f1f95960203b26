// Tests of the standard streams on POSIX: which of them count as a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/standard_streams.h"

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

TEST(StandardStreamsPosixTest, OnlyATerminalIsATerminal) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  {
    const StandardOutputAs pipe(pipe_ends[1]);
    EXPECT_FALSE(standard_stream_is_terminal(StandardStream::Output));
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  const int null_device = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null_device, 0);
  {
    const StandardOutputAs null_output(null_device);
    EXPECT_FALSE(standard_stream_is_terminal(StandardStream::Output));
  }
  ::close(null_device);

  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) {
    GTEST_SKIP() << "no pseudo-terminal on this machine";
  }
  const int terminal = ::open(::ptsname(controller), O_WRONLY | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  {
    const StandardOutputAs terminal_output(terminal);
    EXPECT_TRUE(standard_stream_is_terminal(StandardStream::Output));
  }
  ::close(terminal);
  ::close(controller);
}

}  // namespace
}  // namespace tovik
