// The command table.
#include "src/command_table.h"

#include <array>

#include "src/commands.h"

namespace tovik {

// Scans a small fixed table for the entry that matches both word and argument count. The table is
// static, so the returned pointer stays valid for the whole run.
const Command* find_command(std::string_view word, std::size_t argument_count) {
  static constexpr std::array<Command, 4> commands = {{
      {"start", 4, run_start},
      {"end", 4, run_end},
      {"search", 4, run_search},
      {"rand", 3, run_rand},
  }};
  for (const Command& command : commands) {
    if (command.word == word && command.argument_count == argument_count) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace tovik
