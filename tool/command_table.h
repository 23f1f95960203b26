// The command table: which command a command word and its number of operands select.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "error/io_error.h"
#include "reader/tovik_reader.h"
#include "tool/line_output.h"

namespace tovik {

struct Command {
  std::string_view word;
  /// How many operands follow the word.
  std::size_t operand_count;
  IoResult<void> (*run)(TovikReader& reader, std::string_view operand, LineOutput& out);
};

/// Returns every command the tool knows, each word once.
std::span<const Command> command_table();

/// Returns the command for the exact, case-sensitive `word` followed by exactly `operand_count`
/// operands, or null when there is none.
const Command* find_command(std::string_view word, std::size_t operand_count);

}  // namespace tovik
