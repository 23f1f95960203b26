// Tests of quoting a message text for the error report.
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tovik {
namespace {

using namespace std::string_view_literals;

struct QuoteCase {
  std::string_view text;
  std::string_view quoted;
};

TEST(Quote, EscapesBackslashQuotesAndControlCharacters) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"Empty file", R"("Empty file")"},
      {R"(C:\dir\file)", R"("C:\\dir\\file")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"it's", R"("it\'s")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {"line\r\n", R"("line\r\n")"},
      {"\\\"'\t", R"("\\\"\'\t")"},
      {"\0"sv, R"("\u{0}")"},
      {"nul\0inside"sv, R"("nul\u{0}inside")"},
      {"\x01\x1B\x1F\x7F", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
      {"\v\f", R"("\u{b}\u{c}")"},
      {" spaced  out ", R"(" spaced  out ")"},
      {"~!@#$%^&*()_+`-=[]{}|;:,./<>?", R"("~!@#$%^&*()_+`-=[]{}|;:,./<>?")"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(quote(c.text), c.quoted);
  }
}

TEST(Quote, EscapesNonPrintableAndGraphemeExtendCharacters) {
  const QuoteCase cases[] = {
      {"a\u00A0b", R"("a\u{a0}b")"},                       // NO-BREAK SPACE, Zs
      {"\u0085", R"("\u{85}")"},                           // NEXT LINE, Cc
      {"\u00AD", R"("\u{ad}")"},                           // SOFT HYPHEN, Cf
      {"x\u2028y\u2029z", R"("x\u{2028}y\u{2029}z")"},     // Zl, Zp
      {"\uFEFFBOM", R"("\u{feff}BOM")"},                   // Cf, lowercase hex
      {"a\u200Db", R"("a\u{200d}b")"},                     // ZERO WIDTH JOINER, Cf
      {"\u3000", R"("\u{3000}")"},                         // IDEOGRAPHIC SPACE, Zs
      {"\u0378", R"("\u{378}")"},                          // unassigned
      {"\uE000", R"("\u{e000}")"},                         // private use
      {"\U000E0001", R"("\u{e0001}")"},                    // LANGUAGE TAG, Cf
      {"\U000F0000", R"("\u{f0000}")"},                    // private use, plane 15
      {"\U0002FFFF", R"("\u{2ffff}")"},                    // unassigned, plane 2
      {"\U0010FFFF", R"("\u{10ffff}")"},                   // last code point, Cn
      {"e\u0301", R"("e\u{301}")"},                        // a combining mark after a letter
      {"\u0301start", R"("\u{301}start")"},                // and one at the start
      {"\u0915\u094D\u0937", "\"\u0915\\u{94d}\u0937\""},  // DEVANAGARI SIGN VIRAMA, Mn
      {"\u0928\u0947", "\"\u0928\\u{947}\""},              // DEVANAGARI VOWEL SIGN E, Mn
      {"\u2764\uFE0F", "\"\u2764\\u{fe0f}\""},             // VARIATION SELECTOR-16, Mn
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(quote(c.text), c.quoted);
  }
}

TEST(Quote, LeavesPrintableTextOfAnyScriptUnchanged) {
  const std::string_view texts[] = {
      "Gr\u00FC\u00DFe",                       // Latin with diacritics
      "\u0416\u0451\u043B\u0442\u044B\u0439",  // Cyrillic
      "\u05E9\u05DC\u05D5\u05DD",              // Hebrew
      "\u0645\u0631\u062D\u0628\u0627",        // Arabic
      "\u4E2D\u6587 \u65E5\u672C\u8A9E",       // CJK with a space
      "\uD55C\uAD6D\uC5B4",                    // Hangul
      "\u0928\u093F",                          // Devanagari, with a Mc vowel sign
      "\u32FF",                                // SQUARE ERA NAME REIWA, new in Unicode 12.1
      "\U0001F600\U0001D11E\U00020000",        // emoji, music, CJK extension B
  };
  for (const std::string_view text : texts) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(quote(text), "\"" + std::string(text) + "\"");
  }
}

TEST(Quote, LeavesTheInvalidUtf8MessageUnchanged) {
  const std::string_view message =
      "The line starting at byte: 3 and ending at byte: 8 is not valid UTF-8. Conversion "
      "error: invalid utf-8 sequence of 1 bytes from index 2";
  EXPECT_EQ(quote(message), "\"" + std::string(message) + "\"");
}

TEST(Quote, EscapesAmongUnchangedRuns) {
  EXPECT_EQ(quote("Fehler: \u201Edatei\u201C\t\"x\\y\"\u00A0\u4E2D\u0301\n"),
            R"("Fehler: „datei“\t\"x\\y\"\u{a0}中\u{301}\n")");
}

}  // namespace
}  // namespace tovik
