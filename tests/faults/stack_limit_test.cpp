// Fault tests: every command, and every report, under a stack limit of 16 KiB, the least that
// tac runs with. The limit is set with the shell's ulimit; the sanitizer runtimes, and an
// emulator, need far more stack than that, so the sanitizer build and an emulated one cannot
// take part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

// The stack holds the environment too, so the tool starts with none: what is left of the 16 KiB
// is the tool's own.
constexpr const char* small_stack = "ulimit -s 16 && exec env -i \"$0\" \"$@\"";

class SmallStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtimes cannot start on a stack this small";
#endif
#ifdef TOVIK_TOOL_EMULATOR
    GTEST_SKIP() << "under user-mode emulation the limit holds the emulator, whose own stack is "
                    "far larger, not the tool";
#endif
  }
  TemporaryDirectory dir;
};

TEST_F(SmallStackTest, EveryCommandAndReportRunsInSixteenKibOfStack) {
  const std::vector<std::string> lines = numbered_lines(20000);
  const std::string many_lines = path_argument(dir.write("many.txt", joined(lines, "\r\n")));
  // A line longer than the window, read straight from the file.
  const std::string x_line = std::string(std::size_t{3} << 20, 'x') + "\n";
  const std::string long_line = path_argument(dir.write("long.txt", "first\n" + x_line + "last\n"));
  const std::string bad_line = path_argument(dir.write("bad.txt", "good\nbad \xff line\r\nlast"));
  const std::string empty = path_argument(dir.write("empty.txt", ""));
  const std::string missing = path_argument(dir.file("missing.txt"));
  const std::vector<std::vector<std::string>> runs = {
      {},
      {many_lines},
      {many_lines, "end", "x"},
      {many_lines, "start", "4294967295"},
      {many_lines, "start", "1"},
      {many_lines, "search", "line 00019999"},
      {many_lines, "search", "no such line"},
      {many_lines, "RAND"},
      {many_lines, "start", "-1"},
      {long_line, "end", "x"},
      {long_line, "start", "3"},
      {long_line, "search", "xxx"},
      {bad_line, "end", "x"},
      {bad_line, "start", "3"},
      {bad_line, "search", "last"},
      {empty, "rand"},
      {missing, "end", "x"},
  };
  for (const OutputRoute route : {OutputRoute::Captured, OutputRoute::File}) {
    RunOptions options;
    options.output = route;
    options.output_file = path_argument(dir.file("output.txt"));
    for (const std::vector<std::string>& arguments : runs) {
      std::string name = route == OutputRoute::Captured ? "into a pipe:" : "into a file:";
      for (const std::string& argument : arguments) {
        name += " " + argument.substr(0, 40);
      }
      SCOPED_TRACE(name);
      const RunResult expected = run_tool_process(arguments, options);
      const std::string expected_file =
          route == OutputRoute::File ? read_file(options.output_file) : "";
      const RunResult limited =
          run_tool_process_under("bash", {"-c", small_stack}, arguments, options);
      EXPECT_FALSE(limited.killed_by_signal) << "signal " << limited.signal_number;
      EXPECT_EQ(limited.exit_status, expected.exit_status);
      EXPECT_EQ(limited.error, expected.error);
      EXPECT_TRUE(limited.output == expected.output);
      if (route == OutputRoute::File) {
        EXPECT_TRUE(read_file(options.output_file) == expected_file);
      }
    }
    // A random line differs from run to run: it must be one of the file's, whole.
    SCOPED_TRACE(route == OutputRoute::Captured ? "rand into a pipe" : "rand into a file");
    const RunResult limited =
        run_tool_process_under("bash", {"-c", small_stack}, {long_line, "rand"}, options);
    EXPECT_EQ(limited.exit_status, 0);
    EXPECT_EQ(limited.error, "");
    const std::string line =
        route == OutputRoute::File ? read_file(options.output_file) : limited.output;
    EXPECT_TRUE(line == "first\n" || line == x_line || line == "last\n") << line.size() << " bytes";
  }
}

}  // namespace
}  // namespace tovik::testing
