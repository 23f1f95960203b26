// Tests of the separator's rule: where a line ends before its separator, and the copy of a run
// without its separators' carriage returns against a plain loop, at every length and alignment of
// its blocks.
#include "bytes/separator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/support/generated_text.h"

namespace tovik {
namespace {

using testing::drawn_bytes;

// A carriage return just before the line feed is the separator's; any other byte there is the
// line's, a line feed too.
TEST(SeparatorTest, ALineEndsBeforeTheCarriageReturnJustBeforeItsLineFeed) {
  const std::string_view text = "ab\r\n\r\r\n\n\n";
  EXPECT_EQ(end_before_separator(std::uint64_t{3}, text[2]), 2U);
  EXPECT_EQ(end_before_separator(std::uint64_t{6}, text[5]), 5U);
  EXPECT_EQ(end_before_separator(text.data() + 7, text[6]), text.data() + 7);
  EXPECT_EQ(without_separator_return("ab\r"), "ab");
  EXPECT_EQ(without_separator_return("\r\r"), "\r");
  EXPECT_EQ(without_separator_return("a\rb"), "a\rb");
  EXPECT_EQ(without_separator_return(""), "");
}

// Carriage returns and line feeds at every place of a block and across blocks' edges, lone
// carriage returns among them, and a carriage return last: the copy is the plain loop's, and it
// writes nothing outside the room the bytes' length gives.
TEST(CopyWithoutSeparatorCarriageReturnsTest, CopiesAsAPlainLoopAndStaysInItsRoom) {
  std::mt19937 random(22);
  const std::string copy_alphabets[] = {"a",        "\r", "\r\n", "a\r\n", "aaaaaaaaaaaa\r\n",
                                        "a\n\r\r\n"};
  for (const std::string& alphabet : copy_alphabets) {
    for (std::size_t size = 0; size <= 400; ++size) {
      const std::string text = drawn_bytes(random, size + 64, alphabet);
      const std::size_t from = random() % 64;
      const char* begin = text.data() + from;
      const char* end = begin + size;
      std::string want;
      for (const char* at = begin; at != end; ++at) {
        if (!(*at == '\r' && at + 1 != end && at[1] == '\n')) {
          want += *at;
        }
      }
      // The room, with guards on both sides that must stay as they were.
      constexpr std::size_t guard = 64;
      std::string room(guard + size + guard, '#');
      char* const out = room.data() + guard;
      const char* const written = copy_without_separator_carriage_returns({begin, size}, out);
      ASSERT_EQ(std::string(static_cast<const char*>(out), written), want)
          << ::testing::PrintToString(std::string(begin, end));
      ASSERT_EQ(room.substr(0, guard), std::string(guard, '#'));
      ASSERT_EQ(room.substr(guard + size), std::string(guard, '#'));
    }
  }
}

}  // namespace
}  // namespace tovik
