// Tests of the Windows process runner itself: full pipes, quoting, a hung child, a failed start,
// a start retried.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/process_runner.h"
#include "tests/support/process_start_windows.h"
#include "tests/support/temporary_directory.h"

namespace tovik::testing {
namespace {

TEST(ProcessRunnerWindowsTest, BothStreamsAreReadInFullWithoutDeadlock) {
  // Far more than a pipe holds, on standard error first, so that a runner reading only standard
  // output would wait forever.
  const TemporaryDirectory dir;
  const std::string large = path_argument(dir.write("large", std::string(300000, 'e')));
  const std::string small = path_argument(dir.write("small", std::string(200000, 'o')));
  const RunResult result =
      run_program("cmd", {"/c", "type " + large + ">&2& type " + small + "& exit 3"});
  EXPECT_EQ(result.error, std::string(300000, 'e'));
  EXPECT_EQ(result.output, std::string(200000, 'o'));
  EXPECT_EQ(result.exit_status, 3);
}

TEST(ProcessRunnerWindowsTest, SharedPipeKeepsTheOrderOfWrites) {
  RunOptions options;
  options.output = OutputRoute::SharedWithError;
  const RunResult result = run_program("cmd", {"/c", "echo one& echo two>&2& echo three"}, options);
  EXPECT_EQ(result.output, "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(result.error, "");
}

// The tool shows what arrived: a search prints the line only when the prefix that arrived begins
// it, and finds no row in the same line less its last character (ASCII in every case) only when
// the whole prefix arrived.
TEST(ProcessRunnerWindowsTest, ArgumentsArriveUnchangedThroughThePlatformsQuoting) {
  const TemporaryDirectory dir;
  const std::string cases[] = {
      "plain",
      "two words",
      "tab\there",
      "\"quoted\"",
      "a\"b",
      "back\\slash",
      "ends\\",
      "ends\\\\",
      "\\\"both\\\"",
      "sp ace\\",
      "\\\\\"\\\\",
      "\"",
      "caf\xc3\xa9 \xc3\xbc.",
      "\xf0\x9f\x98\x80!",
      "a&b|c<d>e^f%PATH%",
  };
  for (const std::string& argument : cases) {
    SCOPED_TRACE(argument);
    const std::string whole = path_argument(dir.write("whole", argument));
    const RunResult found = run_tool_process({whole, "search", argument});
    EXPECT_EQ(found.output, argument + "\n");
    const std::string shorter =
        path_argument(dir.write("shorter", argument.substr(0, argument.size() - 1) + "\n"));
    const RunResult not_found = run_tool_process({shorter, "search", argument});
    EXPECT_EQ(not_found.output, "no rows found\n");
  }
  // An empty argument still counts: without it, search would be an unknown command.
  const RunResult empty = run_tool_process({path_argument(dir.write("any", "x\n")), "search", ""});
  EXPECT_EQ(empty.output, "x\n");
}

// Short limits kill the child while it is still starting, which is where a console host started
// for it could outlive it and hold its pipes open.
TEST(ProcessRunnerWindowsTest, HungChildIsKilledAndFailsTheTest) {
  for (const int limit : {0, 5, 10, 20, 40, 80, 160, 500}) {
    SCOPED_TRACE(limit);
    RunResult result;
    RunOptions options;
    options.time_limit = std::chrono::milliseconds(limit);
    EXPECT_NONFATAL_FAILURE(
        result = run_program("cmd", {"/c", "for /l %i in (0,0,1) do rem"}, options), "was killed");
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_status, -1);
  }
}

TEST(ProcessRunnerWindowsTest, ProgramThatCannotStartFailsTheTest) {
  RunResult result;
  EXPECT_NONFATAL_FAILURE(result = run_program("C:\\nonexistent\\program.exe", {}), "cannot start");
  EXPECT_EQ(result.exit_status, -1);
}

TEST(ProcessRunnerWindowsTest, OnlyWinesInternalErrorIsRetriedAndOnlyOnce) {
  const struct {
    const char* name;
    std::vector<DWORD> codes;  // what each call of the start returns, in turn
    DWORD result;
    int calls;
    bool says_so;
  } cases[] = {
      {"started", {ERROR_SUCCESS}, ERROR_SUCCESS, 1, false},
      {"internal error, then started",
       {ERROR_INTERNAL_ERROR, ERROR_SUCCESS},
       ERROR_SUCCESS,
       2,
       true},
      {"internal error twice",
       {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_SUCCESS},
       ERROR_INTERNAL_ERROR,
       2,
       true},
      {"another error", {ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}, ERROR_FILE_NOT_FOUND, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    ::testing::internal::CaptureStdout();
    const DWORD result = start_with_one_retry("tovik.exe", [&] { return c.codes[calls++]; });
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(said.find("starting tovik.exe failed with error 1359") != std::string::npos,
              c.says_so)
        << said;
  }
}

}  // namespace
}  // namespace tovik::testing
