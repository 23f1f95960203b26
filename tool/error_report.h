// The error report: the one line on standard error that tells why a run failed, and the end of a
// run that memory runs out in.
#pragma once

#include <string_view>

#include "error/io_error.h"
#include "tool/console.h"
#include "tool/line_output.h"

namespace tovik {

/// The report of memory running out, as it is written: when memory is gone, nothing else can be
/// built.
inline constexpr std::string_view out_of_memory_report =
    "Error: Custom { kind: Other, error: \"Out of memory\" }\n";

/// Returns the exit status of a run that ended with `outcome`: 0 when it succeeded, else 1 after
/// writing the report to the console's standard error; making the report allocates nothing. A
/// failure to write the report has nowhere to be told and is dropped; the status is 1 all the
/// same.
int report_outcome(const IoResult<void>& outcome, Console& console);

/// While it lives, memory running out anywhere in the process ends the process, with status 1,
/// instead of returning to the allocation that failed: the lines of the output that a
/// HeldLinesBeforeOutOfMemory names are written, then out_of_memory_report to the console's
/// standard error, or the report of the failed write when writing the lines failed, as at the
/// end of a run; a failure to write the report is dropped. Nothing is thrown: an exception needs
/// memory of its own, which a process short of memory from its start never had.
class OutOfMemoryExit {
 public:
  explicit OutOfMemoryExit(Console& console);
  ~OutOfMemoryExit();
  OutOfMemoryExit(const OutOfMemoryExit&) = delete;
  OutOfMemoryExit& operator=(const OutOfMemoryExit&) = delete;
};

/// While it lives, the lines `out` holds go out before the report of memory running out, as they
/// would have gone out before any later report.
class HeldLinesBeforeOutOfMemory {
 public:
  explicit HeldLinesBeforeOutOfMemory(LineOutput& out);
  ~HeldLinesBeforeOutOfMemory();
  HeldLinesBeforeOutOfMemory(const HeldLinesBeforeOutOfMemory&) = delete;
  HeldLinesBeforeOutOfMemory& operator=(const HeldLinesBeforeOutOfMemory&) = delete;

 private:
  LineOutput* previous_;
};

}  // namespace tovik
