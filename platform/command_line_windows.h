// The command line on Windows, split from the one string the system keeps for the process.
#pragma once

#include <string>

#include "platform/command_line.h"

namespace tovik {

/// Returns the arguments of `command_line`, split by the platform's rules (CommandLineToArgvW):
/// the file's path as UTF-16, unchanged, the later arguments as UTF-8. Fails with kind
/// InvalidInput when an argument from index 2 on holds a surrogate without its partner, and with
/// the system's error when the line cannot be split.
IoResult<CommandLine> split_command_line(const std::wstring& command_line);

}  // namespace tovik
