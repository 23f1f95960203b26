// Tests of the byte searches: the first place of a text against a plain search, at every place.
#include "bytes/byte_find.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/instruction_set_test.h"

namespace tovik {
namespace {

// Each search on its own, where the processor runs it, whichever find_text would choose.
using FindTextTest = InstructionSetTest<TextSearch>;

INSTANTIATE_TEST_SUITE_P(FindTextTest, FindTextTest, ::testing::ValuesIn(text_searches()),
                         instruction_set_test_name);

// find_text takes the first search the processor runs, which is the widest only in this order.
TEST(TextSearchesTest, AreListedTheWidestFirstAndThePortableLast) {
  expect_widest_first(text_searches());
}

// Texts up to past two steps of the widest search and its needle, from every alignment of a step:
// the needle at every place, near misses of its bytes all around it, and none at all.
TEST_P(FindTextTest, FindsTheFirstPlaceAsAPlainSearchDoesAtEveryPlaceAndLength) {
  const TextSearch& search = GetParam();
  std::mt19937 random(5);
  for (const std::string needle : {"\nab", "\na", "\nTOVIK-NONE", "\n\xc3\xa9x", "\n\n", "\na\r"}) {
    for (std::size_t size = 0; size < 300; ++size) {
      const std::size_t from = size % 64;
      for (std::size_t at = 0; at + needle.size() <= size; ++at) {
        // Near misses everywhere: bytes of the needle in every order around the one placed.
        std::string text(from + size, 'a');
        for (char& byte : text) {
          byte = needle[random() % needle.size()];
        }
        text.replace(from + at, needle.size(), needle);
        const char* begin = text.data() + from;
        const char* found = search.find(begin, text.data() + text.size(), needle);
        EXPECT_EQ(found - begin, static_cast<std::ptrdiff_t>(text.find(needle, from) - from))
            << ::testing::PrintToString(text) << " " << ::testing::PrintToString(needle);
      }
      const std::string none(size, needle.back() == 'x' ? 'y' : 'x');
      EXPECT_EQ(search.find(none.data(), none.data() + none.size(), needle),
                none.data() + none.size());
    }
  }
}

// The first and the last byte at the needle's distance, with any other byte between them wrong:
// a candidate that is not the needle is passed over, at every place of a step.
TEST_P(FindTextTest, PassesOverCandidatesThatDifferInsideTheNeedle) {
  const std::string needle = "\nTOVIK-NONE";
  for (std::size_t at = 0; at < 140; ++at) {
    for (std::size_t wrong = 1; wrong + 1 < needle.size(); ++wrong) {
      std::string text(300, 'x');
      text.replace(at, needle.size(), needle);
      text[at + wrong] = 'x';
      text.replace(250, needle.size(), needle);
      EXPECT_EQ(GetParam().find(text.data(), text.data() + text.size(), needle) - text.data(), 250)
          << at << " " << wrong;
    }
  }
}

}  // namespace
}  // namespace tovik
