// Tests of the run's line feeds: where the first lines end and the copy without the separators'
// carriage returns, against plain loops, at every length and alignment of the blocks.
#include "bytes/line_feeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tovik {
namespace {

// Bytes of `size` drawn from `alphabet`, each of its bytes as likely as the others.
std::string drawn(std::mt19937& random, std::size_t size, const std::string& alphabet) {
  std::string bytes(size, ' ');
  for (char& byte : bytes) {
    byte = alphabet[random() % alphabet.size()];
  }
  return bytes;
}

// Alphabets from no line feed at all to nothing but line feeds and carriage returns.
const std::string alphabets[] = {"a",     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "a\n", "\n", "\r\n",
                                 "ab\r\n"};

TEST(LeadingLinesTest, EndsAfterTheLineFeedAPlainLoopStopsAtForEveryCount) {
  std::mt19937 random(21);
  for (const std::string& alphabet : alphabets) {
    // Past 63 blocks of 64 bytes, which a lane's sum holds, and from every place of a block.
    for (const std::size_t size : {0, 1, 63, 64, 65, 127, 128, 129, 300, 8128, 8200, 20000}) {
      const std::string text = drawn(random, size + 64, alphabet);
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

// Carriage returns and line feeds at every place of a block and across blocks' edges, lone
// carriage returns among them, and a carriage return last: the copy is the plain loop's, and it
// writes nothing outside the room the bytes' length gives.
TEST(CopyWithoutSeparatorCarriageReturnsTest, CopiesAsAPlainLoopAndStaysInItsRoom) {
  std::mt19937 random(22);
  const std::string copy_alphabets[] = {"a",        "\r", "\r\n", "a\r\n", "aaaaaaaaaaaa\r\n",
                                        "a\n\r\r\n"};
  for (const std::string& alphabet : copy_alphabets) {
    for (std::size_t size = 0; size <= 400; ++size) {
      const std::string text = drawn(random, size + 64, alphabet);
      const std::size_t from = random() % 64;
      const char* begin = text.data() + from;
      const char* end = begin + size;
      std::string want;
      for (const char* at = begin; at != end; ++at) {
        if (!(*at == '\r' && at + 1 != end && at[1] == '\n')) {
          want += *at;
        }
      }
      // The room, with guards on both sides that must stay as they were.
      constexpr std::size_t guard = 64;
      std::string room(guard + size + guard, '#');
      char* const out = room.data() + guard;
      const char* const written = copy_without_separator_carriage_returns({begin, size}, out);
      ASSERT_EQ(std::string(static_cast<const char*>(out), written), want)
          << ::testing::PrintToString(std::string(begin, end));
      ASSERT_EQ(room.substr(0, guard), std::string(guard, '#'));
      ASSERT_EQ(room.substr(guard + size), std::string(guard, '#'));
    }
  }
}

}  // namespace
}  // namespace tovik
