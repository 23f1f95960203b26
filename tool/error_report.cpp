// The error report on standard error, and the exit status it goes with.
#include "tool/error_report.h"

#include <string>

#include "platform/os_error_text.h"

namespace tovik {
namespace {

// The report line: "Error: ", the error's rendering with the system's message text, a line feed.
std::string error_report(const IoError& error) {
  return "Error: " + render_with_system_text(error) + "\n";
}

}  // namespace

int report_outcome(const IoResult<void>& outcome, Console& console) {
  if (outcome) {
    return 0;
  }
  (void)console.write(StandardStream::Error, error_report(outcome.error()));
  return 1;
}

int report_out_of_memory(Console& console) noexcept {
  // A console that must convert the text, as a Windows console does, may itself need memory.
  // Then the report is dropped, like any report that cannot be written: the status still says
  // that the run failed.
  try {
    (void)console.write(StandardStream::Error, out_of_memory_report);
  } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): nowhere is left to tell it
  }
  return 1;
}

}  // namespace tovik
