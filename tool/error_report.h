// The error report: the one line on standard error that tells why a run failed.
#pragma once

#include "error/io_error.h"
#include "tool/console.h"

namespace tovik {

/// Returns the exit status of a run that ended with `outcome`: 0 when it succeeded, else 1 after
/// writing the report to the console's standard error. A failure to write the report has
/// nowhere to be told and is dropped; the status is 1 all the same.
int report_outcome(const IoResult<void>& outcome, Console& console);

}  // namespace tovik
