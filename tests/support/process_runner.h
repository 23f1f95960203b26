// Running a program as a child process in tests: arguments in, exact output, errors and status out.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::testing {

/// Where the child's standard output goes.
enum class OutputRoute {
  Captured,           // its own pipe, read into RunResult::output
  SharedWithError,    // one pipe for standard output and standard error, read into output
  File,               // opened for writing on RunOptions::output_file (e.g. "/dev/full")
  Closed,             // no standard output at all when the child starts
  PipeWithoutReader,  // a pipe whose reading end is closed before the child starts
  DisconnectedPipe,   // Windows only: a named pipe whose reader connected and was disconnected
};

struct RunOptions {
  OutputRoute output = OutputRoute::Captured;
  std::string output_file;
  /// Standard error is closed when the child starts (unless it shares standard output's pipe).
  bool error_closed = false;
  /// Standard error is a pipe whose reading end is closed before the child starts (unless it
  /// shares standard output's pipe or is closed).
  bool error_without_reader = false;
  /// A child still running after this long is killed and the test fails.
  std::chrono::milliseconds time_limit{std::chrono::seconds(60)};
  /// A slow reader: the parent waits this long after each read of the child's output.
  std::chrono::microseconds read_pause{0};
  /// POSIX only: runs in the child once its streams are in place, just before the program
  /// starts, to change what the child inherits (a flag of its output, a system-call filter).
  /// When it returns false the child ends with status in_child_failed_status.
  std::function<bool()> in_child;
};

/// The exit status of a child whose RunOptions::in_child step failed.
inline constexpr int in_child_failed_status = 125;

struct RunResult {
  std::string output;             // every byte written to standard output (or to the shared pipe)
  std::string error;              // every byte written to standard error
  int exit_status = -1;           // the status the child exited with; -1 when it did not exit
  bool killed_by_signal = false;  // never, on a system without signals
  int signal_number = 0;          // the signal that ended the child, when killed_by_signal
  bool timed_out = false;         // the child overran the time limit and was killed
};

/// Runs `program` with `arguments` (argument 0 excluded) and returns what it wrote and how it
/// ended. Each argument reaches the child as the bytes given; where command lines are UTF-16, it
/// is read as UTF-8 in which a lone surrogate may also be written (U+D800 as ED A0 80), and
/// quoted by that system's rules. A program without a directory part is looked up on the search
/// path. Standard input is empty. Records a test failure when the program cannot be started or
/// overruns the time limit.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

#ifdef TOVIK_TOOL_PATH
/// Runs the tool under test, whose path the build gives as TOVIK_TOOL_PATH, with `arguments`.
inline RunResult run_tool_process(const std::vector<std::string>& arguments,
                                  const RunOptions& options = {}) {
  return run_program(TOVIK_TOOL_PATH, arguments, options);
}

/// Runs the tool under `wrapper` (a shell, a limit setter): the wrapper's own arguments, then the
/// tool's path (under emulation, the emulator's words and the tool's), then `arguments`.
inline RunResult run_tool_process_under(const std::string& wrapper,
                                        std::vector<std::string> wrapper_arguments,
                                        const std::vector<std::string>& arguments,
                                        const RunOptions& options = {}) {
#ifdef TOVIK_TOOL_EMULATOR
  for (std::string_view words = TOVIK_TOOL_EMULATOR; !words.empty();) {
    const std::string_view word = words.substr(0, words.find(' '));
    wrapper_arguments.emplace_back(word);
    words.remove_prefix(std::min(words.size(), word.size() + 1));
  }
  wrapper_arguments.emplace_back(TOVIK_TOOL_BINARY);
#else
  wrapper_arguments.emplace_back(TOVIK_TOOL_PATH);
#endif
  wrapper_arguments.insert(wrapper_arguments.end(), arguments.begin(), arguments.end());
  return run_program(wrapper, wrapper_arguments, options);
}
#endif

}  // namespace tovik::testing
