// Fault tests: a sparse file of more than 4 GiB. Its first lines sit at the start and its last
// lines past 4 GiB; everything between is a hole of zeros that no command here reaches, so each
// run reads a few KiB only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

constexpr std::uint64_t four_gib = std::uint64_t{1} << 32;
constexpr std::uint64_t file_size = four_gib + (std::uint64_t{3} << 20);

const std::string head_text = "first\nsecond\r\nthird\n";
// Read backwards from the end: omega, beta, alpha, then the line that holds the byte 0xFF.
const std::string tail_text =
    "\nbad \xff line\n"
    "alpha\n"
    "beta\r\n"
    "omega";
const std::uint64_t tail_offset = file_size - tail_text.size();

class LargeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("sparse.txt");
    std::error_code error;
    { std::ofstream create(path); }
    std::filesystem::resize_file(path, file_size, error);
    if (error) {
      GTEST_SKIP() << "cannot make a sparse file of " << file_size << " bytes: " << error.message();
    }
    ASSERT_TRUE(write_at(0, head_text));
    ASSERT_TRUE(write_at(tail_offset, tail_text));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // A file system without holes would have to store the zeros; don't make it.
    if (static_cast<std::uint64_t>(status.st_blocks) * 512 > (std::uint64_t{64} << 20)) {
      GTEST_SKIP() << "the file system does not keep the file sparse";
    }
    before = file_state(path, {{0, 4096}, {file_size - 4096, 4096}});
  }
  void TearDown() override {
    if (!path.empty() && before.size >= 0) {
      EXPECT_EQ(file_state(path, {{0, 4096}, {file_size - 4096, 4096}}), before)
          << "the input file changed";
    }
  }

  bool write_at(std::uint64_t offset, const std::string& bytes) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(bytes.size());
    if (fd >= 0) {
      ::close(fd);
    }
    return written;
  }

  RunResult run(const std::vector<std::string>& words) const {
    RunOptions options;
    options.time_limit = std::chrono::seconds(30);
    return run_tool_process(process_arguments(path, words), options);
  }

  TemporaryDirectory dir;
  std::filesystem::path path;
  FileState before;
};

TEST_F(LargeFileTest, StartAndSearchReadTheFirstLines) {
  const RunResult start = run({"start", "3"});
  EXPECT_EQ(start.output, "first\nsecond\nthird\n");
  EXPECT_EQ(start.error, "");
  EXPECT_EQ(start.exit_status, 0);

  const RunResult search = run({"search", "sec"});
  EXPECT_EQ(search.output, "second\n");
  EXPECT_EQ(search.error, "");
  EXPECT_EQ(search.exit_status, 0);
}

TEST_F(LargeFileTest, EndReadsTheLinesPastFourGibAndReportsTheBadOneByItsOffsets) {
  const RunResult end = run({"end", "x"});
  EXPECT_EQ(end.output, "omega\nbeta\nalpha\n");
  const std::uint64_t bad_begin = tail_offset + 1;
  const std::uint64_t bad_end = bad_begin + 10;
  ASSERT_GT(bad_begin, four_gib);
  EXPECT_EQ(end.error, "Error: Custom { kind: Other, error: \"The line starting at byte: " +
                           std::to_string(bad_begin) +
                           " and ending at byte: " + std::to_string(bad_end) +
                           " is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 "
                           "bytes from index 4\" }\n");
  EXPECT_EQ(end.exit_status, 1);
}

}  // namespace
}  // namespace tovik::testing
