// Tests of the POSIX file: what opening refuses, a FIFO, and a file under a lease.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "platform/file.h"

namespace tovik {
namespace {

class PosixFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovik-file-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string write_file(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string dir_;
};

TEST_F(PosixFileTest, OpeningFailsWithTheSystemsCode) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::int32_t> cases[] = {
      {dir_ + "/missing", ENOENT},
      {dir_ + "/missing/below", ENOENT},
      {write_file("plain", "x") + "/below", ENOTDIR},
      {dir_, EISDIR},
  };
  for (const auto& [path, code] : cases) {
    const auto opened = open_for_reading(path);
    ASSERT_FALSE(opened.has_value()) << path;
    EXPECT_EQ(opened.error(), IoError::from_os_code(code)) << path;
  }
}

// Opening a FIFO with no writer would wait for one; the open must return, and the length fail.
TEST_F(PosixFileTest, FifoOpensAtOnceAndCannotBeMeasured) {
  const std::string path = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto opened = open_for_reading(path);
  ASSERT_TRUE(opened.has_value());
  // Advice, which a FIFO refuses, is dropped.
  (*opened)->will_need(0, 4096);
  const auto length = (*opened)->seek_to_end();
  ASSERT_FALSE(length.has_value());
  EXPECT_EQ(length.error(), IoError::from_os_code(ESPIPE));
}

// A lease holder (a file server, here this test) is told by SIGIO that a reader wants the file,
// and the open waits until the holder lets go, instead of failing with WouldBlock.
TEST_F(PosixFileTest, FileUnderALeaseOpensOnceTheHolderLetsGo) {
  const std::string path = write_file("leased", "leased\n");
  // SIGIO stays pending for this thread to take, in the opening thread as well.
  sigset_t lease_signal;
  sigemptyset(&lease_signal);
  sigaddset(&lease_signal, SIGIO);
  sigset_t previous_mask;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &lease_signal, &previous_mask), 0);
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
    ::close(holder);
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    GTEST_SKIP() << "no lease can be taken here: errno " << errno;
  }
  IoResult<std::unique_ptr<RandomAccessFile>> opened =
      std::unexpected(IoError::custom(ErrorKind::Other, "not opened"));
  std::atomic<bool> open_returned = false;
  std::thread opener([&] {
    opened = open_for_reading(path);
    open_returned = true;
  });
  const timespec limit{.tv_sec = 20, .tv_nsec = 0};
  const int signal_taken = ::sigtimedwait(&lease_signal, nullptr, &limit);
  // The open has broken the lease; until the holder lets go, it cannot have returned.
  EXPECT_EQ(signal_taken, SIGIO);
  EXPECT_FALSE(open_returned);
  EXPECT_EQ(::fcntl(holder, F_SETLEASE, F_UNLCK), 0);
  ::close(holder);
  opener.join();
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ASSERT_TRUE(opened.has_value()) << opened.error().render("");
  EXPECT_EQ((*opened)->seek_to_end(), std::uint64_t{7});
}

}  // namespace
}  // namespace tovik
