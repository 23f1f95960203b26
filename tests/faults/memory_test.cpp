// Fault tests: every command holds one copy of the line it prints, a line too long for the memory
// the tool may use ends in the error report, and so does memory short from the start, never a
// crash. The address space is capped with the shell's ulimit, so the sanitizer build, whose
// shadow memory needs a vast address space, cannot take part.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_state_posix.h"
#include "tests/support/numbered_lines.h"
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

  RunResult run_limited(const std::filesystem::path& path, const std::vector<std::string>& words,
                        const std::string& kib = address_space_kib,
                        const std::string& program = TOVIK_TOOL_PATH) {
    RunOptions options;
    options.time_limit = std::chrono::seconds(120);
    std::vector<std::string> arguments = {"-c", "ulimit -v " + kib + " && exec \"$0\" \"$@\"",
                                          program};
    for (std::string& argument : process_arguments(path, words)) {
      arguments.push_back(std::move(argument));
    }
    return run_program("bash", arguments, options);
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

// Memory short from the very start: the C++ runtime could not set aside the memory it throws
// exceptions from, so an exception for memory running out could not be made, and the run ended in
// an abort (status 134) instead of the report. Below the address space that the tool needs
// (found by bisection) every limit down to the one at which the system can no longer start it at
// all ends in the report of memory running out, for each command, in the tool as it ships and in
// the tool linked to the system's shared libraries, whose runtime starts up inside the limit.
TEST_F(MemoryFaultTest, MemoryShortFromTheStartEndsInTheReportNeverInAnAbort) {
  // One line, so that rand prints what every other command does.
  const std::filesystem::path path = dir.write("one-line.txt", "the only line\n");
  const std::string out_of_memory = "Error: Custom { kind: Other, error: \"Out of memory\" }\n";
  for (const std::string program : {TOVIK_TOOL_PATH, TOVIK_SHARED_LIBRARIES_TOOL_PATH}) {
    for (const auto& words : commands) {
      SCOPED_TRACE(program + " " + words[0]);
      const RunResult unlimited = run_limited(path, words, "unlimited", program);
      ASSERT_EQ(unlimited.exit_status, 0);
      // The least limit, in KiB, under which the run is the whole one.
      std::uint64_t fails = 0;
      std::uint64_t succeeds = 1 << 20;
      while (succeeds - fails > 1) {
        const std::uint64_t middle = (fails + succeeds) / 2;
        const RunResult run = run_limited(path, words, std::to_string(middle), program);
        (run.exit_status == 0 && run.output == unlimited.output ? succeeds : fails) = middle;
      }
      std::size_t reports = 0;
      // A step of a page: the address space is taken a page at a time.
      for (std::uint64_t kib = succeeds - 1; kib > 4; kib -= 4) {
        const RunResult run = run_limited(path, words, std::to_string(kib), program);
        SCOPED_TRACE("ulimit -v " + std::to_string(kib));
        if (run.exit_status == 1 && run.error == out_of_memory) {
          EXPECT_TRUE(unlimited.output.starts_with(run.output)) << run.output;
          ++reports;
          continue;
        }
        // The first limit that ends otherwise is one the system's loader or C library fails to
        // start the program under, before any of the tool's code runs: never an abort of the C++
        // runtime's.
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error.find("terminate called"), std::string::npos) << run.error;
        EXPECT_NE(run.exit_status, 134);
        EXPECT_FALSE(run.killed_by_signal && run.signal_number == SIGABRT);
        break;
      }
      // Memory did run short at the start in this many runs: the limits met the tool's code.
      EXPECT_GT(reports, 0u);
    }
  }
}

// A search over a file large enough for a second thread needs no more memory than one over a
// small file: under a limit that leaves no room for the thread's slots and stack, it searches
// alone, with the same result, rather than run out.
TEST_F(MemoryFaultTest, ASearchWithoutRoomForASecondThreadSearchesAlone) {
  const auto lines_ending_in_a_match = [](std::size_t count) {
    std::vector<std::string> lines = numbered_lines(count);
    lines.back() = "TOVIK here";
    return joined(lines, "\n");
  };
  // 4 MiB, and 1 MiB, below the size at which a search takes a second thread.
  const std::filesystem::path large = dir.write("large.txt", lines_ending_in_a_match(65536));
  const std::filesystem::path small = dir.write("small.txt", lines_ending_in_a_match(16384));
  const std::vector<std::string> words = {"search", "TOVIK"};
  // The least limit, in KiB, under which the search prints its match.
  const auto least_limit = [&](const std::filesystem::path& path) {
    std::uint64_t fails = 0;
    std::uint64_t succeeds = 1 << 20;
    while (succeeds - fails > 1) {
      const std::uint64_t middle = (fails + succeeds) / 2;
      const RunResult run = run_limited(path, words, std::to_string(middle));
      (run.exit_status == 0 && run.output == "TOVIK here\n" ? succeeds : fails) = middle;
    }
    return succeeds;
  };
  const std::uint64_t alone = least_limit(small);
  const std::uint64_t threaded = least_limit(large);
  // The slots alone take 2 MiB; a page or two either way is the system's.
  EXPECT_LE(threaded, alone + 64) << "KiB, against " << alone << " KiB for the small file";
}

}  // namespace
}  // namespace tovik::testing
