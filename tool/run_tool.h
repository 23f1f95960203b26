// One run of the tool: from the parsed command line to the command's outcome.
#pragma once

#include <functional>
#include <memory>

#include "error/io_error.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "reader/uniform_random.h"
#include "tool/console.h"

namespace tovik {

/// Opens a file for reading: the platform's open_for_reading in a run, in-memory files in tests.
using FileOpener =
    std::function<IoResult<std::unique_ptr<RandomAccessFile>>(const NativePath& path)>;

/// Opens the file the command line names with `open_file`, builds the reader on it (its random
/// steps drawn from `random`) and runs the command the command word selects, printing to
/// `console`; prints "not all arguments entered" or "unknown command" where they apply, and the
/// usage or the version for a lone `--help`, `-h` or `--version`, opening no file. Standard
/// output is all written when it returns. Fails with the first error of the open, the reader, the
/// command or the output.
IoResult<void> run_tool(const CommandLine& command_line, Console& console,
                        const FileOpener& open_file, RandomBits& random);

}  // namespace tovik
