// Fault tests: the file opened on the descriptor of a closed standard stream, with the descriptor
// limit leaving no room to move it. The limit is set with the shell's ulimit; the sanitizer
// runtime cannot work under a limit this low, so the sanitizer build runs only the cases without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

struct DescriptorCase {
  const char* name;
  const char* redirections;  // made before the limit is set: the shell needs room for them
  const char* limit;         // nullptr: the limit as inherited
  std::string output;
  std::string error;
  int status;
};

// Runs `end x` on a small file for each case; the file is never written through a stream's
// descriptor that it took.
void expect_runs(const std::vector<DescriptorCase>& cases) {
  const TemporaryDirectory dir;
  const std::filesystem::path path = dir.write("input.txt", "first\nsecond\n");
  const FileState before = file_state(path);
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shell = std::string("exec ") + c.redirections +
                              (c.limit ? std::string(" && ulimit -n ") + c.limit : "") +
                              " && exec \"$0\" \"$@\"";
    const RunResult result =
        run_tool_process_under("bash", {"-c", shell}, process_arguments(path, {"end", "x"}));
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(file_state(path), before);
  }
}

const std::string too_many =
    "Error: Os { code: 24, kind: Other, message: \"Too many open files\" }\n";

// Standard input carries nothing, so the file may stay on descriptor 0; on 1 or 2 it would take
// the lines or the report, so it moves.
TEST(DescriptorLimitTest, FileOnAClosedStreamsDescriptorIsRead) {
  expect_runs({
      {"input closed", "<&-", nullptr, "second\nfirst\n", "", 0},
      {"output closed", ">&-", nullptr, "", "", 0},
      {"error closed", "2>&-", nullptr, "second\nfirst\n", "", 0},
  });
}

// On descriptor 0 the file needs no room; where it cannot move for lack of descriptors, the run
// ends in a report that says so.
TEST(DescriptorLimitTest, UnderALowLimitTheFileIsReadOrALackOfDescriptorsIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a descriptor limit of 3 or 4 leaves AddressSanitizer no room to work";
#endif
  expect_runs({
      {"input closed, limit 3", "<&-", "3", "second\nfirst\n", "", 0},
      {"output closed, limit 3", ">&-", "3", "", too_many, 1},
      {"output closed, descriptor 3 taken under limit 4", ">&- 3</dev/null", "4", "", too_many, 1},
      {"error closed, limit 3", "2>&-", "3", "", "", 1},
  });
}

}  // namespace
}  // namespace tovik::testing
