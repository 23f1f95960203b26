// Tests of the byte searches: the first place of a text against a plain search, at every place.
#include "reader/byte_find.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovik
