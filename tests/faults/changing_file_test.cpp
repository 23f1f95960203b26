// Fault tests: the input file shortened, extended or rewritten by another process while the tool
// reads it.
//
// The change lands at a known point of the run, the same in every run: strace stops the tool just
// after a given system call on the file (its measurement of the file's length, or its Nth read),
// a script changes the file while the tool is stopped, and lets it go on. The tool measured the
// file at the start: a read that meets the end of a shortened file before that length ends the
// run with an error, and a file that grew is read only up to it. The tool reads the file a window
// at a time, so the lines still held in a window read before the cut come out as the file held
// them, and the cut is met at the next window's read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

// $1: the system call after which the file is changed; $2: how many of them on the file the tool
// makes first (calls on other files are not counted); $3: the file; $4: the command that changes
// it; $5: a path for the tracer's log, a FIFO. Then the tool's command line. Ends with the tool's
// status, or 99 when the tool ended before that call.
const char* const change_after_call = R"(
syscall=$1 count=$2 file=$3 change=$4 log=$5
shift 5
mkfifo "$log" || exit 98
# LeakSanitizer cannot run under a tracer; the sanitizer build's tool keeps its other checks, and
# every other build ignores the variable.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# The signal is sent as the call is entered; the call is one that no signal interrupts, so it
# completes, and the tool stops as it returns from it.
strace -f -q -o "$log" -P "$file" -e trace="$syscall" -e signal=SIGSTOP \
  -e inject="$syscall:signal=SIGSTOP:when=$count" "$@" &
tracer=$!
exec 3<"$log"
stopped=
# Each line of the log starts with the process's number.
while read -r pid event <&3; do
  case $event in
    "--- stopped by SIGSTOP ---") stopped=$pid && break ;;
    "+++ "*) break ;;
  esac
done
if [[ -z $stopped ]]; then
  echo "the tool ended before its $syscall number $count on the file" >&2
  cat <&3 >/dev/null
  wait "$tracer"
  exit 99
fi
eval "$change"
kill -CONT "$stopped"
# strace counts the calls of each thread apart: a search's second thread is stopped at its own
# call number $count too, after the change, and goes on at once.
while read -r pid event <&3; do
  [[ $event == "--- stopped by SIGSTOP ---" ]] && kill -CONT "$pid"
done
wait "$tracer"
)";

constexpr int status_ended_before_change = 99;

class ChangingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef TOVIK_TOOL_EMULATOR
    GTEST_SKIP() << "under user-mode emulation strace would stop the emulator at its own calls, "
                    "which are not the tool's";
#endif
    const RunResult probe = run_program(
        "bash", {"-c", "command -v strace >/dev/null || exit 3; strace -o /dev/null true"});
    if (probe.exit_status == 3) {
      GTEST_SKIP() << "strace, which stops the tool where the file changes, is not installed";
    }
    if (probe.exit_status != 0) {
      GTEST_SKIP() << "strace cannot trace a process here: " << probe.error;
    }
  }

  // Runs the tool with `words` on `file`, stopped just after its call number `count` of
  // `syscall` on the file while `change` changes it. A run in which the tool ended before that
  // call shows nothing and fails.
  RunResult run_changing_file(const std::filesystem::path& file, const std::string& syscall,
                              int count, const std::string& change,
                              const std::vector<std::string>& words) {
    // strace names a path it had to resolve on its standard error, which is the tool's.
    const std::string path = path_argument(std::filesystem::canonical(file));
    const std::string log = path_argument(dir.file("strace.log"));
    std::filesystem::remove(log);
    RunOptions options;
    options.time_limit = std::chrono::seconds(120);
    const RunResult result = run_tool_process_under(
        "bash",
        {"-c", change_after_call, "bash", syscall, std::to_string(count), path, change, log},
        process_arguments(path, words), options);
    EXPECT_NE(result.exit_status, status_ended_before_change) << words[0] << ": " << result.error;
    return result;
  }

  TemporaryDirectory dir;
};

// Returns E from the report of a read at byte E that found the end of the file before `file_len`,
// or nothing when the report is another.
std::optional<std::uint64_t> end_before_length(const std::string& report, std::uint64_t file_len) {
  const std::string head = "Error: Custom { kind: UnexpectedEof, error: \"A read at byte: ";
  const std::string tail = " found the end of the file, before the length of " +
                           std::to_string(file_len) + " bytes measured when it was opened\" }\n";
  if (!report.starts_with(head) || !report.ends_with(tail) ||
      report.size() <= head.size() + tail.size()) {
    return std::nullopt;
  }
  const std::string digits = report.substr(head.size(), report.size() - head.size() - tail.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(digits);
}

std::string quoted(const std::filesystem::path& file) {
  return "'" + path_argument(file) + "'";
}

TEST_F(ChangingFileTest, AShortenedFileEndsTheRunWhereTheReadFoundItsEnd) {
  // 64 Ki lines of 65 bytes, 4 MiB, cut after the command's fourth read, about 60 KiB into its
  // work.
  std::vector<std::string> lines = numbered_lines(std::size_t{64} * 1024);
  lines.back() = "TOVIK-LATE match";
  const std::string content = joined(lines, "\n");
  const struct Case {
    std::vector<std::string> words;
    std::size_t kept_bytes;
    std::string full_output;  // what the command prints on the file left alone
  } cases[] = {
      // Cut to its first half while end is still near the end.
      {{"end", "x"}, lines.size() / 2 * 65, last_first(lines)},
      // The only match is the last line; the file is cut far below it, and below where search is.
      {{"search", "TOVIK-LATE"}, 65, lines.back() + "\n"},
      // Log rotation by copy and truncate.
      {{"start", "4294967295"}, 0, content},
  };
  for (const Case& c : cases) {
    const std::string& command = c.words[0];
    SCOPED_TRACE(command);
    const std::filesystem::path file = dir.write("shrinking.txt", content);
    const RunResult result = run_changing_file(
        file, "pread64", 4, "truncate -s " + std::to_string(c.kept_bytes) + " " + quoted(file),
        c.words);
    EXPECT_EQ(std::filesystem::file_size(file), c.kept_bytes) << "the file was not cut";
    EXPECT_EQ(result.exit_status, 1) << result.error;
    // The report names a place in the part cut away, and the length measured at the start.
    const std::optional<std::uint64_t> ends_at = end_before_length(result.error, content.size());
    if (!ends_at) {
      ADD_FAILURE() << "not the report of the file's early end: " << result.error;
      continue;
    }
    EXPECT_GE(*ends_at, c.kept_bytes);
    EXPECT_LT(*ends_at, content.size());
    // The lines of the windows read before the cut are printed, whole and as the file held them;
    // not one byte the file never held follows them.
    EXPECT_TRUE(c.full_output.starts_with(result.output));
    EXPECT_TRUE(result.output.empty() || result.output.ends_with('\n'));
    EXPECT_EQ(result.output.empty(), command == "search") << result.output.size() << " bytes";
  }
}

// The file grows just after the tool measured it, before its first read: the last line, which
// has no line feed, is printed as it was, not with the bytes that came after it.
TEST_F(ChangingFileTest, AFileThatGrowsIsReadUpToTheLengthMeasuredAtTheStart) {
  const std::vector<std::string> lines = numbered_lines(std::size_t{16} * 1024);
  std::string content = joined(lines, "\n");
  content.pop_back();
  // One line of 1 MiB: rand has no other line to pick, and scans to the file's end for its end.
  const std::string one_line(std::size_t{1} << 20, 'd');
  const struct Case {
    std::string content;
    std::vector<std::string> words;
    std::string output;
  } cases[] = {
      {one_line, {"rand"}, one_line + "\n"},
      {content, {"end", "x"}, last_first(lines)},
      {content, {"start", "4294967295"}, content + "\n"},
      {content, {"search", "grown"}, no_rows_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    const std::filesystem::path file = dir.write("growing.txt", c.content);
    const RunResult result = run_changing_file(
        file, "lseek", 1, "printf 'grown\\n%.0s' {1..1000} >>" + quoted(file), c.words);
    EXPECT_EQ(std::filesystem::file_size(file), c.content.size() + 6000) << "the file did not grow";
    EXPECT_EQ(result.exit_status, 0) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.output.size(), c.output.size());
    EXPECT_TRUE(result.output == c.output);
  }
}

// A line feed written into a 1 MiB line that the command has already scanned past, after its
// second read: start's scan for the line's end walks it forwards, end's scan for the last line's
// start walks it backwards. The line no longer ends where the scan found its end, so the run ends
// with the report after the lines before it; never the line in two, nor a piece of it alone.
TEST_F(ChangingFileTest, ALineFeedWrittenIntoALongLineEndsTheRunInTheReport) {
  const std::size_t line_length = std::size_t{1} << 20;
  const std::string long_line(line_length, 'x');
  const struct Case {
    std::string content;
    std::vector<std::string> words;
    std::size_t line_feed_at;
    std::string output_before;
  } cases[] = {
      {"first\n" + long_line + "\nlast\n", {"start", "3"}, 100, "first\n"},
      // The last line has no separator.
      {"first\n" + long_line, {"end", "x"}, 6 + line_length - 100, ""},
  };
  for (const Case& c : cases) {
    const std::string& command = c.words[0];
    SCOPED_TRACE(command);
    const std::filesystem::path file = dir.write("rewritten.txt", c.content);
    const RunResult result = run_changing_file(file, "pread64", 2,
                                               "printf '\\n' | dd of=" + quoted(file) +
                                                   " bs=1 seek=" + std::to_string(c.line_feed_at) +
                                                   " conv=notrunc status=none",
                                               c.words);
    EXPECT_EQ(read_file(file)[c.line_feed_at], '\n') << "the line feed was not written";
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, c.output_before);
    EXPECT_EQ(result.error,
              "Error: Custom { kind: Other, error: \"The line starting at byte: 6 and ending at "
              "byte: " +
                  std::to_string(command == "start" ? 6 + line_length : c.line_feed_at) +
                  " could not be read whole: the file changed while it was read\" }\n");
  }
}

}  // namespace
}  // namespace tovik::testing
