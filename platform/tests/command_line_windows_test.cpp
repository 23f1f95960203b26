// Tests of the Windows command line: split by the platform's rules, the path kept as UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/command_line_windows.h"

namespace tovik {
namespace {

const std::wstring lone_high_surrogate(1, wchar_t(0xD800));
const std::wstring lone_low_surrogate(1, wchar_t(0xDC00));

TEST(WindowsCommandLineTest, KeepsThePathAsUtf16AndTheWordsAsUtf8) {
  const auto line =
      split_command_line(L"tovik.exe \"C:\\notes\\caf\u00e9 list.txt\" search \u00fc\U0001F600");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->file_path, L"C:\\notes\\caf\u00e9 list.txt");
  EXPECT_EQ(line->words, (std::vector<std::string>{"search", "\xc3\xbc\xf0\x9f\x98\x80"}));
}

// A file name may hold a lone surrogate; it reaches the system exactly as given.
TEST(WindowsCommandLineTest, APathWithALoneSurrogateIsKeptUnchanged) {
  const auto line = split_command_line(L"tovik.exe a" + lone_high_surrogate + L"b.txt end x");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->file_path, L"a" + lone_high_surrogate + L"b.txt");
  EXPECT_EQ(line->words, (std::vector<std::string>{"end", "x"}));
}

TEST(WindowsCommandLineTest, SplitsByThePlatformsQuotingRules) {
  // Backslashes are literal unless a quote follows them; then each two give one, and an odd one
  // left over makes the quote literal. Past the C++ escaping, a\\\"b has three before the quote:
  // two become one backslash, the third escapes the quote, and the word is a\"b. In "a\\" the two
  // become one and the quote still closes the word.
  const std::pair<const wchar_t*, std::vector<std::string>> cases[] = {
      {L"tovik f search \"two words\"", {"search", "two words"}},
      {L"tovik f search   spaced\tout ", {"search", "spaced", "out"}},
      {L"tovik f search \"\"", {"search", ""}},
      {L"tovik f search a\\\\b", {"search", "a\\\\b"}},
      {L"tovik f search a\\\"b", {"search", "a\"b"}},
      {L"tovik f search a\\\\\\\"b", {"search", "a\\\"b"}},
      {L"tovik f search \"a\\\\\"", {"search", "a\\"}},
      {L"tovik f search a\"b c\"d", {"search", "ab cd"}},
  };
  for (const auto& [command_line, words] : cases) {
    const auto line = split_command_line(command_line);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->file_path, L"f");
    EXPECT_EQ(line->words, words) << line->words.back();
  }
}

TEST(WindowsCommandLineTest, KeepsEveryArgumentAfterThePath) {
  // A missing path is nullopt, while a quoted empty argument is a path that is present and empty.
  EXPECT_EQ(split_command_line(L"tovik")->file_path, std::nullopt);
  EXPECT_EQ(split_command_line(L"tovik \"\"")->file_path, L"");
  EXPECT_EQ(split_command_line(L"\"C:\\Program Files\\tovik.exe\" f")->file_path, L"f");
  EXPECT_TRUE(split_command_line(L"\"C:\\Program Files\\tovik.exe\" f")->words.empty());
  EXPECT_EQ(split_command_line(L"tovik f end x y")->words,
            (std::vector<std::string>{"end", "x", "y"}));
}

TEST(WindowsCommandLineTest, AnArgumentAfterThePathWithALoneSurrogateIsRefusedByIndex) {
  // The last case puts the low half before the high one: the two are adjacent but in the wrong
  // order, so they form no pair.
  const std::pair<std::wstring, const char*> cases[] = {
      {L"tovik f " + lone_high_surrogate, "Argument 2 is not valid Unicode"},
      {L"tovik f search ab" + lone_low_surrogate, "Argument 3 is not valid Unicode"},
      {L"tovik f end x " + lone_low_surrogate + lone_high_surrogate,
       "Argument 4 is not valid Unicode"},
  };
  for (const auto& [command_line, message] : cases) {
    const auto line = split_command_line(command_line);
    ASSERT_FALSE(line.has_value()) << message;
    EXPECT_EQ(line.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(line.error().message(), message);
  }
}

TEST(WindowsCommandLineTest, TheProcessCommandLineIsReadFromTheSystemNotFromArgv) {
  const auto expected = split_command_line(::GetCommandLineW());
  // With a count of 0 and a null argv, the matching result can only come from the system's command
  // line.
  const auto line = read_command_line(0, nullptr);
  ASSERT_TRUE(line.has_value());
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(line->file_path, expected->file_path);
  EXPECT_EQ(line->words, expected->words);
}

}  // namespace
}  // namespace tovik
