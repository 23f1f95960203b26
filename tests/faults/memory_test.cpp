// Fault tests: a line too long for the memory the tool may use ends in the error report, never
// in a crash. The address space is capped with the shell's ulimit, so the sanitizer build, whose
// shadow memory needs a vast address space, cannot take part.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/faults/file_state.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovik::testing {
namespace {

TEST(MemoryFaultTest, LineTooLongToHoldIsReportedWithItsOffsets) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room to start";
#endif
  TemporaryDirectory dir;
  const std::filesystem::path path = dir.file("one-long-line.txt");
  // 256 MiB of zeros and no line feed: one line, valid UTF-8 (U+0000 repeated), that cannot be
  // held under a 128 MiB address space.
  constexpr std::uint64_t size = std::uint64_t{256} << 20;
  { std::ofstream create(path); }
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  ASSERT_FALSE(error) << error.message();
  const FileState before = file_state(path, {{0, 4096}});

  RunOptions options;
  options.time_limit = std::chrono::seconds(120);
  const RunResult run = run_program("bash",
                                    {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"",
                                     TOVIK_TOOL_PATH, path_argument(path), "start", "1"},
                                    options);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(
      run.error,
      "Error: Custom { kind: Other, error: \"The line starting at byte: 0 and ending at byte: "
      "268435456 does not fit in memory\" }\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_FALSE(run.killed_by_signal);
  EXPECT_EQ(file_state(path, {{0, 4096}}), before);
}

}  // namespace
}  // namespace tovik::testing
