// Memory that runs out anywhere in a run: every allocation from the Nth on fails, for every N from
// the first, and the run still ends with its output and status, or with status 1 and one report
// line. The allocator of this whole test binary is replaced for it (counting_allocator.cpp), and
// each run is a child process of its own, as memory running out ends the process.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temporary_directory.h"
#include "tool/error_report.h"
#include "tool/run_tool.h"

namespace tovik {
namespace {

// A console that holds what is written in fixed storage: it allocates nothing, so that only the
// tool's own allocations meet the failing allocator. It lives in memory shared with the parent,
// which reads it once the child has ended.
class FixedConsole final : public Console {
 public:
  explicit FixedConsole(bool on_terminal) : on_terminal_(on_terminal) {}

  IoResult<void> write(StandardStream stream, std::string_view bytes) override {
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

 private:
  struct Stream {
    std::array<char, 4096> bytes{};
    std::size_t length = 0;
  };
  bool on_terminal_;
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
  std::string output;
  std::string error;
};

// Runs the tool in a child process as its entry does, with allocations failing from number
// `first_failing` on (0 is the first). Returns what it wrote and its status, and sets `made` to
// the allocations it attempted.
Outcome run_failing_from(const CommandLine& command_line, std::size_t first_failing,
                         std::size_t& made, bool on_terminal = false) {
  void* shared = ::mmap(nullptr, sizeof(SharedRecord), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(shared, MAP_FAILED);
  auto* record = new (shared) SharedRecord{FixedConsole(on_terminal)};
  SeededGenerator random = testing::fixed_seed_generator<7>();
  const FileOpener opener = open_for_reading;
  const pid_t child = ::fork();
  if (child == 0) {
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
  int wait_status = 0;
  EXPECT_EQ(::waitpid(child, &wait_status, 0), child);
  Outcome outcome;
  EXPECT_TRUE(WIFEXITED(wait_status)) << "wait status " << wait_status;
  if (WIFEXITED(wait_status)) {
    outcome.status = WEXITSTATUS(wait_status);
  }
  outcome.output = record->console.output();
  outcome.error = record->console.error();
  made = record->allocations;
  ::munmap(shared, sizeof(SharedRecord));
  return outcome;
}

NativePath native(const std::filesystem::path& path) {
  return path.native();
}

TEST(OutOfMemoryTest, EveryFailingAllocationEndsInTheOutputOrOneReport) {
  testing::TemporaryDirectory dir;
  const NativePath small = native(dir.write("small.txt",
                                            "the first line of three\nthe second line, too long to "
                                            "be held inline\r\nthe third and last line"));
  const NativePath bad_line =
      native(dir.write("bad.txt", "a good line, and a long one\nbad \xff line\nlast\n"));
  const NativePath missing = native(dir.file("missing.txt"));
  const struct {
    const char* name;
    CommandLine command_line;
  } runs[] = {
      {"missing file", {missing, {"end", "x"}}},     {"bad count", {small, {"start", "x"}}},
      {"bad line", {bad_line, {"start", "3"}}},      {"end on a small file", {small, {"end", "x"}}},
      {"search", {small, {"search", "the second"}}}, {"rand", {small, {"rand"}}},
  };
  for (const auto& run : runs) {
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

}  // namespace
}  // namespace tovik
