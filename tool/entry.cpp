// The start-up routine: the process's entry point, which hands the platform's command line,
// streams, files and random source to the tool and turns its outcome into the exit status.
#include "error/try.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/random_seed.h"
#include "platform/standard_streams.h"
#include "tool/error_report.h"
#include "tool/run_tool.h"

namespace {

class StandardConsole final : public tovik::Console {
 public:
  tovik::IoResult<void> write(tovik::StandardStream stream, std::string_view bytes) override {
    return tovik::write_standard_stream(stream, bytes);
  }
  tovik::StreamKind kind(tovik::StandardStream stream) const override {
    return tovik::standard_stream_kind(stream);
  }
  std::size_t widen_pipe(tovik::StandardStream stream, std::size_t bytes) override {
    return tovik::widen_standard_pipe(stream, bytes);
  }
  std::size_t socket_room(tovik::StandardStream stream) const override {
    return tovik::standard_socket_room(stream);
  }
};

tovik::IoResult<void> run(int argc, char** argv, tovik::Console& console) {
  const tovik::CommandLine command_line = TRY(tovik::read_command_line(argc, argv));
  // The process has one thread, so this one generator is the thread's. Its state, 2.5 KiB, is
  // kept off the stack, which a run may be given little of.
  static tovik::SeededGenerator random(tovik::random_seed);
  return tovik::run_tool(command_line, console, tovik::open_for_reading, random);
}

}  // namespace

int main(int argc, char** argv) {
  tovik::prepare_standard_streams();
  StandardConsole console;
  // From here on an allocation that fails, also one while the report is built, ends the run in
  // the report of memory running out, never in a crash.
  const tovik::OutOfMemoryExit out_of_memory(console);
  return tovik::report_outcome(run(argc, argv, console), console);
}
