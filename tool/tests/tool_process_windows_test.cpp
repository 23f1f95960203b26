// Tests of the built tool run as a process that only a Windows system can set up: streams without
// a handle, a pipe without a reader, output to a file, paths beyond the code page.
#include <gtest/gtest.h>

#include "tests/support/process_runner.h"
#include "tests/support/system_message_windows.h"
#include "tests/support/temporary_directory.h"

namespace tovik::testing {
namespace {

const std::string content = "first\nsecond\n";

TEST(ToolProcessWindowsTest, StreamsWithoutAHandleDropWhatIsWrittenToThem) {
  const TemporaryDirectory dir;
  const std::string input = path_argument(dir.write("input.txt", content));
  const std::string missing = path_argument(dir.file("missing.txt"));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"no argument", {}, 0},
      {"end", {input, "end", "x"}, 0},
      {"start", {input, "start", "2"}, 0},
      {"no rows found", {input, "search", "z"}, 0},
      {"rand", {input, "rand"}, 0},
      {"unknown command", {input, "RAND"}, 0},
      {"missing file", {missing, "end", "x"}, 1},
      {"bad count", {input, "start", "-1"}, 1},
  };
  RunOptions both_closed;
  both_closed.output = OutputRoute::Closed;
  both_closed.error_closed = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_tool_process(c.arguments, both_closed).exit_status, c.status);
  }
  EXPECT_EQ(read_file(dir.file("input.txt")), content);

  RunOptions output_closed;
  output_closed.output = OutputRoute::Closed;
  const RunResult report = run_tool_process({missing, "end", "x"}, output_closed);
  EXPECT_EQ(report.error,
            "Error: Os { code: 2, kind: NotFound, message: \"" + system_message(2) + "\" }\n");
  EXPECT_EQ(report.exit_status, 1);

  RunOptions error_closed;
  error_closed.error_closed = true;
  const RunResult lines = run_tool_process({input, "start", "5"}, error_closed);
  EXPECT_EQ(lines.output, content);
  EXPECT_EQ(lines.exit_status, 0);
}

// A filter whose reader has gone has done what was wanted of it: no report, status 0. A pipe
// whose reading end is closed fails the write with ERROR_BROKEN_PIPE or ERROR_NO_DATA; one whose
// reader was disconnected with ERROR_PIPE_NOT_CONNECTED, which is also how Wine reports a Unix
// pipe whose reader has gone (`tovik.exe FILE end x | head -n 1` in a shell).
TEST(ToolProcessWindowsTest, PipeWithoutReaderEndsTheRunQuietly) {
  const TemporaryDirectory dir;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"end", {path_argument(dir.write("short.txt", "a\nb\n")), "end", "x"}},
      {"long line",
       {path_argument(dir.write("long.txt", std::string(5000, 'y') + "\n")), "start", "1"}},
      {"not all arguments entered", {}},
  };
  for (const OutputRoute route : {OutputRoute::PipeWithoutReader, OutputRoute::DisconnectedPipe}) {
    RunOptions options;
    options.output = route;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (route == OutputRoute::DisconnectedPipe ? ", reader disconnected" : ""));
      const RunResult result = run_tool_process(c.arguments, options);
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(result.exit_status, 0);
    }
  }
}

// A report that cannot reach standard error is dropped; the status stays what the run decided.
TEST(ToolProcessWindowsTest, ErrorPipeWithoutReaderLeavesTheStatusAsDecided) {
  const TemporaryDirectory dir;
  const std::string input = path_argument(dir.write("input.txt", content));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"unknown command", {input, "RAND"}, 0},
      {"missing file", {path_argument(dir.file("missing.txt")), "end", "x"}, 1},
  };
  RunOptions options;
  options.error_without_reader = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool_process(c.arguments, options);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// Lines reach a file as their bytes: one line feed each, no carriage return added.
TEST(ToolProcessWindowsTest, OutputToAFileIsTheExactBytes) {
  const TemporaryDirectory dir;
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = path_argument(dir.file("out.txt"));
  const RunResult result = run_tool_process(
      {path_argument(dir.write("input.txt", "a\r\n\xc3\xa9\nlast")), "end", "x"}, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(read_file(dir.file("out.txt")), "last\n\xc3\xa9\na\n");
}

TEST(ToolProcessWindowsTest, APathBeyondTheCodePageIsOpened) {
  const TemporaryDirectory dir;
  const std::string name = "caf\xc3\xa9 \xd0\xb6\xf0\x9f\x98\x80.txt";
  const std::filesystem::path path =
      dir.path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
  std::ofstream(path, std::ios::binary) << "one\ntwo\n";
  const RunResult end = run_tool_process({path_argument(path), "end", "x"});
  EXPECT_EQ(end.output, "two\none\n");
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.exit_status, 0);
}

}  // namespace
}  // namespace tovik::testing
