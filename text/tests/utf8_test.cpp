// Tests of the UTF-8 check against the Unicode Standard's well-formedness table. Each expected
// index and length is worked out from the table: the maximal subpart at an ill-formed place is
// the longest run of bytes that begins a well-formed sequence, and at least one byte.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bytes/instruction_set.h"
#include "tests/support/instruction_set_test.h"
#include "text/utf8_verdict.h"

namespace tovik {
namespace {

// Expects each of the fast verdicts this processor runs to give `well_formed` for `text`.
void expect_verdicts(std::string_view text, bool well_formed) {
  for (const Utf8Verdict& verdict : utf8_verdicts()) {
    if (processor_runs(verdict.set)) {
      EXPECT_EQ(verdict.judge(text), well_formed) << instruction_set_name(verdict.set) << ": "
                                                  << ::testing::PrintToString(std::string(text));
    }
  }
}

TEST(Utf8Test, WellFormedTextPasses) {
  const char* cases[] = {
      "",
      "plain ascii, long enough to take the eight-byte path",
      "\x7f\x01",
      "\xc2\x80\xdf\xbf",  // U+0080, U+07FF
      "\xe0\xa0\x80",      // U+0800
      "\xe2\x82\xac",      // U+20AC
      "\xed\x9f\xbf",      // U+D7FF, the last before the surrogates
      "\xee\x80\x80",      // U+E000, the first after them
      "\xef\xbf\xbf",      // U+FFFF
      "\xf0\x90\x80\x80",  // U+10000
      "\xf0\x9f\x98\x80",  // U+1F600
      "\xf4\x8f\xbf\xbf",  // U+10FFFF
      "a\xc3\xa9z\xf3\xa0\x80\x81",
  };
  for (const char* text : cases) {
    EXPECT_TRUE(check_utf8(text).has_value()) << ::testing::PrintToString(std::string(text));
    expect_verdicts(text, true);
  }
  EXPECT_TRUE(check_utf8(std::string_view("a\0b", 3)).has_value());
}

TEST(Utf8Test, IllFormedSequencesReportIndexAndMaximalSubpart) {
  struct Case {
    std::string bytes;
    std::size_t valid_up_to;
    std::size_t error_len;  // 0: incomplete at the end
  } cases[] = {
      {"\xc3\x28", 0, 1},      // a lead without its continuation
      {"\xe2\x82\x28", 0, 2},  // E2 82 begins a sequence; 28 ends it early
      {"\xf0\x90\x80\x28", 0, 3},
      {"\xf1\x80\x80\xc0", 0, 3},
      {"\xe0\x80", 0, 1},  // after E0 only A0..BF: overlong
      {"\xe0\x80\x80", 0, 1},
      {"\xe0\x9f\xbf", 0, 1},
      {"\xc0\x80", 0, 1},  // C0 and C1 never begin a sequence
      {"\xc1\xbf", 0, 1},
      {"\xf0\x80\x80\x80", 0, 1},  // after F0 only 90..BF: overlong
      {"\xf0\x8f\xbf\xbf", 0, 1},
      {"\xed\xa0\x80", 0, 1},  // surrogates: after ED only 80..9F
      {"\xed\xbf\xbf", 0, 1},
      {"\xf4\x90\x80\x80", 0, 1},  // above U+10FFFF: after F4 only 80..8F
      {"\xf5\x80\x80\x80", 0, 1},  // F5..FF never begin a sequence
      {"\xf8\x88\x80\x80\x80", 0, 1},
      {"\xfe", 0, 1},
      {"\xff", 0, 1},
      {"\x80", 0, 1},  // stray continuation bytes
      {"\xbf\x80", 0, 1},
      {"a\x80", 1, 1},
      {"\xc3\xa9\xa9", 2, 1},  // one continuation too many
      {"\xe2\x82\xac\xe2\x28", 3, 1},
      {"\xc3\xa9\xff", 2, 1},
      {"0123456789abcdefg\xff", 17, 1},  // past the eight-byte path
      {"\xf0\x9f\x98\x80\xed\xa0", 4, 1},
      {"\xe2\x82\xac\xc3", 3, 0},  // truncations: well-formed so far, then the end
      {"abc\xe2", 3, 0},
      {"\xe2\x82", 0, 0},
      {"\xc3", 0, 0},
      {"\xe0\xa0", 0, 0},
      {"\xf0", 0, 0},
      {"\xf0\x9f", 0, 0},
      {"\xf0\x9f\x98", 0, 0},
      {"\xf4\x8f\xbf", 0, 0},
      {"\xed\x9f", 0, 0},
  };
  for (const Case& c : cases) {
    const auto checked = check_utf8(c.bytes);
    ASSERT_FALSE(checked.has_value()) << ::testing::PrintToString(c.bytes);
    expect_verdicts(c.bytes, false);
    EXPECT_EQ(checked.error(), (Utf8Error{c.valid_up_to, c.error_len}))
        << ::testing::PrintToString(c.bytes) << " gave valid_up_to " << checked.error().valid_up_to
        << ", error_len " << checked.error().error_len;
  }
}

// A text cut anywhere in well-formed UTF-8 ends in a whole sequence or in one begun and cut short:
// the bytes before the cut sequence are what the check calls well-formed so far. Texts that end in
// bytes no sequence completes keep them all, for the check to report.
TEST(Utf8Test, BeforeCutSequenceLeavesOutJustTheSequenceTheEndCuts) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xEF\xBF\xBD\xF4\x8F\xBF\xBF";
  for (std::size_t len = 0; len <= text.size(); ++len) {
    const std::string_view cut = std::string_view(text).substr(0, len);
    const auto checked = check_utf8(cut);
    const std::size_t want = checked ? len : checked.error().valid_up_to;
    ASSERT_TRUE(checked || checked.error().error_len == 0) << len;
    EXPECT_EQ(before_cut_sequence(cut), want) << ::testing::PrintToString(std::string(cut));
  }
  struct Case {
    std::string_view bytes;
    std::size_t before;
  };
  const Case cases[] = {
      {"\x80\x80\x80\x80", 4},      // continuations only: nothing to cut
      {"a\x80", 2},                 // a continuation after ASCII
      {"\xC3\xA9\xA9", 3},          // more continuations than the lead announces
      {"\xF0\x9F\x98\x80\x80", 5},  // five back, past any sequence's length
      {"a\xF8\x80", 1},             // a byte that leads no sequence, counted as a long lead
      {"a\xE0\x80", 1},             // begun as no sequence may be: the next piece's check finds it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(before_cut_sequence(c.bytes), c.before)
        << ::testing::PrintToString(std::string(c.bytes));
  }
}

// The ASCII runs are skipped 32, 8 and 1 bytes at a time, before and between other sequences: a
// fault placed after every length of run, behind well-formed text of each kind, is found at its
// own index with its own length, and the text without the fault passes.
TEST(Utf8Test, FaultsAfterAsciiRunsOfEveryLengthAreFoundWhereTheyAre) {
  const std::string leads[] = {"", "\xc3\xa9", "z\xf0\x9f\x98\x80",
                               std::string(40, 'q') + "\xe2\x82\xac"};
  const struct {
    std::string bytes;
    std::size_t error_len;
  } faults[] = {
      {"\xff", 1},
      {"\x80", 1},
      {"\xe2\x82\x28", 2},
      {"\xf0\x90\x80\x28", 3},
      {"\xe0\x80", 1},
      // An ASCII byte that cuts a sequence short, and the continuation it left behind.
      {"\xc3"
       "a\xa9",
       1},
      {"\xe2\x82(\xac", 2},
      // Sequences cut short by ASCII, and by the end of the text.
      {"\xe0", 1},
      {"\xe0\xa0", 2},
      {"\xf0\x90", 2},
      {"\xf4\x8f\xbf", 3},
      {"\xc3", 0},
      {"\xe0", 0},
      {"\xe0\xa0", 0},
      {"\xf0", 0},
      {"\xf0\x90", 0},
      {"\xf0\x9f\x98", 0},
  };
  for (const std::string& lead : leads) {
    for (std::size_t run = 0; run <= 70; ++run) {
      const std::string good = lead + std::string(run, 'a');
      ASSERT_TRUE(check_utf8(good + "\xc3\xa9" + std::string(run, 'b')).has_value())
          << ::testing::PrintToString(good);
      expect_verdicts(good + "\xc3\xa9" + std::string(run, 'b'), true);
      for (const auto& fault : faults) {
        // Text after an ill-formed sequence does not move it; after an incomplete one at the end
        // there is none.
        std::string text = good;
        text += fault.bytes;
        if (fault.error_len != 0) {
          text.append(run + 1, 'c');
        }
        const auto checked = check_utf8(text);
        ASSERT_FALSE(checked.has_value()) << ::testing::PrintToString(text);
        EXPECT_EQ(checked.error(), (Utf8Error{good.size(), fault.error_len}))
            << ::testing::PrintToString(text);
        expect_verdicts(text, false);
      }
    }
  }
}

// Each verdict on its own, where the processor runs it, whichever the check would choose.
using VerdictTest = InstructionSetTest<Utf8Verdict>;

INSTANTIATE_TEST_SUITE_P(Utf8Test, VerdictTest, ::testing::ValuesIn(utf8_verdicts()),
                         instruction_set_test_name);

// The check asks the first verdict the processor runs, which is the widest only in this order.
TEST(Utf8Test, VerdictsAreListedTheWidestFirstAndThePortableLast) {
  expect_widest_first(utf8_verdicts());
}

// Well-formed text of exactly `size` bytes: ASCII, or when `mixed` characters of each length in
// turn, then ASCII for what is too short for the next one.
std::string filler(std::size_t size, bool mixed) {
  const std::string characters[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "a"};
  std::string text;
  for (std::size_t i = 0; mixed && text.size() + characters[i % 4].size() <= size; ++i) {
    text += characters[i % 4];
  }
  text.resize(size, 'a');
  return text;
}

// Blocks are 16, 32 or 64 bytes, taken first alone, then in pairs that pass at once when both are
// ASCII, then alone again, and the last one is taken from the end of the text: a sequence,
// well-formed or not, at every place of a text of every length up to past five 64-byte blocks,
// after ASCII and after other sequences, gets the verdict it would get anywhere else. Every
// straddle of a block's edge (and of the 16-byte lanes within one), of a pair's, and every length
// of the last block's part is among them.
TEST_P(VerdictTest, SequencesAtEveryPlaceOfShortTexts) {
  const struct {
    std::string bytes;
    bool well_formed;  // A wrong piece is wrong in every prefix too, cut off by the text's end.
  } pieces[] = {
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xed\x9f\xbf", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xff", false},
      {"\x80", false},
      {"\xc0\x80", false},
      {"\xe0\x80\x80", false},
      {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false},
      {"\xe2\x82(", false},
      {"\xf0\x9f\x98(", false},
  };
  const Utf8Verdict& verdict = GetParam();
  for (const bool mixed : {false, true}) {
    for (std::size_t size = 0; size <= 330; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        for (const auto& piece : pieces) {
          if (piece.well_formed && at + piece.bytes.size() > size) {
            continue;
          }
          std::string text = filler(at, mixed) + piece.bytes.substr(0, size - at);
          text += filler(size - text.size(), mixed);
          ASSERT_EQ(verdict.judge(text), piece.well_formed) << ::testing::PrintToString(text);
        }
      }
      ASSERT_TRUE(verdict.judge(filler(size, mixed))) << size;
    }
  }
}

// On text made of every kind of piece, at every offset from the blocks' edges, well-formed up to
// one piece that may be wrong: no piece begins with a continuation byte, so the text is
// well-formed exactly when that piece is, and otherwise its first fault is where the piece is.
TEST_P(VerdictTest, JudgesGeneratedTextAsItWasMade) {
  const std::vector<std::string> pieces = {
      "a",
      "abcdefghijklmnopq",
      "\x7f",
      "\xc2\x80",
      "\xdf\xbf",
      "\xe0\xa0\x80",
      "\xed\x9f\xbf",
      "\xee\x80\x80",
      "\xef\xbf\xbf",
      "\xf0\x90\x80\x80",
      "\xf4\x8f\xbf\xbf",
      "\xf3\xa0\x80\x81",
      // Bytes that are wrong in some place or other.
      "\x80",
      "\xbf",
      "\xc0",
      "\xc1",
      "\xc3",
      "\xe0",
      "\xe0\x9f",
      "\xed",
      "\xed\xa0",
      "\xf0",
      "\xf0\x8f",
      "\xf4\x90",
      "\xf5",
      "\xff",
      "\xe2\x82",
  };
  constexpr std::size_t first_wrong = 12;
  std::mt19937 random(14);
  std::uniform_int_distribution<std::size_t> any_piece(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> good_piece(0, first_wrong - 1);
  std::uniform_int_distribution<int> count(0, 40);
  std::size_t accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text(static_cast<std::size_t>(i % 65), ' ');
    const int before = count(random);
    for (int j = 0; j < before; ++j) {
      text += pieces[good_piece(random)];
    }
    const std::size_t piece_at = text.size();
    const std::size_t piece = i % 3 == 0 ? good_piece(random) : any_piece(random);
    text += pieces[piece];
    const int after = count(random) / 4;
    for (int j = 0; j < after; ++j) {
      text += pieces[good_piece(random)];
    }
    const bool well_formed = piece < first_wrong;
    ASSERT_EQ(GetParam().judge(text), well_formed) << ::testing::PrintToString(text);
    const auto checked = check_utf8(text);
    ASSERT_EQ(checked.has_value(), well_formed) << ::testing::PrintToString(text);
    if (!checked) {
      EXPECT_EQ(checked.error().valid_up_to, piece_at) << ::testing::PrintToString(text);
    }
    accepted += well_formed ? 1 : 0;
  }
  // Both outcomes are well represented.
  EXPECT_GT(accepted, 5000U);
  EXPECT_LT(accepted, 15000U);
}

// A default view holds no bytes and may point nowhere: a verdict that copies a short text must
// not hand that pointer on, since memcpy takes no null pointer even for no bytes.
TEST_P(VerdictTest, EmptyViewThatPointsNowhereIsNotCopied) {
  EXPECT_TRUE(GetParam().judge(std::string_view{}));
  EXPECT_TRUE(check_utf8(std::string_view{}).has_value());
}

// Each text fills an allocation of its own exactly, so that the address sanitizer sees a verdict
// read a byte before or after it, at every length up to past three blocks of the widest verdict,
// with its last sequence whole, cut short or wrong.
TEST_P(VerdictTest, ReadsOnlyTheTextAtEveryLength) {
  const struct {
    std::string_view end;
    bool well_formed;
  } endings[] = {{"", true}, {"\xf0\x9f\x98\x80", true}, {"\xf0\x9f\x98", false}, {"\xff", false}};
  for (std::size_t size = 0; size <= 200; ++size) {
    for (const bool mixed : {false, true}) {
      for (const auto& ending : endings) {
        if (ending.end.size() > size) {
          continue;
        }
        const std::string text = filler(size - ending.end.size(), mixed) + std::string(ending.end);
        const auto bytes = std::make_unique_for_overwrite<char[]>(size);
        std::ranges::copy(text, bytes.get());
        ASSERT_EQ(GetParam().judge(std::string_view(bytes.get(), size)), ending.well_formed)
            << ::testing::PrintToString(text);
      }
    }
  }
}

}  // namespace
}  // namespace tovik
