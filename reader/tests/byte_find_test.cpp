// Tests of the byte searches: the first place of a text against a plain search, at every place,
// and a byte's count against a plain count.
#include "reader/byte_find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tovik {
namespace {

TEST(FindTextTest, FindsTheFirstPlaceAsAPlainSearchDoesAtEveryPlaceAndLength) {
  std::mt19937 random(5);
  for (const std::string needle : {"\nab", "\na", "\nTOVIK-NONE", "\n\xc3\xa9x", "\n\n"}) {
    for (std::size_t size = 0; size < 90; ++size) {
      for (std::size_t at = 0; at + needle.size() <= size; ++at) {
        // Near misses everywhere: bytes of the needle in every order around the one placed.
        std::string text(size, 'a');
        for (char& byte : text) {
          byte = needle[random() % needle.size()];
        }
        text.replace(at, needle.size(), needle);
        const char* found = find_text(text.data(), text.data() + text.size(), needle);
        EXPECT_EQ(found - text.data(), static_cast<std::ptrdiff_t>(text.find(needle)))
            << ::testing::PrintToString(text) << " " << ::testing::PrintToString(needle);
      }
      const std::string none(size, needle.back() == 'x' ? 'y' : 'x');
      EXPECT_EQ(find_text(none.data(), none.data() + none.size(), needle),
                none.data() + none.size());
    }
  }
}

// Every byte a line feed, none, and mixes, at lengths past the blocks one lane's sum holds and from
// every alignment of a block.
TEST(CountByteTest, CountsAsAPlainCountDoesAtEveryLengthAndAlignment) {
  std::mt19937 random(7);
  for (const int feeds_in_16 : {0, 1, 8, 16}) {
    std::string text(5000, 'a');
    for (char& byte : text) {
      byte = static_cast<int>(random() % 16) < feeds_in_16 ? '\n' : 'a';
    }
    for (std::size_t from = 0; from < 16; ++from) {
      for (const std::size_t size : {0, 1, 15, 16, 17, 255, 2031, 2032, 2033, 4064, 4800}) {
        const char* begin = text.data() + from;
        EXPECT_EQ(count_byte(begin, begin + size, '\n'),
                  static_cast<std::size_t>(std::count(begin, begin + size, '\n')))
            << feeds_in_16 << " in 16, from " << from << ", " << size << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace tovik
