// The error report on standard error, the exit status it goes with, and the end of a run that
// memory runs out in.
#include "tool/error_report.h"

#include <cstdlib>
#include <new>
#include <string>

#include "platform/os_error_text.h"

namespace tovik {
namespace {

// The report line: "Error: ", the error's rendering with the system's message text, a line feed.
std::string error_report(const IoError& error) {
  return "Error: " + render_with_system_text(error) + "\n";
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
    if (held_lines != nullptr) {
      (void)held_lines->flush();
    }
    (void)report_console->write(StandardStream::Error, out_of_memory_report);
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
