// Fault tests: the file opened on a descriptor of a closed standard stream, with the descriptor
// limit leaving no room to move it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/faults/file_state.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovik::testing {
namespace {

// Standard input carries nothing, so the file may stay on descriptor 0; on 1 or 2 it would take
// the lines or the report, so it must move, and where it cannot, the run ends in a report.
TEST(DescriptorLimitTest, FileOnAClosedStreamsDescriptorIsReadOrReported) {
  const TemporaryDirectory dir;
  const std::filesystem::path path = dir.write("input.txt", "first\nsecond\n");
  const FileState before = file_state(path);
  const std::string too_many =
      "Error: Os { code: 24, kind: Other, message: \"Too many open files\" }\n";
  const struct {
    const char* name;
    const char* redirections;  // made before the limit is set: the shell needs room for them
    const char* limit;         // nullptr: the limit as inherited
    std::string output;
    std::string error;
    int status;
  } cases[] = {
      {"input closed", "<&-", nullptr, "second\nfirst\n", "", 0},
      {"input closed, limit 3", "<&-", "3", "second\nfirst\n", "", 0},
      {"output closed", ">&-", nullptr, "", "", 0},
      {"output closed, limit 3", ">&-", "3", "", too_many, 1},
      {"output closed, descriptor 3 taken under limit 4", ">&- 3</dev/null", "4", "", too_many, 1},
      {"error closed, limit 3", "2>&-", "3", "", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shell = std::string("exec ") + c.redirections +
                              (c.limit ? std::string(" && ulimit -n ") + c.limit : "") +
                              " && exec \"$0\" \"$@\"";
    const RunResult result =
        run_program("bash", {"-c", shell, TOVIK_TOOL_PATH, path_argument(path), "end", "x"});
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(file_state(path), before);
  }
}

}  // namespace
}  // namespace tovik::testing
