// Prints the command table's words, one a line, for the tests that hold the shell completions to
// the table.
#include <cstdio>

#include "tool/command_table.h"

int main() {
  for (const tovik::Command& command : tovik::command_table()) {
    std::printf("%.*s\n", static_cast<int>(command.word.size()), command.word.data());
  }
  return 0;
}
