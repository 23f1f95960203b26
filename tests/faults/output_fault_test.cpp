// Fault tests: standard output that fails, that is closed, or whose reader goes away, while the
// tool works through a large file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "src/tests/process_runner.h"
#include "src/tests/temporary_directory.h"
#include "tests/faults/file_state.h"
#include "tests/faults/numbered_lines.h"

namespace tovik::testing {
namespace {

class OutputFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lines = numbered_lines(64 * 1024);
    path = dir.write("large.txt", joined(lines, "\r\n"));
    before = file_state(path);
  }
  void TearDown() override { EXPECT_EQ(file_state(path), before) << "the input file changed"; }

  TemporaryDirectory dir;
  std::vector<std::string> lines;  // 4 MiB of them, separated by CRLF
  std::filesystem::path path;
  FileState before;
};

TEST_F(OutputFaultTest, FullDeviceStopsTheFirstCommandWithOneReport) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is not on this machine";
  }
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = "/dev/full";
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"end", "x"}, {"start", "1000000"}, {"search", "line 00065535"}, {"rand"}}) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> arguments = {path_argument(path)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RunResult result = run_tool(arguments, options);
    EXPECT_EQ(result.error,
              "Error: Os { code: 28, kind: Other, message: \"No space left on device\" }\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST_F(OutputFaultTest, ClosedOutputAndErrorStreamsLetEveryLineGoNowhere) {
  RunOptions options;
  options.output = OutputRoute::Closed;
  options.error_closed = true;
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"end", "x"}, {"start", "1000000"}, {"search", "line 00065535"}}) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> arguments = {path_argument(path)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RunResult result = run_tool(arguments, options);
    EXPECT_FALSE(result.killed_by_signal) << "signal " << result.signal_number;
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(OutputFaultTest, ReaderThatLeavesAfterOneLineEndsTheToolBySigpipeQuietly) {
  // A pipeline into head -n 1; its status is the tool's. With SIGPIPE ignored by the shell, the
  // tool inherits the ignored signal and must still end by it, not report an error.
  const char* const pipeline = R"(
[[ $1 == ignore ]] && trap '' PIPE
shift
"$@" | head -n 1
exit "${PIPESTATUS[0]}"
)";
  const struct {
    std::vector<std::string> words;
    std::string first_line;
  } cases[] = {
      {{"end", "x"}, lines.back()},
      {{"start", "1000000"}, lines.front()},
  };
  for (const char* const sigpipe : {"default", "ignore"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.words[0] + ", SIGPIPE " + sigpipe);
      std::vector<std::string> arguments = {"-c",    pipeline,        "bash",
                                            sigpipe, TOVIK_TOOL_PATH, path_argument(path)};
      arguments.insert(arguments.end(), c.words.begin(), c.words.end());
      const RunResult result = run_program("bash", arguments);
      EXPECT_EQ(result.output, c.first_line + "\n");
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(result.exit_status, 128 + SIGPIPE);
    }
  }
}

}  // namespace
}  // namespace tovik::testing
