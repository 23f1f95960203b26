// Tests of the built tool run as a process: what only a process shows, the real command line, the
// real streams and exit status, a fresh seed each run, and the tool against the system's own tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"
#include "text/utf8.h"

namespace tovik::testing {
namespace {

std::string argument_report(int index) {
  return "Error: Custom { kind: InvalidInput, error: \"Argument " + std::to_string(index) +
         " is not valid Unicode\" }\n";
}

// A lone surrogate (U+D800 written as UTF-8 would write it): no valid Unicode on any system.
const std::string lone_surrogate = "\xed\xa0\x80";

using enum FileArgument;

class ToolProcessTest : public ::testing::Test {
 protected:
  std::vector<std::string> arguments_for(FileArgument file, const std::string& content,
                                         const std::vector<std::string>& words) {
    return process_arguments(dir, file, content, words);
  }

  void expect_case(const ToolCase& c, const RunOptions& options = {}) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool_process(arguments_for(c.file, c.content, c.words), options);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_FALSE(result.killed_by_signal);
    if (c.file == Written) {
      EXPECT_EQ(read_file(dir.file("input.txt")), c.content) << "the tool wrote to its input";
    }
  }

  TemporaryDirectory dir;
};

// The in-process table covers every message; these show that the process's streams, status and
// input file are what that table says, end to end.
TEST_F(ToolProcessTest, EndToEndCasesGiveTheirExactOutputErrorAndStatus) {
  // clang-format off
  const ToolCase cases[] = {
      {"NoArgument", None, "", {}, not_all_arguments, "", 0},
      {"Help", None, "", {"--help"}, usage_output, "", 0},
      {"ShortHelp", None, "", {"-h"}, usage_output, "", 0},
      {"Version", None, "", {"--version"}, version_output, "", 0},
      {"MissingFile", Missing, "", {"end", "x"}, "", missing_file_report, 1},
      {"EmptyFile", Written, "", {"rand"}, "", empty_file_report, 1},
      {"UnknownCommand", Written, "a\n", {"RAND"}, "", unknown_command, 0},
      {"End", Written, "a\r\nb\nc", {"end", "x"}, "c\nb\na\n", "", 0},
      {"Search", Written, "xab\nab1\nab2", {"search", "ab"}, "ab1\n", "", 0},
      {"NoRowsFound", Written, "a\n", {"search", "z"}, "no rows found\n", "", 0},
      {"Start", Written, "a\nb\nc\n", {"start", "2"}, "a\nb\n", "", 0},
      {"Rand", Written, "only line\n", {"rand"}, "only line\n", "", 0},
      {"BadCount", Written, "a\n", {"start", "-1"}, "",
       "Error: Custom { kind: InvalidInput, error: \"Count has a character that is not a decimal "
       "digit\" }\n", 1},
      {"FailsPartWay", Written, bad_second_line, {"end", "x"}, "zz\nxy\n",
       bad_second_line_report, 1},
  };
  // clang-format on
  for (const ToolCase& c : cases) {
    expect_case(c);
  }
}

// A lone option is one only when it is the whole command line: followed by anything it names a
// file, and a file of that name is read by a path that is not exactly the option.
TEST_F(ToolProcessTest, OptionLikeWordsAreFileNamesUnlessAlone) {
  const std::vector<std::vector<std::string>> argument_lists = {
      {"--help", "rand"},
      {"-h", "start", "1"},
      {"--version", "end", "x"},
      {"--HELP"},
  };
  for (const std::vector<std::string>& arguments : argument_lists) {
    SCOPED_TRACE(arguments.front() + " with " + std::to_string(arguments.size() - 1) + " more");
    ASSERT_FALSE(std::filesystem::exists(arguments.front()));
    const RunResult result = run_tool_process(arguments);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, missing_file_report);
    EXPECT_EQ(result.exit_status, 1);
  }
  for (const char* name : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(name);
    const RunResult result =
        run_tool_process({path_argument(dir.write(name, "a file\nnamed so\n")), "start", "5"});
    EXPECT_EQ(result.output, "a file\nnamed so\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(run_tool_process({path_argument(dir.file(name))}).output, not_all_arguments);
  }
}

// The command line is the platform's: each argument from the command word on is checked as
// Unicode before anything else happens, used or not.
TEST_F(ToolProcessTest, ArgumentThatIsNotUnicodeIsReportedFirst) {
  // clang-format off
  const ToolCase cases[] = {
    {"BadArgument2BeforeMissingFile", Missing, "", {lone_surrogate},
     "", argument_report(2), 1},
    {"BadArgument3BeforeMissingFile", Missing, "", {"end", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument3BeforeEmptyFile", Written, "", {"search", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument3BeforeCount", Written, "a\n", {"start", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument4BeforeUnknownCommand", Written, "a\n", {"rand", "x", lone_surrogate},
     "", argument_report(4), 1},
    {"FirstBadArgumentReported", Written, "a\n", {lone_surrogate, lone_surrogate},
     "", argument_report(2), 1},
  };
  // clang-format on
  for (const ToolCase& c : cases) {
    expect_case(c);
  }
}

// One pipe for both streams shows the order in which the two reached the system.
TEST_F(ToolProcessTest, LinesPrintedBeforeAFailureReachThePipeBeforeTheReport) {
  RunOptions options;
  options.output = OutputRoute::SharedWithError;
  const RunResult result =
      run_tool_process(arguments_for(Written, bad_second_line, {"start", "4"}), options);
  EXPECT_EQ(result.output, "ab\n" + bad_second_line_report);
  EXPECT_EQ(result.exit_status, 1);
}

// Each process seeds its generator afresh from the system: over many runs both lines come up.
TEST_F(ToolProcessTest, RandDrawsAfreshInEachRun) {
  // «a\n» holds 2 of the file's 12 bytes: a run gives it with a chance of one in six, so 80
  // runs that all give the same line happen about once in two million tries of this test.
  const std::string path = path_argument(dir.write("two.txt", "a\nbbbbbbbbb\n"));
  int short_count = 0;
  constexpr int runs = 80;
  for (int i = 0; i < runs; ++i) {
    const RunResult result = run_tool_process({path, "rand"});
    ASSERT_EQ(result.exit_status, 0) << result.error;
    ASSERT_TRUE(result.output == "a\n" || result.output == "bbbbbbbbb\n")
        << "printed «" << result.output << "»";
    short_count += result.output == "a\n" ? 1 : 0;
  }
  EXPECT_GT(short_count, 0);
  EXPECT_LT(short_count, runs);
}

#ifndef _WIN32

// tac and head are POSIX tools.
class ToolProcessSystemToolsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolProcessSystemToolsTest, EndIsTacAndStartIsHead) {
  const std::filesystem::path path = GetParam();
  if (!std::filesystem::is_regular_file(path)) {
    GTEST_SKIP() << path << " is not on this machine";
  }
  const std::string content = read_file(path);
  if (content.empty() || content.back() != '\n' || content.find('\r') != std::string::npos ||
      !check_utf8(content).has_value()) {
    GTEST_SKIP() << path << " is not valid UTF-8 text of line feeds ending in one";
  }
  const std::string argument = path_argument(path);
  const RunResult tac = run_program("tac", {argument});
  if (tac.exit_status != 0) {
    GTEST_SKIP() << "tac cannot run here: " << tac.error;
  }
  const RunResult end = run_tool_process({argument, "end", "x"});
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.error, "");
  EXPECT_TRUE(end.output == tac.output) << "end differs from tac";

  const auto line_count =
      static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{7}, line_count - 1, line_count, line_count + 3}) {
    SCOPED_TRACE("start " + std::to_string(count));
    const RunResult head = run_program("head", {"-n", std::to_string(count), argument});
    ASSERT_EQ(head.exit_status, 0) << head.error;
    const RunResult start = run_tool_process({argument, "start", std::to_string(count)});
    EXPECT_EQ(start.exit_status, 0);
    EXPECT_EQ(start.error, "");
    EXPECT_TRUE(start.output == head.output) << "start differs from head -n";
  }
}

INSTANTIATE_TEST_SUITE_P(TextFiles, ToolProcessSystemToolsTest,
                         ::testing::Values("/usr/share/common-licenses/GPL-3",
                                           "/usr/share/common-licenses/Apache-2.0",
                                           "/usr/share/common-licenses/Artistic",
                                           "/usr/share/common-licenses/LGPL-2.1"));

// Byte-string arguments and paths: only a POSIX command line carries them.
class ToolProcessPosixTest : public ToolProcessTest {};

TEST_F(ToolProcessPosixTest, ArgumentsThatAreNotUtf8AreReportedFirst) {
  // clang-format off
  const ToolCase cases[] = {
      {"ByteFFAsWord", Missing, "", {"\xff"}, "", argument_report(2), 1},
      {"ByteFFAsOperand", Missing, "", {"end", "\xff"}, "", argument_report(3), 1},
      {"Latin1Operand", Written, "caf\xc3\xa9\n", {"search", "caf\xe9"}, "", argument_report(3), 1},
      {"OverlongOperand", Written, "/\n", {"search", "\xc0\xaf"}, "", argument_report(3), 1},
      {"TruncatedOperand", Written, "\xc3\xa9\n", {"search", "\xc3"}, "", argument_report(3), 1},
      {"LoneContinuationAsArgument4", Written, "a\n", {"end", "x", "\x80"},
       "", argument_report(4), 1},
      {"BadWordBeforeEmptyFile", Written, "", {"\xfe", "x"}, "", argument_report(2), 1},
  };
  // clang-format on
  for (const ToolCase& c : cases) {
    expect_case(c);
  }
}

// The usage and the version meet a full disk and a pipe without a reader as every output does.
TEST_F(ToolProcessPosixTest, LoneOptionsMeetFailingOutputAsAnyOutputDoes) {
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    RunOptions full;
    full.output = OutputRoute::File;
    full.output_file = "/dev/full";
    const RunResult no_space = run_tool_process({option}, full);
    EXPECT_EQ(no_space.error,
              "Error: Os { code: 28, kind: Other, message: \"No space left on device\" }\n");
    EXPECT_EQ(no_space.exit_status, 1);

    RunOptions no_reader;
    no_reader.output = OutputRoute::PipeWithoutReader;
    const RunResult broken = run_tool_process({option}, no_reader);
    EXPECT_EQ(broken.error, "");
    EXPECT_TRUE(broken.killed_by_signal);
    EXPECT_EQ(broken.signal_number, SIGPIPE);
  }
}

TEST_F(ToolProcessPosixTest, PathThatIsNotUtf8IsOpenedAsItsBytes) {
  const std::string name = dir.path().native() + "/caf\xe9.txt";
  dir.write("caf\xe9.txt", "one\ntwo\n");
  const RunResult end = run_tool_process({name, "end", "x"});
  EXPECT_EQ(end.output, "two\none\n");
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.exit_status, 0);

  const RunResult missing = run_tool_process({dir.path().native() + "/gon\xe9.txt", "end", "x"});
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.error, missing_file_report);
  EXPECT_EQ(missing.exit_status, 1);
}

#endif  // _WIN32

}  // namespace
}  // namespace tovik::testing
