// Tests of the POSIX process runner itself: full pipes, a hung child, the routes of output.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/process_runner.h"

namespace tovik::testing {
namespace {

TEST(ProcessRunnerPosixTest, BothStreamsAreReadInFullWithoutDeadlock) {
  // Far more than a pipe holds, on standard error first, so that a runner reading only standard
  // output would wait forever.
  const RunResult result =
      run_program("sh", {"-c", "head -c 300000 /dev/zero >&2; head -c 200000 /dev/zero; exit 3"});
  // The zero bytes survive because the runner appends by the count read, not as C strings; at
  // 65536 bytes a read, 300000 bytes take at least five rounds of poll.
  EXPECT_EQ(result.error, std::string(300000, '\0'));
  EXPECT_EQ(result.output, std::string(200000, '\0'));
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_FALSE(result.killed_by_signal);
}

TEST(ProcessRunnerPosixTest, SharedPipeKeepsTheOrderOfWrites) {
  RunOptions options;
  // Both descriptors are duplicates of one writing end, so a single pipe fixes the order, and
  // nothing is collected as error.
  options.output = OutputRoute::SharedWithError;
  const RunResult result = run_program("sh", {"-c", "echo one; echo two >&2; echo three"}, options);
  EXPECT_EQ(result.output, "one\ntwo\nthree\n");
  EXPECT_EQ(result.error, "");
}

TEST(ProcessRunnerPosixTest, ArgumentsArriveAsTheirBytes) {
  // The arguments go into argv without quoting or decoding, so bytes that are not valid UTF-8 pass
  // through; the empty one prints nothing before the second bar.
  const RunResult result = run_program("printf", {"%s|%s|", "\xff\xfe", ""});
  EXPECT_EQ(result.output, "\xff\xfe||");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ProcessRunnerPosixTest, ClosedStreamsAreClosedInTheChild) {
  RunOptions options;
  options.output = OutputRoute::Closed;
  options.error_closed = true;
  // Duplicating descriptor 1 or 2 fails when it is not open.
  const RunResult result = run_program(
      "sh", {"-c", "(exec 3>&1) 2>/dev/null && exit 1; (exec 3>&2) && exit 2; exit 0"}, options);
  // Status 1 would mean that descriptor 1 was still open, 2 that descriptor 2 was.
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ProcessRunnerPosixTest, StandardInputIsEmpty) {
  const RunResult result = run_program("wc", {"-c"});
  // Descriptor 0 is opened on /dev/null, so wc meets end of file at once.
  EXPECT_EQ(result.output, "0\n");
}

TEST(ProcessRunnerPosixTest, PipeWithoutReaderBreaksAtTheFirstWrite) {
  RunOptions options;
  options.output = OutputRoute::PipeWithoutReader;
  const RunResult result = run_program("sh", {"-c", "trap - PIPE; echo x"}, options);
  // The parent closes its reading end before the start and the child's copy closes on exec, so the
  // write finds no reader.
  EXPECT_TRUE(result.killed_by_signal);
  EXPECT_EQ(result.signal_number, SIGPIPE);
}

TEST(ProcessRunnerPosixTest, ErrorPipeWithoutReaderBreaksAtTheFirstWrite) {
  RunOptions options;
  options.error_without_reader = true;
  const RunResult result = run_program("sh", {"-c", "trap - PIPE; echo x; echo y >&2"}, options);
  // Standard output still has its reader, so the first echo succeeds and only the second raises
  // the signal.
  EXPECT_EQ(result.output, "x\n");
  EXPECT_TRUE(result.killed_by_signal);
  EXPECT_EQ(result.signal_number, SIGPIPE);
}

TEST(ProcessRunnerPosixTest, HungChildIsKilledAndFailsTheTest) {
  RunResult result;
  RunOptions options;
  options.time_limit = std::chrono::milliseconds(200);
  // The sleeping child holds both pipes open, so the deadline passes in poll; the runner then
  // kills and reaps it instead of waiting 30 seconds.
  EXPECT_NONFATAL_FAILURE(result = run_program("sleep", {"30"}, options), "was killed");
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.exit_status, -1);
}

TEST(ProcessRunnerPosixTest, ProgramThatCannotStartFailsTheTest) {
#ifdef TOVIK_TOOL_EMULATOR
  GTEST_SKIP() << "user-mode emulation runs posix_spawn's shared-memory child as a fork, so a "
                  "failed start shows only as the child's status 127";
#endif
  RunResult result;
  // Without a step in the child, posix_spawnp itself returns the error number, and the result
  // comes back before any status is read.
  EXPECT_NONFATAL_FAILURE(result = run_program("/nonexistent/program", {}), "cannot start");
  EXPECT_EQ(result.exit_status, -1);
}

}  // namespace
}  // namespace tovik::testing
