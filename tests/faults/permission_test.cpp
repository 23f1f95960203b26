// Fault test: a file the running user may not read. The tool runs as the unprivileged user
// nobody, through setpriv, which needs root.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovik::testing {
namespace {

// Runs `tool` as nobody with `arguments`.
RunResult run_as_nobody(const std::filesystem::path& tool,
                        const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      tool.native()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program("setpriv", command);
}

TEST(PermissionTest, UnreadableFileIsReportedAsPermissionDenied) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can run the tool as another user";
  }
  if (::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr) {
    GTEST_SKIP() << "there is no user nobody and group nogroup to run the tool as";
  }
  if (run_program("sh", {"-c", "command -v setpriv"}).exit_status != 0) {
    GTEST_SKIP() << "setpriv is not installed";
  }
  // The build directory may be closed to nobody: the tool runs from a copy beside the files.
  TemporaryDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::filesystem::path tool = dir.file("tovik");
  std::filesystem::copy_file(TOVIK_TOOL_PATH, tool);
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  const RunResult probe = run_as_nobody(tool, {});
  if (probe.exit_status != 0 || probe.output != "not all arguments entered\n") {
    GTEST_SKIP() << "the tool cannot run as nobody here (setpriv said: " << probe.error << ")";
  }
  const std::filesystem::path secret = dir.write("secret.txt", "not for nobody\n");
  const std::filesystem::path open = dir.write("open.txt", "for everyone\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
  const FileState secret_before = file_state(secret);

  const std::string denied =
      "Error: Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }\n";
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {}, {"end", "x"}, {"rand"}, {"search", "n"}, {"start", "1"}, {"unknown"}}) {
    SCOPED_TRACE(words.empty() ? "no command" : words[0]);
    std::vector<std::string> arguments = {path_argument(secret)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const RunResult result = run_as_nobody(tool, arguments);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, denied);
    EXPECT_EQ(result.exit_status, 1);
  }
  // The same user reads a file that lets it.
  const RunResult readable = run_as_nobody(tool, {path_argument(open), "end", "x"});
  EXPECT_EQ(readable.output, "for everyone\n");
  EXPECT_EQ(readable.error, "");
  EXPECT_EQ(readable.exit_status, 0);
  EXPECT_EQ(file_state(secret), secret_before);
}

}  // namespace
}  // namespace tovik::testing
