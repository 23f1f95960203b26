// Tests of the run's line feeds: where the first lines end, against a plain loop, at every length
// and alignment of the blocks.
#include "bytes/line_feeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/generated_text.h"

namespace tovik {
namespace {

using testing::drawn_bytes;

// Alphabets from no line feed at all to nothing but line feeds and carriage returns.
const std::string alphabets[] = {"a",     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "a\n", "\n", "\r\n",
                                 "ab\r\n"};

TEST(LeadingLinesTest, EndsAfterTheLineFeedAPlainLoopStopsAtForEveryCount) {
  std::mt19937 random(21);
  for (const std::string& alphabet : alphabets) {
    // Past 63 blocks of 64 bytes, which a lane's sum holds, and from every place of a block.
    for (const std::size_t size : {0, 1, 63, 64, 65, 127, 128, 129, 300, 8128, 8200, 20000}) {
      const std::string text = drawn_bytes(random, size + 64, alphabet);
      for (std::size_t from = 0; from < 64; from += (size > 300 ? 7 : 1)) {
        const char* begin = text.data() + from;
        const char* end = begin + size;
        std::vector<const char*> feeds;
        for (const char* at = begin; at != end; ++at) {
          if (*at == '\n') {
            feeds.push_back(at + 1);
          }
        }
        const std::uint64_t all = feeds.size();
        for (const std::uint64_t most :
             {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{63},
              std::uint64_t{64}, std::uint64_t{65}, all / 2, all - 1, all, all + 1, size,
              std::uint64_t{4294967295}}) {
          const LeadingLines got = leading_lines(begin, end, most);
          const std::uint64_t want_count = std::min(most, all);
          const char* want_end = most == 0 ? begin : most <= all ? feeds[most - 1] : end;
          ASSERT_EQ(got.count, want_count)
              << alphabet.size() << " " << size << " from " << from << " most " << most;
          ASSERT_EQ(got.end, want_end)
              << alphabet.size() << " " << size << " from " << from << " most " << most;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovik
