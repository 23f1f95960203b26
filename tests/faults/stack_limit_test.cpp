// Fault tests: every command, and every report, under a stack limit of 16 KiB, in the tool as it
// ships and in the tool linked to the system's shared libraries. The sanitizer runtimes, and an
// emulator, need far more stack than that, so the sanitizer build and an emulated one cannot take
// part.
//
// The kernel starts a program's stack up to 8 KiB below the top of the room the limit gives (a
// random offset, on x86-64), under the environment's and the arguments' strings. Where that
// offset is largest, the static tool still has about 2.5 KiB to spare (its C library's start-up
// goes deepest), and the tool linked to the shared libraries about 800 bytes (at a search's first
// read); at every offset, and in 1,000 runs of each case with address randomisation as it is,
// none got a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/numbered_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/tool_case.h"

namespace tovik::testing {
namespace {

constexpr rlim_t stack_limit = rlim_t{16} * 1024;

// Runs with `options` under the stack limit and without an environment, set in the child itself
// just before the program starts, so that no other program runs under the limit: a shell or
// `env` started under it, with the whole environment on its stack, may run out of it first. The
// stack holds the environment too, so the tool starts with none: what is left is the tool's own.
RunOptions under_small_stack(RunOptions options) {
  options.in_child = [] {
    static char* no_environment[] = {nullptr};
    environ = no_environment;
    const rlimit limit{.rlim_cur = stack_limit, .rlim_max = stack_limit};
    return ::setrlimit(RLIMIT_STACK, &limit) == 0;
  };
  return options;
}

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
  const std::string output_file = path_argument(dir.file("output.txt"));
  struct Route {
    const char* name;
    OutputRoute route;
    std::string file;
  };
  std::vector<Route> routes = {{"into a pipe", OutputRoute::Captured, ""},
                               {"into a file", OutputRoute::File, output_file}};
  // Every write of the output fails there: the report of a failed write.
  if (std::filesystem::exists("/dev/full")) {
    routes.push_back({"into a full device", OutputRoute::File, "/dev/full"});
  }
  for (const char* const program : {TOVIK_TOOL_PATH, TOVIK_SHARED_LIBRARIES_TOOL_PATH}) {
    for (const Route& route : routes) {
      RunOptions options;
      options.output = route.route;
      options.output_file = route.file;
      const bool into_file = route.file == output_file;
      for (const std::vector<std::string>& arguments : runs) {
        std::string name = std::string(program) + " " + route.name + ":";
        for (const std::string& argument : arguments) {
          name += " " + argument.substr(0, 40);
        }
        SCOPED_TRACE(name);
        const RunResult expected = run_program(program, arguments, options);
        const std::string expected_file = into_file ? read_file(output_file) : "";
        const RunResult limited = run_program(program, arguments, under_small_stack(options));
        EXPECT_FALSE(limited.killed_by_signal) << "signal " << limited.signal_number;
        EXPECT_EQ(limited.exit_status, expected.exit_status);
        EXPECT_EQ(limited.error, expected.error);
        EXPECT_TRUE(limited.output == expected.output);
        if (into_file) {
          EXPECT_TRUE(read_file(output_file) == expected_file);
        }
      }
      // A random line differs from run to run: it must be one of the file's, whole.
      SCOPED_TRACE(std::string(program) + " rand " + route.name);
      const RunResult limited =
          run_program(program, {long_line, "rand"}, under_small_stack(options));
      EXPECT_FALSE(limited.killed_by_signal) << "signal " << limited.signal_number;
      if (route.file == "/dev/full") {
        EXPECT_EQ(limited.exit_status, 1);
        continue;
      }
      EXPECT_EQ(limited.exit_status, 0);
      EXPECT_EQ(limited.error, "");
      const std::string line = into_file ? read_file(output_file) : limited.output;
      EXPECT_TRUE(line == "first\n" || line == x_line || line == "last\n")
          << line.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace tovik::testing
