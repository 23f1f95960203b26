// Fault tests: the input file shortened or extended by another process while the tool reads it.
//
// The change lands at a known point of the run: a small shell script starts the tool, waits until
// it has read a given number of bytes (its rchar in /proc), stops it, changes the file, and lets
// it go on. The tool measured the file at the start: a read that meets the end of a shortened file
// before that length ends the run with an error, and a file that grew is read only up to it. The
// tool reads the file a window at a time, so the lines still held in a window read before the cut
// come out as the file held them, and the cut is met at the next window's read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

// $1: the bytes the tool must have read; $2: the command that changes the file; then the tool's
// command line. Ends with the tool's status, or 99 when the tool ended before the change.
const char* const change_while_running = R"(
threshold=$1 change=$2
shift 2
"$@" &
pid=$!
# The third field of /proc/PID/stat is the state: T stopped, Z ended.
read_state() { read -r _ _ state _ <"/proc/$pid/stat"; }
rchar=0
read_state
while [[ $state != Z ]] && ((rchar < threshold)); do
  while read -r key value; do
    [[ $key == rchar: ]] && rchar=$value
  done <"/proc/$pid/io"
  read_state
done
if [[ $state != Z ]]; then
  kill -STOP "$pid"
  until [[ $state == [TZ] ]]; do read_state; done
fi
if [[ $state == Z ]]; then
  echo "the tool ended after reading $rchar bytes, before the change" >&2
  wait "$pid"
  exit 99
fi
eval "$change"
kill -CONT "$pid"
wait "$pid"
)";

constexpr std::size_t read_before_change = 1 << 20;
constexpr int status_ended_before_change = 99;

// Runs the tool under the script above. The tool reads a file of a few MiB in milliseconds, and on
// a loaded machine the script may not be scheduled in time to stop it: such a run shows nothing, so
// it is run again, after `restore_file` has put the file back as it was, a few times at most.
RunResult run_tool_changing_file(const std::function<void()>& restore_file,
                                 const std::string& change,
                                 const std::vector<std::string>& arguments) {
  RunOptions options;
  options.time_limit = std::chrono::seconds(120);
  RunResult result;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) {
      restore_file();
    }
    result = run_tool_process_under(
        "bash", {"-c", change_while_running, "bash", std::to_string(read_before_change), change},
        arguments, options);
    if (result.exit_status != status_ended_before_change) {
      break;
    }
  }
  return result;
}

class ChangingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/proc/self/io")) {
      GTEST_SKIP() << "this system does not count a process's reads in /proc/PID/io";
    }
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

TEST_F(ChangingFileTest, AShortenedFileEndsTheRunWhereTheReadFoundItsEnd) {
  // 512 Ki lines of 65 bytes: 32 MiB, cut while the command is about 1 MiB into its work.
  std::vector<std::string> lines = numbered_lines(std::size_t{512} * 1024);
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
    const std::filesystem::path file = dir.write("shrinking.txt", content);
    const RunResult result = run_tool_changing_file(
        [&] { dir.write("shrinking.txt", content); },
        "truncate -s " + std::to_string(c.kept_bytes) + " '" + path_argument(file) + "'",
        process_arguments(file, c.words));
    const std::string& command = c.words[0];
    EXPECT_EQ(result.exit_status, 1) << command << ": " << result.error;
    // The report names a place in the part cut away, and the length measured at the start.
    const std::optional<std::uint64_t> ends_at = end_before_length(result.error, content.size());
    ASSERT_TRUE(ends_at.has_value()) << command << ": " << result.error;
    EXPECT_GE(*ends_at, c.kept_bytes) << command;
    EXPECT_LT(*ends_at, content.size()) << command;
    // The lines printed before the cut, those of windows read before it included, stand whole
    // and as the file held them; not one byte the file never held follows them.
    EXPECT_TRUE(c.full_output.starts_with(result.output)) << command;
    EXPECT_TRUE(result.output.empty() || result.output.ends_with('\n')) << command;
  }
}

TEST_F(ChangingFileTest, RandPrintsALineOfTheFileAsItWasWhenTheFileGrows) {
  // Four lines of 16 MiB each, the last without a line feed: rand scans 16 MiB or more to find
  // its line's edges, and the file grows in the middle of that, right after the last line.
  const std::size_t line_length = 16 << 20;
  std::vector<std::string> lines;
  for (const char letter : {'a', 'b', 'c', 'd'}) {
    lines.emplace_back(line_length, letter);
  }
  const std::string content = joined(lines, "\n").substr(0, 4 * line_length + 3);
  const std::string path = path_argument(dir.write("growing.txt", content));

  const RunResult result =
      run_tool_changing_file([&] { dir.write("growing.txt", content); },
                             "printf 'grown\\n%.0s' {1..1000} >>'" + path + "'", {path, "rand"});
  ASSERT_EQ(result.exit_status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  ASSERT_EQ(result.output.size(), line_length + 1);
  const char letter = result.output.front();
  EXPECT_TRUE(letter >= 'a' && letter <= 'd');
  EXPECT_EQ(result.output, std::string(line_length, letter) + "\n");
}

// A line feed written into a 16 MiB line that the command has already scanned past, while it is
// about 1 MiB into its work: start's scan for the line's end walks it forwards, end's scan for the
// last line's start walks it backwards. The line comes out as the file held it, or the run ends
// with the report after the lines before it; never the line in two, nor a piece of it alone.
TEST_F(ChangingFileTest, ALineFeedWrittenIntoALongLineGivesTheLineWholeOrTheReport) {
  const std::size_t line_length = 16 << 20;
  const std::string long_line(line_length, 'x');
  const struct Case {
    std::string content;
    std::vector<std::string> words;
    std::size_t line_feed_at;
    std::string output_before;
    std::string full_output;
  } cases[] = {
      {"first\n" + long_line + "\nlast\n",
       {"start", "3"},
       100,
       "first\n",
       "first\n" + long_line + "\nlast\n"},
      // The last line has no separator.
      {"first\n" + long_line, {"end", "x"}, 6 + line_length - 100, "", long_line + "\nfirst\n"},
  };
  for (const Case& c : cases) {
    const std::string& command = c.words[0];
    const std::filesystem::path file = dir.write("rewritten.txt", c.content);
    const RunResult result = run_tool_changing_file(
        [&] { dir.write("rewritten.txt", c.content); },
        "printf '\\n' | dd of='" + path_argument(file) +
            "' bs=1 seek=" + std::to_string(c.line_feed_at) + " conv=notrunc status=none",
        process_arguments(file, c.words));
    if (result.exit_status == 0) {
      EXPECT_EQ(result.error, "") << command;
      EXPECT_TRUE(result.output == c.full_output) << command << ": " << result.output.size();
      continue;
    }
    EXPECT_EQ(result.exit_status, 1) << command;
    EXPECT_EQ(result.output, c.output_before) << command;
    EXPECT_EQ(result.error,
              "Error: Custom { kind: Other, error: \"The line starting at byte: 6 and ending at "
              "byte: " +
                  std::to_string(command == "start" ? 6 + line_length : c.line_feed_at) +
                  " could not be read whole: the file changed while it was read\" }\n")
        << command;
  }
}

}  // namespace
}  // namespace tovik::testing
