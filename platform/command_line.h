// The tool's command line, split into arguments by the platform's rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "error/io_error.h"
#include "platform/native_path.h"

namespace tovik {

struct CommandLine {
  /// Argument 1, exactly as the system gave it; nothing when the tool was given no argument.
  std::optional<NativePath> file_path;
  /// Arguments 2 onwards (the command word, then its operands) as UTF-8 text.
  std::vector<std::string> words;
};

/// Returns the command line of this process, from `argc` and `argv` where the platform passes it
/// that way. Fails with kind InvalidInput when an argument from index 2 on is not valid Unicode.
IoResult<CommandLine> read_command_line(int argc, char** argv);

/// Returns the error for argument `index` that is not valid Unicode.
IoError argument_not_unicode(std::size_t index);

}  // namespace tovik
