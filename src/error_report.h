// The error report: the one line on standard error that tells why a run failed.
#pragma once

#include <string>

#include "error/io_error.h"

namespace tovik {

/// Returns the report line for `error`: "Error: ", its rendering and a line feed.
std::string error_report(const IoError& error);

/// Writes the report line for `error` to standard error. A failure to write it has nowhere to be
/// told and is dropped; the run ends with status 1 all the same.
void write_error_report(const IoError& error);

}  // namespace tovik
