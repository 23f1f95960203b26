// Fault tests: paths that are no regular file: a directory, a FIFO and character devices. The
// file's error comes first, whatever command follows, and nothing blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/file_state.h"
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

}  // namespace
}  // namespace tovik::testing
