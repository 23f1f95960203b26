// Tests of the UTF-16 and UTF-8 conversions.
#include <gtest/gtest.h>

#include "platform/utf16_windows.h"

namespace tovik {
namespace {

// One character of each UTF-8 length, the largest code point included.
const std::wstring wide_sample = L"a\u00e9\u20ac\U0001F600\U0010FFFF";
// The same five characters in bytes, of lengths 1, 2, 3, 4 and 4: fourteen in all.
const std::string narrow_sample = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf";

TEST(Utf16Test, ConvertsEveryLengthOfSequenceBothWays) {
  EXPECT_EQ(utf16_to_utf8(wide_sample), narrow_sample);
  EXPECT_EQ(utf8_to_utf16(narrow_sample), wide_sample);
  EXPECT_EQ(utf16_to_utf8(L""), "");
  EXPECT_EQ(utf8_to_utf16(""), L"");
  // The explicit length of 3 keeps the zero character inside the text; without it the string would
  // end after "a".
  EXPECT_EQ(utf16_to_utf8(std::wstring(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(Utf16Test, ASurrogateWithoutItsPartnerIsNoText) {
  // In turn: a high surrogate alone, a low one alone, a high one at the end of a text, a pair in
  // the wrong order, and a high one before an ordinary letter.
  const std::wstring cases[] = {
      std::wstring(1, wchar_t(0xD800)),
      std::wstring(1, wchar_t(0xDFFF)),
      L"ab" + std::wstring(1, wchar_t(0xDBFF)),
      std::wstring(1, wchar_t(0xDC00)) + std::wstring(1, wchar_t(0xD800)),
      std::wstring(1, wchar_t(0xD83D)) + L"x",
  };
  for (const std::wstring& text : cases) {
    EXPECT_EQ(utf16_to_utf8(text), std::nullopt) << text.size();
  }
}

TEST(Utf16Test, IllFormedUtf8BecomesReplacementCharacters) {
  // Octal escapes stand where a hex digit follows, since "\xffb" would read the "b" as part of the
  // escape. ED A0 80 would spell a surrogate, so each of its bytes is replaced, while the cut-off
  // E2 82 becomes one character.
  const std::pair<std::string, std::wstring> cases[] = {
      {"a\377b", L"a\uFFFDb"},
      {"\xc3", L"\uFFFD"},
      {"x\xe2\x82", L"x\uFFFD"},
      {"\xed\xa0\x80z", L"\uFFFD\uFFFD\uFFFDz"},
      {"\342\202a\xe2\x82\xac", L"\uFFFDa\u20ac"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(utf8_to_utf16(bytes), text) << bytes;
  }
}

TEST(Utf16Test, CompleteLengthSetsAsideOnlyASequenceThatCouldStillBeCompleted) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\xc3", 2},
      {"ab\xe2\x82", 2},
      {"ab\xf0\x9f\x98", 2},
      {"\xf0\x9f\x98\x80", 4},
      {"a\xc3\xa9", 3},
      {"a\x80", 2},
      {"a\xff", 2},
      {"a\xe0\x80", 3},
      {"a\x80\x80\x80", 4},
  };
  for (const auto& [bytes, length] : cases) {
    EXPECT_EQ(complete_utf8_length(bytes), length) << bytes;
  }
}

}  // namespace
}  // namespace tovik
