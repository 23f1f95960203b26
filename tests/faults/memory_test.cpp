// Fault tests: every command holds one copy of the line it prints, and a line too long for the
// memory the tool may use ends in the error report, never in a crash. The address space is capped
// with the shell's ulimit, so the sanitizer build, whose shadow memory needs a vast address space,
// cannot take part.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/faults/file_state.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

// The tool's own code, libraries and buffers take about 10 MiB of address space: under 128 MiB a
// line of 64 MiB fits once but not twice, and a line of 256 MiB not at all.
constexpr const char* address_space_kib = "131072";
constexpr std::uint64_t held_line = std::uint64_t{64} << 20;
constexpr std::uint64_t unheld_line = std::uint64_t{256} << 20;

// The words of each command; each prints the file's one line, or fails on it.
const std::vector<std::vector<std::string>> commands = {
    {"rand"}, {"end", "x"}, {"search", ""}, {"start", "1"}};

class MemoryFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room to start";
#endif
#ifdef TOVIK_TOOL_EMULATOR
    GTEST_SKIP() << "the emulator's code buffer alone takes 128 MiB of address space, the limit "
                    "these tests set";
#endif
  }

  // A file of `size` zeros and no line feed: one line, valid UTF-8 (U+0000 repeated).
  std::filesystem::path one_line_file(const std::string& name, std::uint64_t size) {
    const std::filesystem::path path = dir.file(name);
    { std::ofstream create(path); }
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    EXPECT_FALSE(error) << error.message();
    return path;
  }

  RunResult run_limited(const std::filesystem::path& path, const std::vector<std::string>& words) {
    RunOptions options;
    options.time_limit = std::chrono::seconds(120);
    return run_tool_process_under(
        "bash", {"-c", std::string("ulimit -v ") + address_space_kib + " && exec \"$0\" \"$@\""},
        process_arguments(path, words), options);
  }

  TemporaryDirectory dir;
};

TEST_F(MemoryFaultTest, EveryCommandPrintsALineThatFitsOnceButNotTwice) {
  const std::filesystem::path path = one_line_file("one-held-line.txt", held_line);
  const std::string expected = std::string(held_line, '\0') + "\n";
  for (const auto& words : commands) {
    const RunResult run = run_limited(path, words);
    EXPECT_EQ(run.error, "") << words[0];
    EXPECT_EQ(run.exit_status, 0) << words[0];
    EXPECT_FALSE(run.killed_by_signal) << words[0];
    // Compared as a whole but never printed: a failure would show 64 MiB.
    EXPECT_EQ(run.output.size(), expected.size()) << words[0];
    EXPECT_TRUE(run.output == expected) << words[0];
  }
}

TEST_F(MemoryFaultTest, EveryCommandReportsALineTooLongToHoldWithItsOffsets) {
  const std::filesystem::path path = one_line_file("one-long-line.txt", unheld_line);
  const FileState before = file_state(path, {{0, 4096}});
  for (const auto& words : commands) {
    const RunResult run = run_limited(path, words);
    EXPECT_EQ(run.output, "") << words[0];
    EXPECT_EQ(
        run.error,
        "Error: Custom { kind: Other, error: \"The line starting at byte: 0 and ending at byte: "
        "268435456 does not fit in memory\" }\n")
        << words[0];
    EXPECT_EQ(run.exit_status, 1) << words[0];
    EXPECT_FALSE(run.killed_by_signal) << words[0];
  }
  EXPECT_EQ(file_state(path, {{0, 4096}}), before);
}

}  // namespace
}  // namespace tovik::testing
