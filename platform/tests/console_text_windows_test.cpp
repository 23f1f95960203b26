// Tests of the console's UTF-16 text, given UTF-8 in pieces cut anywhere.
#include <gtest/gtest.h>

#include "platform/console_text_windows.h"

namespace tovik {
namespace {

// The tests feed UTF-8 to ConsoleText::take piece by piece and compare what each call returns. An
// unfinished character stays in the object between calls, so every test starts with a fresh one.
// The line mixes characters of one to four bytes.
const std::string line = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n";
const std::wstring line_text = L"caf\u00e9 \u20ac \U0001F600\n";

TEST(ConsoleTextTest, AnyCutOfALineGivesTheSameTextWithNothingLostOrDoubled) {
  // The cuts at 0 and at the full size also pass an empty piece.
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    ConsoleText console;
    std::wstring text = console.take(std::string_view(line).substr(0, cut));
    text += console.take(std::string_view(line).substr(cut));
    EXPECT_EQ(text, line_text) << cut;
  }
}

TEST(ConsoleTextTest, ByteByByteTheTextComesOutAsEachCharacterCompletes) {
  ConsoleText console;
  EXPECT_EQ(console.take("\xf0"), L"");
  EXPECT_EQ(console.take("\x9f"), L"");
  EXPECT_EQ(console.take("\x98"), L"");
  EXPECT_EQ(console.take("\x80"), L"\U0001F600");
  EXPECT_EQ(console.take("a"), L"a");
}

TEST(ConsoleTextTest, AHeldBackStartThatTheNextPieceDoesNotContinueIsReplaced) {
  ConsoleText console;
  // Two of the three bytes of a character are held; the line break cannot complete them, so both
  // together become one U+FFFD.
  EXPECT_EQ(console.take("x\xe2\x82"), L"x");
  EXPECT_EQ(console.take("\n"), L"\uFFFD\n");
  EXPECT_EQ(console.take("y"), L"y");
}

}  // namespace
}  // namespace tovik
