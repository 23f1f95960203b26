// The command table: which command a command word and a number of arguments select.
#pragma once

#include <cstddef>
#include <string_view>

#include "error/io_error.h"
#include "reader/tovik_reader.h"
#include "src/line_output.h"

namespace tovik {

struct Command {
  std::string_view word;
  /// The number of arguments in all, the tool's own path and the file's path included.
  std::size_t argument_count;
  IoResult<void> (*run)(TovikReader& reader, std::string_view operand, LineOutput& out);
};

/// Returns the command for the exact, case-sensitive `word` with exactly `argument_count`
/// arguments, or null when there is none.
const Command* find_command(std::string_view word, std::size_t argument_count);

}  // namespace tovik
