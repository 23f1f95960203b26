// Fault tests: the input file shortened or extended by another process while the tool reads it.
//
// The change lands at a known point of the run: a small shell script starts the tool, waits until
// it has read a given number of bytes (its rchar in /proc), stops it, changes the file, and lets
// it go on. The tool measured the file at the start, so it goes on as if the file still had that
// length; reads past the real end deliver zeros, which are valid UTF-8 (U+0000).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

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

RunResult run_tool_changing_file(const std::string& change, const std::vector<std::string>& words) {
  std::vector<std::string> arguments = {"-c",   change_while_running,
                                        "bash", std::to_string(read_before_change),
                                        change, TOVIK_TOOL_PATH};
  arguments.insert(arguments.end(), words.begin(), words.end());
  RunOptions options;
  options.time_limit = std::chrono::seconds(120);
  return run_program("bash", arguments, options);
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

TEST_F(ChangingFileTest, EndGoesOnOverZerosWhenTheFileIsShortened) {
  // 512 Ki lines of 65 bytes: 32 MiB. It is cut to its first half while end is still near the
  // end, after a few thousand lines.
  const std::vector<std::string> lines = numbered_lines(512 * 1024);
  const std::string content = joined(lines, "\n");
  const std::string path = path_argument(dir.write("shrinking.txt", content));
  const std::size_t kept_lines = lines.size() / 2;
  const std::size_t kept_bytes = kept_lines * 65;

  const RunResult result = run_tool_changing_file(
      "truncate -s " + std::to_string(kept_bytes) + " '" + path + "'", {path, "end", "x"});
  ASSERT_EQ(result.exit_status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  // First the lines read before the cut, which end with the file's last line; last, once the walk
  // back from the lost part reaches the line feed that now ends the file, one line of zeros from
  // there to the old length, then every line that is left, unharmed.
  const std::string first = lines.back() + "\n";
  const std::vector<std::string> kept(lines.begin(), lines.begin() + kept_lines);
  const std::string tail = std::string(content.size() - kept_bytes, '\0') + "\n" + last_first(kept);
  ASSERT_GE(result.output.size(), first.size() + tail.size());
  EXPECT_TRUE(result.output.starts_with(first));
  EXPECT_TRUE(result.output.ends_with(tail));
}

TEST_F(ChangingFileTest, SearchEndsWithNoRowsWhenTheRestOfTheFileIsCut) {
  // The only match is the last line; the file is cut far below it, and below where search is.
  std::vector<std::string> lines = numbered_lines(512 * 1024);
  lines.back() = "TOVIK-LATE match";
  const std::string path = path_argument(dir.write("shrinking.txt", joined(lines, "\n")));

  const RunResult result =
      run_tool_changing_file("truncate -s 65 '" + path + "'", {path, "search", "TOVIK-LATE"});
  ASSERT_EQ(result.exit_status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.output, "no rows found\n");
}

TEST_F(ChangingFileTest, RandPrintsALineOfTheFileAsItWasWhenTheFileGrows) {
  // Four lines of 16 MiB each, the last without a line feed: rand scans 16 MiB or more to find
  // its line's edges, and the file grows in the middle of that, right after the last line.
  const std::size_t line_length = 16 << 20;
  std::vector<std::string> lines;
  for (const char letter : {'a', 'b', 'c', 'd'}) {
    lines.emplace_back(line_length, letter);
  }
  const std::string path =
      path_argument(dir.write("growing.txt", joined(lines, "\n").substr(0, 4 * line_length + 3)));

  const RunResult result =
      run_tool_changing_file("printf 'grown\\n%.0s' {1..1000} >>'" + path + "'", {path, "rand"});
  ASSERT_EQ(result.exit_status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  ASSERT_EQ(result.output.size(), line_length + 1);
  const char letter = result.output.front();
  EXPECT_TRUE(letter >= 'a' && letter <= 'd');
  EXPECT_EQ(result.output, std::string(line_length, letter) + "\n");
}

}  // namespace
}  // namespace tovik::testing
