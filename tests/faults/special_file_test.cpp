// Fault tests: paths that are no regular file: a directory, a FIFO and character devices. The
// file's error comes first, whatever command follows, and nothing blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

TEST(SpecialFileTest, EachIsReportedBeforeAnyCommandAndLeftAsItWas) {
  TemporaryDirectory dir;
  const std::filesystem::path directory = dir.path() / "directory";
  const std::filesystem::path fifo = dir.file("fifo");
  std::filesystem::create_directory(directory);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string is_directory =
      "Error: Os { code: 21, kind: Other, message: \"Is a directory\" }\n";
  const std::string illegal_seek =
      "Error: Os { code: 29, kind: Other, message: \"Illegal seek\" }\n";
  const struct {
    std::filesystem::path path;
    std::string error;
  } files[] = {
      {directory, is_directory},
      {fifo, illegal_seek},
      // Devices that cannot be measured have a length of 0.
      {"/dev/null", empty_file_report},
      {"/dev/zero", empty_file_report},
  };
  const std::vector<std::vector<std::string>> commands = {
      {}, {"end", "x"}, {"rand"}, {"search", ""}, {"start", "3"}, {"start", "-1"}, {"RAND"}};

  RunOptions options;
  options.time_limit = std::chrono::seconds(20);
  for (const auto& file : files) {
    if (!std::filesystem::exists(file.path)) {
      ADD_FAILURE() << file.path << " is missing";
      continue;
    }
    const FileState before = file_state(file.path);
    for (const std::vector<std::string>& words : commands) {
      SCOPED_TRACE(file.path.string() + " " + (words.empty() ? "" : words[0]));
      const RunResult result = run_tool_process(process_arguments(file.path, words), options);
      EXPECT_FALSE(result.timed_out);
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.error, file.error);
      EXPECT_EQ(result.exit_status, 1);
    }
    EXPECT_EQ(file_state(file.path), before) << file.path << " changed";
  }
}

// A file under /sys measures a page but holds a few bytes: start reads the line whose line feed
// the file holds, and the step past it, which needs bytes the file lacks, reports the read that
// found the end. end and rand need the missing bytes from the first read on.
TEST(SpecialFileTest, FileThatClaimsMoreThanItHoldsGivesTheLinesItHolds) {
  const std::filesystem::path path = "/sys/kernel/cpu_byteorder";
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || status.st_size != 4096) {
    GTEST_SKIP() << path << " is missing or does not measure 4096 bytes";
  }
  const std::string eof_at = "Error: Custom { kind: UnexpectedEof, error: \"A read at byte: ";
  const std::string before_length =
      " found the end of the file, before the length of 4096 bytes measured when it was opened\" "
      "}\n";
  const RunResult first = run_tool_process({path.string(), "start", "1"});
  EXPECT_TRUE(first.output == "little\n" || first.output == "big\n") << first.output;
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.exit_status, 0);

  const RunResult two = run_tool_process({path.string(), "start", "2"});
  EXPECT_EQ(two.output, first.output);
  EXPECT_EQ(two.error, eof_at + std::to_string(first.output.size()) + before_length);
  EXPECT_EQ(two.exit_status, 1);

  // The backward scan's first read begins a chunk before the measured end, where nothing is.
  const RunResult last = run_tool_process({path.string(), "end", "x"});
  EXPECT_EQ(last.output, "");
  EXPECT_EQ(last.error, eof_at + "3896" + before_length);
  EXPECT_EQ(last.exit_status, 1);
}

}  // namespace
}  // namespace tovik::testing
