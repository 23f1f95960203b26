// The lone options: a command line of just `--help`, `-h` or `--version`.
#pragma once

#include <optional>
#include <string_view>

#include "platform/command_line.h"

namespace tovik {

/// Returns the lines that a command line of exactly `--help` or `-h` (the usage) or `--version`
/// (the tool's name and version) prints, each line ending in a line feed; nothing for any other
/// command line, which names a file.
std::optional<std::string_view> lone_option_text(const CommandLine& command_line);

}  // namespace tovik
