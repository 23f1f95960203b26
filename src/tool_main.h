// The tool's main: from the command line to the command's outcome.
#pragma once

#include "error/io_error.h"
#include "platform/command_line.h"
#include "src/line_output.h"

namespace tovik {

/// Opens the file the command line names, builds the reader on it and runs the command the
/// command word selects, printing to `out`; prints "not all arguments entered" or "unknown
/// command" where they apply. Fails with the first error of the open, the reader or the command.
IoResult<void> main(const CommandLine& command_line, LineOutput& out);

}  // namespace tovik
