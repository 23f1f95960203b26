// Fault tests: standard output that fails, that is closed, that meets the file-size limit, or
// whose reader goes away, while the tool works through a large file and for each kind of small
// run; standard error whose reader has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/scoped_sigpipe_posix.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

class OutputFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lines = numbered_lines(std::size_t{64} * 1024);
    path = dir.write("large.txt", joined(lines, "\r\n"));
    before = file_state(path);
  }
  void TearDown() override { EXPECT_EQ(file_state(path), before) << "the input file changed"; }

  struct Walk {
    std::vector<std::string> words;
    std::string output;
  };
  /// The walks over the whole file, each with what it prints.
  std::vector<Walk> whole_walks() const {
    return {{{"end", "x"}, last_first(lines)}, {{"start", "1000000"}, joined(lines, "\n")}};
  }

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
    const RunResult result = run_tool_process(process_arguments(path, words), options);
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
    const RunResult result = run_tool_process(process_arguments(path, words), options);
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
      const RunResult result = run_tool_process_under("bash", {"-c", pipeline, "bash", sigpipe},
                                                      process_arguments(path, c.words));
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
    const ScopedSigpipe disposition(parent_ignores_sigpipe);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"end", "x"}, {"start", "1000000"}}) {
      SCOPED_TRACE(words[0] + (parent_ignores_sigpipe ? ", SIGPIPE ignored" : ""));
      const RunResult result = run_tool_process(process_arguments(path, words), options);
      EXPECT_TRUE(result.killed_by_signal);
      EXPECT_EQ(result.signal_number, SIGPIPE);
      EXPECT_EQ(result.error, "");
    }
  }
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr), 0);
}

// The first process of a PID namespace (a container's entry point) ignores the SIGPIPE it raises
// itself: it still ends quietly, with the status a shell shows for the signal.
TEST_F(OutputFaultTest, FirstProcessOfAPidNamespaceEndsQuietlyOnABrokenPipe) {
#ifdef TOVIK_TOOL_EMULATOR
  GTEST_SKIP() << "under user-mode emulation the namespace's first process is the emulator, "
                  "which passes SIGPIPE on to the tool and waits to die of it";
#endif
  if (run_program("unshare", {"--pid", "--fork", "true"}).exit_status != 0) {
    GTEST_SKIP() << "unshare cannot make a PID namespace here";
  }
  RunOptions options;
  options.output = OutputRoute::PipeWithoutReader;
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"end", "x"}, {"start", "1000000"}}) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> arguments = {"--pid", "--fork", TOVIK_TOOL_PATH, path_argument(path)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RunResult result = run_program("unshare", arguments, options);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.exit_status, 128 + SIGPIPE);
  }
}

// A parent may leave the output pipe non-blocking (the flag belongs to the pipe, which parent and
// child share): a full pipe refuses bytes for a while, and the tool waits instead of failing.
// Standard error shares the pipe, so a report would show in the output.
TEST_F(OutputFaultTest, NonBlockingOutputLosesNothingToASlowReader) {
  RunOptions options;
  options.output = OutputRoute::SharedWithError;
  options.in_child = [] { return ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) == 0; };
  // A slow reader: the tool finds the pipe full again and again.
  options.read_pause = std::chrono::microseconds(200);
  const RunResult result = run_tool_process(process_arguments(path, {"start", "1000000"}), options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output.size(), lines.size() * 65);
  EXPECT_TRUE(result.output == joined(lines, "\n"))
      << result.output.substr(result.output.size() > 200 ? result.output.size() - 200 : 0);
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
  const std::vector<Walk> cases = whole_walks();
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = path_argument(dir.file("out.txt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    const RunResult result =
        run_tool_process_under("bash", {"-c", "ulimit -f 1 && exec \"$0\" \"$@\""},
                               process_arguments(path, c.words), options);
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
  const auto bad_line = damaged.begin() + static_cast<std::ptrdiff_t>(bad);
  const std::vector<std::string> lines_before(damaged.begin(), bad_line);
  const std::vector<std::string> lines_after(bad_line + 1, damaged.end());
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

#if defined(__x86_64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t this_architecture = 0;
#endif

// Puts `filter` on this process and the programs it runs. Returns false when the system cannot.
template <std::size_t length>
bool install_filter(sock_filter (&filter)[length]) {
  sock_fprog program{.len = static_cast<unsigned short>(length), .filter = filter};
  return this_architecture != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes every write(2) of this process and the programs it runs to descriptor `fd` return 0
// without writing, as a device or a FUSE file system that takes nothing does. Returns false when
// the system cannot.
bool make_writes_take_nothing(int fd) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
      // The low half of the first argument, on a little-endian machine.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fd), 0, 1),
      // An "error" of 0 is a return value of 0: the call did nothing and took no byte.
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return install_filter(filter);
}

// Makes every request of this process and the programs it runs to set a pipe's size, and with
// `telling_too` every request to tell it, end in the filter's `action`. Returns false when the
// system cannot.
bool filter_pipe_size_requests(std::uint32_t action, bool telling_too) {
  // Without telling_too, the first comparison is the second one again.
  const std::uint32_t told = telling_too ? F_GETPIPE_SZ : F_SETPIPE_SZ;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, told, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETPIPE_SZ, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, action),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return install_filter(filter);
}

// Makes every request of this process and the programs it runs to set a pipe's size fail with
// EPERM, as it does beyond the system's pipe-max-size or the user's share of pipe memory.
// Returns false when the system cannot.
bool make_pipe_sizes_refused() {
  return filter_pipe_size_requests(SECCOMP_RET_ERRNO | EPERM, false);
}

// Makes every request of this process and the programs it runs to tell or set a pipe's size end
// the process by SIGSYS. Returns false when the system cannot.
bool make_pipe_size_requests_fatal() {
  return filter_pipe_size_requests(SECCOMP_RET_TRAP, true);
}

// Standard output's pipe is asked for room only by a run that writes a line to it: a run that
// ends in a report before any line, or writes only to standard error, leaves the pipe as it was.
// The filter ends a run that asks, which shows that one that prints does.
TEST_F(SmallRunOutputTest, OnlyARunThatPrintsAsksThePipeForRoom) {
  const struct {
    const char* name;
    FileArgument file;
    std::string content;
    std::vector<std::string> words;
    std::string error;
    int status;
    bool asks;
  } cases[] = {
      {"a missing file", Missing, "", {"rand"}, missing_file_report, 1, false},
      {"an empty file", Written, "", {"end", "x"}, empty_file_report, 1, false},
      {"an unknown word", Written, "a\n", {"RAND"}, unknown_command, 0, false},
      {"a bad line before the match",
       Written,
       bad_second_line,
       {"search", "zz"},
       bad_second_line_report,
       1,
       false},
      {"a line", Written, "a\n", {"start", "1"}, "", -1, true},
  };
  RunOptions options;
  options.in_child = make_pipe_size_requests_fatal;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result =
        run_tool_process(process_arguments(dir, c.file, c.content, c.words), options);
    if (result.exit_status == in_child_failed_status) {
      GTEST_SKIP() << "no seccomp filter can be made here";
    }
    EXPECT_EQ(result.killed_by_signal, c.asks) << "signal " << result.signal_number;
    if (c.asks) {
      EXPECT_EQ(result.signal_number, SIGSYS);
      continue;
    }
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// Runs the tool with every write to standard output (descriptor 1) or standard error (2)
// taking nothing. A tool that writes again and again is killed after the time limit, and the
// result says it timed out; status in_child_failed_status says the filter could not be made.
RunResult run_tool_where_writes_take_nothing(int fd, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.time_limit = std::chrono::seconds(10);
  options.in_child = [fd] { return make_writes_take_nothing(fd); };
  return run_tool_process(arguments, options);
}

// A write that takes nothing ends the run instead of being made forever: on standard output
// with the one report, on standard error with the report dropped and the status as decided.
TEST_F(SmallRunOutputTest, StreamThatTakesNothingEndsTheRun) {
  const std::string content = "first\nsecond\n";
  const std::string took_nothing =
      "Error: Custom { kind: WriteZero, error: \"Standard output took none of the bytes written "
      "to it\" }\n";
  const struct {
    const char* name;
    int fd;
    FileArgument file;
    std::vector<std::string> words;
    std::string output;
    std::string error;
    int status;
  } cases[] = {
      {"lines", STDOUT_FILENO, Written, {"start", "2"}, "", took_nothing, 1},
      {"not all arguments entered", STDOUT_FILENO, None, {}, "", took_nothing, 1},
      {"unknown command on standard error",
       STDOUT_FILENO,
       Written,
       {"RAND"},
       "",
       unknown_command,
       0},
      {"lines, standard error", STDERR_FILENO, Written, {"start", "2"}, content, "", 0},
      {"missing file", STDERR_FILENO, Missing, {"end", "x"}, "", "", 1},
      {"bad count", STDERR_FILENO, Written, {"start", "-1"}, "", "", 1},
      {"unknown command", STDERR_FILENO, Written, {"RAND"}, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result =
        run_tool_where_writes_take_nothing(c.fd, process_arguments(dir, c.file, content, c.words));
    if (result.exit_status == in_child_failed_status) {
      GTEST_SKIP() << "no seccomp filter can be made here";
    }
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, c.output);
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
    const ScopedSigpipe disposition(parent_ignores_sigpipe);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (parent_ignores_sigpipe ? ", SIGPIPE ignored" : ""));
      const RunResult result =
          run_tool_process(process_arguments(dir, c.file, c.content, c.words), options);
      EXPECT_TRUE(result.killed_by_signal);
      EXPECT_EQ(result.signal_number, SIGPIPE);
      EXPECT_EQ(result.error, "");
    }
  }
}

// The tool asks a pipe for more room; a pipe that refuses gets every line the same, in its own
// blocks, and the run ends as it would have.
TEST_F(OutputFaultTest, PipeThatRefusesMoreRoomGetsEveryLineTheSame) {
  const std::vector<Walk> cases = whole_walks();
  RunOptions refused;
  refused.in_child = make_pipe_sizes_refused;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    for (const RunOptions& options : {RunOptions{}, refused}) {
      const RunResult result = run_tool_process(process_arguments(path, c.words), options);
      if (result.exit_status == in_child_failed_status) {
        GTEST_SKIP() << "no seccomp filter can be made here";
      }
      EXPECT_TRUE(result.output == c.output) << "output of " << result.output.size() << " bytes";
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(result.exit_status, 0);
    }
  }
}

}  // namespace
}  // namespace tovik::testing
