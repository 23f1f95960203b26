// Tests of the POSIX file: what opening refuses, and a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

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
  const auto length = (*opened)->seek_to_end();
  ASSERT_FALSE(length.has_value());
  EXPECT_EQ(length.error(), IoError::from_os_code(ESPIPE));
}

}  // namespace
}  // namespace tovik
