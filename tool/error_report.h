// The error report: the one line on standard error that tells why a run failed.
#pragma once

#include <new>
#include <string_view>
#include <utility>

#include "error/io_error.h"
#include "tool/console.h"

namespace tovik {

/// The report of memory running out, as it is written: when memory is gone, nothing else can be
/// built.
inline constexpr std::string_view out_of_memory_report =
    "Error: Custom { kind: Other, error: \"Out of memory\" }\n";

/// Returns the exit status of a run that ended with `outcome`: 0 when it succeeded, else 1 after
/// writing the report to the console's standard error. A failure to write the report has
/// nowhere to be told and is dropped; the status is 1 all the same.
int report_outcome(const IoResult<void>& outcome, Console& console);

/// Writes out_of_memory_report to the console's standard error, dropping any failure, and
/// returns the exit status 1.
int report_out_of_memory(Console& console) noexcept;

/// Calls `run`, reports its outcome and returns the exit status, as report_outcome. Memory
/// running out, in the run or while its report is built, ends in out_of_memory_report instead.
template <typename Run>
int run_and_report(Run&& run, Console& console) noexcept {
  try {
    return report_outcome(std::forward<Run>(run)(), console);
  } catch (const std::bad_alloc&) {
    return report_out_of_memory(console);
  }
}

}  // namespace tovik
