// Tests of the command table: exact words, exact argument counts.
#include "src/command_table.h"

#include <gtest/gtest.h>

#include "src/commands.h"

namespace tovik {
namespace {

// Checks the lookup from both sides: each known pair must give its own run function, and near
// misses must give null.
TEST(CommandTableTest, MatchesTheExactWordWithTheExactNumberOfArguments) {
  EXPECT_EQ(find_command("start", 4)->run, run_start);
  EXPECT_EQ(find_command("end", 4)->run, run_end);
  EXPECT_EQ(find_command("search", 4)->run, run_search);
  EXPECT_EQ(find_command("rand", 3)->run, run_rand);

  // Each pair breaks one condition: {"rand", 4} has a known word with the wrong count, {"rand ",
  // 3} the right count with a trailing space.
  const std::pair<const char*, std::size_t> unknown[] = {
      {"RAND", 3},  {"rand", 4}, {"end", 3},   {"start", 3}, {"search", 5},
      {"Start", 4}, {"", 3},     {"rand ", 3}, {"ran", 3},   {"end", 5},
  };
  for (const auto& [word, count] : unknown) {
    EXPECT_EQ(find_command(word, count), nullptr) << word << " with " << count;
  }
}

}  // namespace
}  // namespace tovik
