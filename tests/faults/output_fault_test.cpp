// Fault tests: standard output that fails, that is closed, that meets the file-size limit, or
// whose reader goes away, while the tool works through a large file and for each kind of small
// run; standard error whose reader has gone.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/file_state.h"
#include "tests/faults/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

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
    const RunResult result = run_tool_process(arguments, options);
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
    const RunResult result = run_tool_process(arguments, options);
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

TEST_F(OutputFaultTest, ParentsBlockedSigpipeStillEndsTheToolBySigpipe) {
  // A child inherits the signal mask and the ignored signals of the thread that starts it.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous_mask;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask), 0);
  RunOptions options;
  options.output = OutputRoute::PipeWithoutReader;
  for (const bool parent_ignores_sigpipe : {false, true}) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = parent_ignores_sigpipe ? SIG_IGN : SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &action, &previous), 0);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"end", "x"}, {"start", "1000000"}}) {
      SCOPED_TRACE(words[0] + (parent_ignores_sigpipe ? ", SIGPIPE ignored" : ""));
      std::vector<std::string> arguments = {path_argument(path)};
      arguments.insert(arguments.end(), words.begin(), words.end());
      const RunResult result = run_tool_process(arguments, options);
      EXPECT_TRUE(result.killed_by_signal);
      EXPECT_EQ(result.signal_number, SIGPIPE);
      EXPECT_EQ(result.error, "");
    }
    ASSERT_EQ(::sigaction(SIGPIPE, &previous, nullptr), 0);
  }
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr), 0);
}

// A report that cannot reach standard error is dropped: the run ends with the status it decided,
// and does not die of the broken pipe.
TEST_F(OutputFaultTest, ErrorStreamWhoseReaderHasGoneLeavesTheStatusAsDecided) {
  const std::string file = path_argument(path);
  const std::string missing = path_argument(dir.file("missing.txt"));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
    int status;
  } cases[] = {
      {"unknown command", {file, "RAND"}, "", 0},
      {"missing file", {missing, "end", "x"}, "", 1},
      {"empty file", {path_argument(dir.write("empty.txt", "")), "rand"}, "", 1},
      {"bad count after the file is read", {file, "start", "-1"}, "", 1},
      {"a command that writes nothing there",
       {file, "start", "2"},
       lines[0] + "\n" + lines[1] + "\n",
       0},
  };
  RunOptions options;
  options.error_without_reader = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool_process(c.arguments, options);
    EXPECT_FALSE(result.killed_by_signal) << "signal " << result.signal_number;
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// Output to a file stops at the file-size limit with the bytes up to it written, and the next
// write is reported like any other failed write, instead of SIGXFSZ ending the process.
TEST_F(OutputFaultTest, FileSizeLimitIsReportedAsAFailedWrite) {
  constexpr std::size_t limit = 1024;  // ulimit -f counts blocks of 1024 bytes
  const struct {
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {{"end", "x"}, last_first(lines)},
      {{"start", "1000000"}, joined(lines, "\n")},
  };
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = path_argument(dir.file("out.txt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> arguments = {"-c", "ulimit -f 1 && exec \"$0\" \"$@\"",
                                          TOVIK_TOOL_PATH, path_argument(path)};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const RunResult result = run_program("bash", arguments, options);
    EXPECT_FALSE(result.killed_by_signal) << "signal " << result.signal_number;
    EXPECT_EQ(result.error, "Error: Os { code: 27, kind: Other, message: \"File too large\" }\n");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(dir.file("out.txt")), c.output.substr(0, limit));
  }
}

// Output in blocks into a pipe that standard error shares: every line before the failure is on
// the pipe, whole and in order, before the report.
TEST_F(OutputFaultTest, ManyBlocksOfLinesBeforeAFailureReachTheSharedPipeBeforeTheReport) {
  std::vector<std::string> damaged = lines;
  const std::size_t bad = damaged.size() / 2;
  damaged[bad][20] = '\xff';
  const std::string file = path_argument(dir.write("damaged.txt", joined(damaged, "\n")));
  const std::uint64_t bad_begin = bad * 65;
  const std::string report =
      "Error: Custom { kind: Other, error: \"The line starting at byte: " +
      std::to_string(bad_begin) + " and ending at byte: " + std::to_string(bad_begin + 64) +
      " is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index "
      "20\" }\n";
  const std::vector<std::string> lines_before(damaged.begin(), damaged.begin() + bad);
  const std::vector<std::string> lines_after(damaged.begin() + bad + 1, damaged.end());
  const struct {
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {{"start", "1000000"}, joined(lines_before, "\n")},
      {{"end", "x"}, last_first(lines_after)},
  };
  RunOptions options;
  options.output = OutputRoute::SharedWithError;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> arguments = {file};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const RunResult result = run_tool_process(arguments, options);
    EXPECT_TRUE(result.output == c.output + report)
        << "output of " << result.output.size() << " bytes, " << c.output.size()
        << " of lines expected before the report";
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Each kind of run, one line or a message: what it writes must meet the same fate.
class SmallRunOutputTest : public ::testing::Test {
 protected:
  TemporaryDirectory dir;
};

using enum FileArgument;

TEST_F(SmallRunOutputTest, FullDiskOnStandardOutputIsReportedOnce) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is not on this machine";
  }
  const std::string no_space =
      "Error: Os { code: 28, kind: Other, message: \"No space left on device\" }\n";
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    FileArgument file;
    std::string error;
    int status;
  } cases[] = {
      {"end", "a\nb\n", {"end", "x"}, Written, no_space, 1},
      {"start", "a\nb\n", {"start", "1"}, Written, no_space, 1},
      {"search", "a\nb\n", {"search", "b"}, Written, no_space, 1},
      {"rand", "a\n", {"rand"}, Written, no_space, 1},
      {"long line", std::string(4000, 'x'), {"end", "x"}, Written, no_space, 1},
      {"no rows found", "a\n", {"search", "z"}, Written, no_space, 1},
      {"not all arguments entered", "", {}, None, no_space, 1},
      {"start 0 writes nothing", "a\n", {"start", "0"}, Written, "", 0},
      {"unknown command goes to standard error", "a\n", {"RAND"}, Written, unknown_command, 0},
      {"a missing file is still the one report", "", {"end", "x"}, Missing, missing_file_report, 1},
  };
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = "/dev/full";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result =
        run_tool_process(process_arguments(dir, c.file, c.content, c.words), options);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

TEST_F(SmallRunOutputTest, ClosedStandardStreamsAreNoFailure) {
  const std::string content = "first\nsecond\n";
  const struct {
    const char* name;
    FileArgument file;
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {"no argument", None, {}, 0},
      {"end", Written, {"end", "x"}, 0},
      {"start", Written, {"start", "2"}, 0},
      {"search", Written, {"search", "s"}, 0},
      {"no rows found", Written, {"search", "z"}, 0},
      {"rand", Written, {"rand"}, 0},
      {"unknown command", Written, {"RAND"}, 0},
      {"missing file", Missing, {"end", "x"}, 1},
      {"bad count", Written, {"start", "-1"}, 1},
  };
  RunOptions both_closed;
  both_closed.output = OutputRoute::Closed;
  both_closed.error_closed = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result =
        run_tool_process(process_arguments(dir, c.file, content, c.words), both_closed);
    EXPECT_FALSE(result.killed_by_signal) << "signal " << result.signal_number;
    EXPECT_EQ(result.exit_status, c.status);
    if (c.file == Written) {
      // The file must not have taken standard output's number and received the lines.
      EXPECT_EQ(read_file(dir.file("input.txt")), content);
    }
  }

  RunOptions output_closed;
  output_closed.output = OutputRoute::Closed;
  const RunResult end =
      run_tool_process(process_arguments(dir, Written, content, {"end", "x"}), output_closed);
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("input.txt")), content);
  const RunResult missing =
      run_tool_process(process_arguments(dir, Missing, "", {"end", "x"}), output_closed);
  EXPECT_EQ(missing.error, missing_file_report);
  EXPECT_EQ(missing.exit_status, 1);

  RunOptions error_closed;
  error_closed.error_closed = true;
  const RunResult start =
      run_tool_process(process_arguments(dir, Written, content, {"start", "5"}), error_closed);
  EXPECT_EQ(start.output, "first\nsecond\n");
  EXPECT_EQ(start.exit_status, 0);
  const RunResult empty =
      run_tool_process(process_arguments(dir, Written, "", {"end", "x"}), error_closed);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.exit_status, 1);
}

TEST_F(SmallRunOutputTest, PipeWithoutReaderEndsTheRunQuietly) {
  const struct {
    const char* name;
    FileArgument file;
    std::string content;
    std::vector<std::string> words;
  } cases[] = {
      {"end", Written, "a\nb\n", {"end", "x"}},
      {"long line", Written, std::string(5000, 'y') + "\n", {"start", "1"}},
      {"not all arguments entered", None, "", {}},
  };
  RunOptions options;
  options.output = OutputRoute::PipeWithoutReader;
  // A child inherits an ignored SIGPIPE; the tool must end quietly all the same.
  for (const bool parent_ignores_sigpipe : {false, true}) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = parent_ignores_sigpipe ? SIG_IGN : SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (parent_ignores_sigpipe ? ", SIGPIPE ignored" : ""));
      const RunResult result =
          run_tool_process(process_arguments(dir, c.file, c.content, c.words), options);
      EXPECT_TRUE(result.killed_by_signal);
      EXPECT_EQ(result.signal_number, SIGPIPE);
      EXPECT_EQ(result.error, "");
    }
    ASSERT_EQ(::sigaction(SIGPIPE, &previous, nullptr), 0);
  }
}

}  // namespace
}  // namespace tovik::testing
