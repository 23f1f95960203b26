// Tests of the Unicode 12.1 character properties and of trimming trailing White_Space.
#include "text/unicode_properties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace tovik {
namespace {

// Checks three yes-or-no character properties (non-printable, Grapheme_Extend and White_Space) and
// the trimming that rests on White_Space. The property tests go from a table of chosen characters,
// to a sweep of ASCII by rule, to values past the last code point. The trimming tests then compare
// text before and after, and check that the result still points into its input. The tests share no
// changing state, so they can run in any order. A code point is rendered as U+ and hex digits to
// label failures inside the loops, where the source line alone would not tell which character
// failed.
std::string code_point_name(char32_t c) {
  char name[16];
  // At least four digits, zero-padded, and more when needed: 0x41 gives U+0041 and 0x10FFFF gives
  // U+10FFFF. The longest result, U+FFFFFFFF, takes 11 bytes with its terminator, so 16 are
  // enough.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Expected values are what the Unicode 12.1 character database says of each character.
struct CharacterCase {
  char32_t c;
  // Goes into the failure trace and is never compared, so a wrong description cannot fail a test.
  std::string_view what;
  // The three flags are independent: ZERO WIDTH NON-JOINER sets this one and the next, NEXT LINE
  // this one and the last, and SPACE the last alone.
  bool non_printable;
  bool grapheme_extend;
  bool white_space;
};

// Rows are filled by position, so two swapped booleans still compile: keep the order
// non-printable, Grapheme_Extend, White_Space. Many rows sit at the edge of a range, where an
// off-by-one in a lookup would show: U+E01EF still extends a grapheme, while U+E01F0 is
// unassigned.
constexpr CharacterCase kCharacterCases[] = {
    // Cc, including the table's very first code point.
    {0x0000, "NUL, Cc", true, false, false},
    {0x001C, "FILE SEPARATOR, Cc", true, false, false},
    {0x007F, "DELETE, Cc", true, false, false},
    {0x0085, "NEXT LINE, Cc and White_Space", true, false, true},
    {0x009F, "last C1 control, Cc", true, false, false},
    // Cf
    {0x00AD, "SOFT HYPHEN, Cf", true, false, false},
    {0x0600, "ARABIC NUMBER SIGN, Cf", true, false, false},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR, Cf, no longer White_Space", true, false, false},
    {0x200B, "ZERO WIDTH SPACE, Cf, not White_Space", true, false, false},
    {0x200C, "ZERO WIDTH NON-JOINER, Cf and Other_Grapheme_Extend", true, true, false},
    {0x200D, "ZERO WIDTH JOINER, Cf but not Grapheme_Extend", true, false, false},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE, Cf", true, false, false},
    {0x110BD, "KAITHI NUMBER SIGN, Cf", true, false, false},
    {0xE0001, "LANGUAGE TAG, Cf", true, false, false},
    {0xE0020, "TAG SPACE, Cf and Other_Grapheme_Extend", true, true, false},
    {0xE007F, "CANCEL TAG, Cf and Other_Grapheme_Extend", true, true, false},
    // Cs
    {0xD800, "first high surrogate, Cs", true, false, false},
    {0xDBFF, "last high surrogate, Cs", true, false, false},
    {0xDC00, "first low surrogate, Cs", true, false, false},
    {0xDFFF, "last low surrogate, Cs", true, false, false},
    // Co
    {0xE000, "first private use, Co", true, false, false},
    {0xF8FF, "last BMP private use, Co", true, false, false},
    {0xF0000, "plane 15 private use, Co", true, false, false},
    {0x100000, "plane 16 private use, Co", true, false, false},
    {0x10FFFD, "last private use, Co", true, false, false},
    // Cn: unassigned, noncharacters, and the table's very last code point.
    {0x0378, "unassigned in Greek, Cn", true, false, false},
    {0xFFFE, "noncharacter, Cn", true, false, false},
    {0xFFFF, "noncharacter, Cn", true, false, false},
    {0x1FA74, "unassigned until Unicode 13, Cn", true, false, false},
    {0x2FFFF, "end of plane 2, Cn", true, false, false},
    {0xE0000, "unassigned before LANGUAGE TAG, Cn", true, false, false},
    {0xE01F0, "unassigned after the last variation selector, Cn", true, false, false},
    {0x10FFFF, "last code point, Cn", true, false, false},
    // Zl, Zp
    {0x2028, "LINE SEPARATOR, Zl", true, false, true},
    {0x2029, "PARAGRAPH SEPARATOR, Zp", true, false, true},
    // Zs: every one but the space is non-printable; all are White_Space.
    {0x0020, "SPACE, Zs but printable", false, false, true},
    {0x00A0, "NO-BREAK SPACE, Zs", true, false, true},
    {0x1680, "OGHAM SPACE MARK, Zs", true, false, true},
    {0x2000, "EN QUAD, Zs", true, false, true},
    {0x200A, "HAIR SPACE, Zs", true, false, true},
    {0x202F, "NARROW NO-BREAK SPACE, Zs", true, false, true},
    {0x205F, "MEDIUM MATHEMATICAL SPACE, Zs", true, false, true},
    {0x3000, "IDEOGRAPHIC SPACE, Zs", true, false, true},
    // Marks: Mn and Me extend graphemes, Mc only when listed in Other_Grapheme_Extend.
    {0x0301, "COMBINING ACUTE ACCENT, Mn", false, true, false},
    {0x0488, "COMBINING CYRILLIC HUNDRED THOUSANDS SIGN, Me", false, true, false},
    {0x0903, "DEVANAGARI SIGN VISARGA, Mc", false, false, false},
    {0x09BE, "BENGALI VOWEL SIGN AA, Mc and Other_Grapheme_Extend", false, true, false},
    {0x20DD, "COMBINING ENCLOSING CIRCLE, Me", false, true, false},
    {0xFE0F, "VARIATION SELECTOR-16, Mn", false, true, false},
    {0xFF9E, "HALFWIDTH KATAKANA VOICED SOUND MARK, Lm and Other_Grapheme_Extend", false, true,
     false},
    {0xE0100, "VARIATION SELECTOR-17, Mn", false, true, false},
    {0xE01EF, "VARIATION SELECTOR-256, Mn, last Grapheme_Extend", false, true, false},
    // Printable characters of several scripts and planes.
    {0x0041, "LATIN CAPITAL LETTER A", false, false, false},
    {0x00E9, "LATIN SMALL LETTER E WITH ACUTE", false, false, false},
    {0x0416, "CYRILLIC CAPITAL LETTER ZHE", false, false, false},
    {0x05D0, "HEBREW LETTER ALEF", false, false, false},
    {0x0627, "ARABIC LETTER ALEF", false, false, false},
    {0x3001, "IDEOGRAPHIC COMMA", false, false, false},
    {0x32FF, "SQUARE ERA NAME REIWA, new in Unicode 12.1", false, false, false},
    {0x4E2D, "CJK UNIFIED IDEOGRAPH-4E2D", false, false, false},
    {0xAC00, "HANGUL SYLLABLE GA", false, false, false},
    {0x1D11E, "MUSICAL SYMBOL G CLEF", false, false, false},
    {0x1F3FB, "EMOJI MODIFIER FITZPATRICK TYPE-1-2, Sk", false, false, false},
    {0x1F600, "GRINNING FACE", false, false, false},
    {0x1FA70, "BALLET SHOES, new in Unicode 12.0", false, false, false},
    {0x20000, "CJK UNIFIED IDEOGRAPH-20000", false, false, false},
};

TEST(UnicodeProperties, MatchTheUnicodeData) {
  for (const CharacterCase& expected : kCharacterCases) {
    // The trace lasts for one pass of the loop, so a failure names its own row.
    SCOPED_TRACE(code_point_name(expected.c) + " " + std::string(expected.what));
    // EXPECT rather than ASSERT lets one run report each wrong property of a row and still go on
    // to the rows after it.
    EXPECT_EQ(is_non_printable(expected.c), expected.non_printable);
    EXPECT_EQ(is_grapheme_extend(expected.c), expected.grapheme_extend);
    EXPECT_EQ(is_white_space(expected.c), expected.white_space);
  }
}

// ASCII has its own short path; in Unicode its controls are C0 and DEL, its White_Space is tab
// through carriage return and the space, and it has no Grapheme_Extend character.
TEST(UnicodeProperties, CoverAllOfAscii) {
  for (char32_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(code_point_name(c));
    // Both edges of the printable range are pinned: 0x1F is non-printable and 0x20 is not, 0x7E is
    // not and 0x7F is.
    EXPECT_EQ(is_non_printable(c), c < 0x20 || c == 0x7F);
    EXPECT_FALSE(is_grapheme_extend(c));
    // Control characters and White_Space overlap without matching: tab (0x09) is both, 0x1C is a
    // control alone, and the space is White_Space alone.
    EXPECT_EQ(is_white_space(c), c == 0x20 || (c >= 0x09 && c <= 0x0D));
  }
}

TEST(UnicodeProperties, ValuesBeyondTheCodeSpaceHaveNone) {
  // The first value past U+10FFFF and the largest that 32 bits hold. U+10FFFF itself is
  // non-printable, so a lookup that let its last range run on would wrongly answer true for
  // 0x110000.
  for (const char32_t c : {char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_FALSE(is_non_printable(c));
    EXPECT_FALSE(is_grapheme_extend(c));
    EXPECT_FALSE(is_white_space(c));
  }
}

struct TrimCase {
  std::string_view text;
  std::string_view trimmed;
};

TEST(TrimTrailingWhiteSpace, RemovesOnlyTrailingWhiteSpace) {
  const TrimCase cases[] = {
      {"text\r\n", "text"},
      {"a \u3000", "a"},
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" \u00A0\u2028\u2029\u0085\u1680\u3000", ""},
      {"a b  c ", "a b  c"},
      {"  leading", "  leading"},
      {"no space", "no space"},
      {"caf\u00E9 \u2003", "caf\u00E9"},
      {"\u4E2D\u6587\r\n", "\u4E2D\u6587"},
      {"x\u200B", "x\u200B"},              // ZERO WIDTH SPACE is not White_Space
      {"x\u180E", "x\u180E"},              // neither is MONGOLIAN VOWEL SEPARATOR
      {"x\u00A0\u0301", "x\u00A0\u0301"},  // a mark after a space stops the trim
      {"\U0001F600 ", "\U0001F600"},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Compares length and bytes, not where the views point; the next test covers that.
    EXPECT_EQ(trim_trailing_white_space(c.text), c.trimmed);
  }
}

TEST(TrimTrailingWhiteSpace, ReturnsAPrefixOfItsInput) {
  // A named string, because the returned view points into it and would dangle if the text were a
  // temporary.
  const std::string text = "The system cannot find the file specified.\r\n";
  const std::string_view trimmed = trim_trailing_white_space(text);
  // Compares the two addresses, not the characters. The same start together with the shorter text
  // expected below shows that the result is a prefix of the input's own bytes rather than a copy.
  EXPECT_EQ(trimmed.data(), text.data());
  EXPECT_EQ(trimmed, "The system cannot find the file specified.");
}

}  // namespace
}  // namespace tovik
