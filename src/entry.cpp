// The start-up routine: the process's entry point, which turns main's outcome into the error
// report and the exit status.
#include <new>

#include "error/try.h"
#include "platform/command_line.h"
#include "platform/standard_streams.h"
#include "src/error_report.h"
#include "src/line_output.h"
#include "src/tool_main.h"

namespace {

class StandardOutputSink final : public tovik::ByteSink {
 public:
  tovik::IoResult<void> write(std::string_view bytes) override {
    return tovik::write_standard_stream(tovik::StandardStream::Output, bytes);
  }
};

tovik::IoResult<void> run(int argc, char** argv) {
  const tovik::CommandLine command_line = TRY(tovik::read_command_line(argc, argv));
  StandardOutputSink sink;
  tovik::LineOutput out(sink);
  return tovik::main(command_line, out);
}

}  // namespace

int main(int argc, char** argv) {
  tovik::prepare_standard_streams();
  tovik::IoResult<void> outcome;
  // The line buffer is the one allocation that can be large, and the reader reports it itself;
  // any other allocation failure still ends in a report, never in a crash.
  try {
    outcome = run(argc, argv);
  } catch (const std::bad_alloc&) {
    outcome = std::unexpected(tovik::IoError::custom(tovik::ErrorKind::Other, "Out of memory"));
  }
  if (!outcome) {
    tovik::write_error_report(outcome.error());
    return 1;
  }
  return 0;
}
