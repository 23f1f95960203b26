// Tests of the command table: exact words, exact numbers of operands.
#include "tool/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "tool/commands.h"

namespace tovik {
namespace {

TEST(CommandTableTest, MatchesTheExactWordWithTheExactNumberOfOperands) {
  EXPECT_EQ(find_command("start", 1)->run, run_start);
  EXPECT_EQ(find_command("end", 1)->run, run_end);
  EXPECT_EQ(find_command("search", 1)->run, run_search);
  EXPECT_EQ(find_command("rand", 0)->run, run_rand);

  const std::pair<const char*, std::size_t> unknown[] = {
      {"RAND", 0},  {"rand", 1}, {"end", 0},   {"start", 0}, {"search", 2},
      {"Start", 1}, {"", 0},     {"rand ", 0}, {"ran", 0},   {"end", 2},
  };
  for (const auto& [word, count] : unknown) {
    EXPECT_EQ(find_command(word, count), nullptr) << word << " with " << count;
  }
}

// The completions' tests hold the shells to the table's words, so each word must name one command
// and be found with its own number of operands.
TEST(CommandTableTest, ListsEachWordOnceAndFindsItWithItsOperands) {
  std::set<std::string_view> words;
  for (const Command& command : command_table()) {
    EXPECT_TRUE(words.insert(command.word).second) << command.word << " is listed twice";
    EXPECT_EQ(find_command(command.word, command.operand_count), &command) << command.word;
  }
  EXPECT_EQ(words, (std::set<std::string_view>{"end", "rand", "search", "start"}));
}

}  // namespace
}  // namespace tovik
