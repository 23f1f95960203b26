// Memory that runs out anywhere in a run: every allocation from the Nth on fails, for every N from
// the first, and the run still ends with its output and status, or with status 1 and one report
// line: the report of a failed write of the output where one failed, as at the end of any run.
// The allocator of this whole test binary is replaced for it (counting_allocator.cpp), and each
// run is a child process of its own, as memory running out ends the process.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/standard_streams.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temporary_directory.h"
#include "tool/error_report.h"
#include "tool/run_tool.h"

namespace tovik {
namespace {

// Where a child's standard output goes.
enum class Output {
  Held,        // into the console's storage
  Full,        // nowhere: every write fails as on a full device
  BrokenPipe,  // the process's own standard output, a pipe whose reader has gone
};

// A console that holds what is written in fixed storage: it allocates nothing, so that only the
// tool's own allocations meet the failing allocator. It lives in memory shared with the parent,
// which reads it once the child has ended. Standard output may fail every write instead, or go
// to the process's own.
class FixedConsole final : public Console {
 public:
  FixedConsole(bool on_terminal, Output output) : on_terminal_(on_terminal), output_to_(output) {}

  IoResult<void> write(StandardStream stream, std::string_view bytes) override {
    if (stream == StandardStream::Output && output_to_ != Output::Held) {
      output_tried_ = true;
      if (output_to_ == Output::BrokenPipe) {
        return write_standard_stream(stream, bytes);
      }
      return std::unexpected(IoError::from_os_code(ENOSPC));
    }
    Stream& target = stream == StandardStream::Output ? output_ : error_;
    // Nothing the runs below write comes near the capacity; more would show as a mismatch.
    const std::size_t room = target.bytes.size() - target.length;
    const std::size_t taken = std::min(room, bytes.size());
    std::memcpy(target.bytes.data() + target.length, bytes.data(), taken);
    target.length += taken;
    return {};
  }
  StreamKind kind(StandardStream /*stream*/) const override {
    return on_terminal_ ? StreamKind::Terminal : StreamKind::Pipe;
  }

  std::string output() const { return std::string(output_.bytes.data(), output_.length); }
  std::string error() const { return std::string(error_.bytes.data(), error_.length); }
  /// Whether a write to a standard output that fails was tried.
  bool output_tried() const { return output_tried_; }

 private:
  struct Stream {
    std::array<char, 4096> bytes{};
    std::size_t length = 0;
  };
  bool on_terminal_;
  Output output_to_;
  bool output_tried_ = false;
  Stream output_;
  Stream error_;
};

// What a child leaves for its parent.
struct SharedRecord {
  FixedConsole console;
  std::size_t allocations = 0;
};

struct Outcome {
  int status = -1;
  int signal = 0;
  std::string output;
  std::string error;
  bool output_tried = false;
};

// Runs the tool in a child process as its entry does, with allocations failing from number
// `first_failing` on (0 is the first). Returns what it wrote and how it ended, and sets `made` to
// the allocations it attempted.
Outcome run_failing_from(const CommandLine& command_line, std::size_t first_failing,
                         std::size_t& made, bool on_terminal = false,
                         Output output = Output::Held) {
  void* shared = ::mmap(nullptr, sizeof(SharedRecord), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(shared, MAP_FAILED);
  auto* record = new (shared) SharedRecord{FixedConsole(on_terminal, output)};
  SeededGenerator random = testing::fixed_seed_generator<7>();
  const FileOpener opener = open_for_reading;
  int pipe_ends[2] = {-1, -1};
  if (output == Output::BrokenPipe) {
    // The reader goes before the child starts, so that its first write finds it gone.
    EXPECT_EQ(::pipe(pipe_ends), 0);
    ::close(pipe_ends[0]);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (output == Output::BrokenPipe) {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      prepare_standard_streams();
    }
    // Counted in memory the parent reads.
    testing::allocation_control = {.count = &record->allocations, .fail_from = first_failing};
    int status = 0;
    {
      const OutOfMemoryExit out_of_memory(record->console);
      status =
          report_outcome(run_tool(command_line, record->console, opener, random), record->console);
    }
    std::_Exit(status);
  }
  if (output == Output::BrokenPipe) {
    ::close(pipe_ends[1]);
  }
  int wait_status = 0;
  EXPECT_EQ(::waitpid(child, &wait_status, 0), child);
  Outcome outcome;
  if (WIFEXITED(wait_status)) {
    outcome.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.signal = WTERMSIG(wait_status);
  }
  outcome.output = record->console.output();
  outcome.error = record->console.error();
  outcome.output_tried = record->console.output_tried();
  made = record->allocations;
  ::munmap(shared, sizeof(SharedRecord));
  return outcome;
}

NativePath native(const std::filesystem::path& path) {
  return path.native();
}

// Runs of each kind: a missing file, a bad count, a bad line, and three commands that print.
struct NamedRun {
  const char* name;
  CommandLine command_line;
};
std::vector<NamedRun> named_runs(const testing::TemporaryDirectory& dir) {
  const NativePath small = native(dir.write("small.txt",
                                            "the first line of three\nthe second line, too long to "
                                            "be held inline\r\nthe third and last line"));
  const NativePath bad_line =
      native(dir.write("bad.txt", "a good line, and a long one\nbad \xff line\nlast\n"));
  const NativePath missing = native(dir.file("missing.txt"));
  return {
      {"missing file", {missing, {"end", "x"}}},     {"bad count", {small, {"start", "x"}}},
      {"bad line", {bad_line, {"start", "3"}}},      {"end on a small file", {small, {"end", "x"}}},
      {"search", {small, {"search", "the second"}}}, {"rand", {small, {"rand"}}},
  };
}

// The runs above, and one that allocates while it holds a line to print: start prints the first
// line, then fills a second window for the line that crosses the first one's edge, 4 KiB in.
std::vector<NamedRun> runs_that_print_between_allocations(const testing::TemporaryDirectory& dir) {
  std::vector<NamedRun> runs = named_runs(dir);
  const std::string crossing = "first\n" + std::string(8000, 'y') + "\nlast\n";
  runs.push_back({"start over a window's edge",
                  {native(dir.write("crossing.txt", crossing)), {"start", "3"}}});
  return runs;
}

TEST(OutOfMemoryTest, EveryFailingAllocationEndsInTheOutputOrOneReport) {
  const testing::TemporaryDirectory dir;
  for (const NamedRun& run : named_runs(dir)) {
    SCOPED_TRACE(run.name);
    std::size_t needed = 0;
    const Outcome whole =
        run_failing_from(run.command_line, std::numeric_limits<std::size_t>::max(), needed);
    ASSERT_NE(whole.status, -1);
    // Each run allocates something, so its failures below are reached.
    EXPECT_GT(needed, 0u);
    for (std::size_t first_failing = 0; first_failing <= needed; ++first_failing) {
      std::size_t made = 0;
      const Outcome outcome = run_failing_from(run.command_line, first_failing, made);
      SCOPED_TRACE("allocations failing from number " + std::to_string(first_failing));
      EXPECT_EQ(outcome.signal, 0);
      // Into a pipe the lines are held in a block, on a terminal each goes out as it ends; the
      // lines printed before memory ran out stand before the report either way.
      std::size_t made_on_terminal = 0;
      const Outcome on_terminal =
          run_failing_from(run.command_line, first_failing, made_on_terminal, true);
      EXPECT_EQ(outcome.output, on_terminal.output);
      EXPECT_EQ(outcome.error, on_terminal.error);
      EXPECT_EQ(outcome.status, on_terminal.status);
      if (first_failing >= made) {
        // No allocation failed: the run is the whole one.
        EXPECT_EQ(outcome.status, whole.status);
        EXPECT_EQ(outcome.output, whole.output);
        EXPECT_EQ(outcome.error, whole.error);
        continue;
      }
      // The output stops at a line's end, or stands whole when the failure came after it.
      EXPECT_TRUE(whole.output.starts_with(outcome.output)) << outcome.output;
      if (outcome.status == whole.status && outcome.error == whole.error) {
        EXPECT_EQ(outcome.output, whole.output);
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.error, out_of_memory_report);
      }
    }
  }
}

// Standard output fails every write: the report of the failed write wins over memory running out,
// as it wins over a command's own error at the end of a run, whether the write failed before
// memory ran out or the lines held then failed to go out. Where no write was tried, memory
// running out is reported.
TEST(OutOfMemoryTest, AFailedWriteOfTheOutputIsReportedBeforeMemoryRunningOut) {
  const std::string full_device_report =
      "Error: Os { code: 28, kind: Other, message: \"No space left on device\" }\n";
  const testing::TemporaryDirectory dir;
  for (const NamedRun& run : runs_that_print_between_allocations(dir)) {
    SCOPED_TRACE(run.name);
    std::size_t needed = 0;
    const Outcome whole = run_failing_from(
        run.command_line, std::numeric_limits<std::size_t>::max(), needed, false, Output::Full);
    ASSERT_NE(whole.status, -1);
    std::size_t tried = 0;
    for (std::size_t first_failing = 0; first_failing < needed; ++first_failing) {
      SCOPED_TRACE("allocations failing from number " + std::to_string(first_failing));
      for (const bool on_terminal : {false, true}) {
        std::size_t made = 0;
        const Outcome outcome =
            run_failing_from(run.command_line, first_failing, made, on_terminal, Output::Full);
        EXPECT_EQ(outcome.status, 1);
        if (outcome.output_tried) {
          ++tried;
          EXPECT_EQ(outcome.error, full_device_report);
        } else {
          EXPECT_TRUE(outcome.error == out_of_memory_report || outcome.error == whole.error)
              << outcome.error;
        }
      }
    }
    // Only the run that allocates while it holds lines meets memory running out with them held.
    EXPECT_EQ(tried > 0, std::string_view(run.name) == "start over a window's edge");
  }
}

// Standard output is a pipe whose reader has gone: a run that memory runs out in with lines held
// ends quietly by SIGPIPE, as any write into that pipe ends it, never with a report.
TEST(OutOfMemoryTest, ABrokenPipeEndsTheRunQuietlyWhenMemoryRunsOut) {
  const testing::TemporaryDirectory dir;
  for (const NamedRun& run : runs_that_print_between_allocations(dir)) {
    SCOPED_TRACE(run.name);
    std::size_t needed = 0;
    const Outcome whole =
        run_failing_from(run.command_line, std::numeric_limits<std::size_t>::max(), needed, false,
                         Output::BrokenPipe);
    for (std::size_t first_failing = 0; first_failing < needed; ++first_failing) {
      SCOPED_TRACE("allocations failing from number " + std::to_string(first_failing));
      std::size_t made = 0;
      const Outcome outcome =
          run_failing_from(run.command_line, first_failing, made, false, Output::BrokenPipe);
      if (outcome.output_tried) {
        EXPECT_EQ(outcome.signal, SIGPIPE);
        EXPECT_EQ(outcome.error, "");
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.error == out_of_memory_report || outcome.error == whole.error)
            << outcome.error;
      }
    }
  }
}

}  // namespace
}  // namespace tovik
