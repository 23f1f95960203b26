// The command table.
#include "tool/command_table.h"

#include "tool/commands.h"

namespace tovik {

namespace {

// Holds the tool's commands in one constant array, which command_table exposes whole and
// find_command scans by word and operand count.
constexpr Command commands[] = {
    {"start", 1, run_start},
    {"end", 1, run_end},
    {"search", 1, run_search},
    {"rand", 0, run_rand},
};

}  // namespace

std::span<const Command> command_table() {
  return commands;
}

const Command* find_command(std::string_view word, std::size_t operand_count) {
  for (const Command& command : commands) {
    // Both must match: "start" with no operand finds nothing.
    if (command.word == word && command.operand_count == operand_count) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace tovik
