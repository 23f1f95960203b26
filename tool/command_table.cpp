// The command table.
#include "tool/command_table.h"

#include <array>

#include "tool/commands.h"

namespace tovik {

const Command* find_command(std::string_view word, std::size_t operand_count) {
  static constexpr std::array<Command, 4> commands = {{
      {"start", 1, run_start},
      {"end", 1, run_end},
      {"search", 1, run_search},
      {"rand", 0, run_rand},
  }};
  for (const Command& command : commands) {
    if (command.word == word && command.operand_count == operand_count) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace tovik
