// The error report on standard error, the exit status it goes with, and the end of a run that
// memory runs out in.
#include "tool/error_report.h"

#include <cstdlib>
#include <new>

#include "platform/os_error_text.h"
#include "text/text_sink.h"

namespace tovik {
namespace {

// The report line: "Error: ", the error's rendering with the system's message text, a line feed.
// It is made in storage of its own, valid until the next report, so that reporting allocates
// nothing: a report made when memory has run out, or that would have run it out, is the same.
// The room is far more than any report takes: the system's own messages are short.
std::string_view error_report(const IoError& error) {
  static char room[8192];
  FixedSink report({room, sizeof room - 1});
  report.append("Error: ");
  render_with_system_text_to(report, error);
  const std::size_t length = report.text().size();
  room[length] = '\n';
  return {room, length + 1};
}

// What the end of a run that memory runs out in writes to; the process has one thread.
Console* report_console = nullptr;
LineOutput* held_lines = nullptr;
std::new_handler handler_before = nullptr;
bool ending = false;

[[noreturn]] void end_out_of_memory() {
  // A console that must convert the text, as a Windows console does, may itself need memory and
  // come back here: then the report is dropped, like any report that cannot be written, and the
  // status still says that the run failed.
  if (!ending && report_console != nullptr) {
    ending = true;
    // As at the end of any run, the held lines go out first, and a failure to write them is the
    // one to report: they would have been out before memory ran out. A broken pipe ends the
    // process quietly in the write itself.
    const IoResult<void> written = held_lines != nullptr ? held_lines->flush() : IoResult<void>();
    (void)report_console->write(StandardStream::Error,
                                written ? out_of_memory_report : error_report(written.error()));
  }
  std::_Exit(1);
}

}  // namespace

int report_outcome(const IoResult<void>& outcome, Console& console) {
  if (outcome) {
    return 0;
  }
  (void)console.write(StandardStream::Error, error_report(outcome.error()));
  return 1;
}

OutOfMemoryExit::OutOfMemoryExit(Console& console) {
  report_console = &console;
  handler_before = std::set_new_handler(end_out_of_memory);
}

OutOfMemoryExit::~OutOfMemoryExit() {
  std::set_new_handler(handler_before);
  report_console = nullptr;
}

HeldLinesBeforeOutOfMemory::HeldLinesBeforeOutOfMemory(LineOutput& out) : previous_(held_lines) {
  held_lines = &out;
}

HeldLinesBeforeOutOfMemory::~HeldLinesBeforeOutOfMemory() {
  held_lines = previous_;
}

}  // namespace tovik
