// Tests of the file on every platform: what one positioned read delivers.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temporary_directory.h"

namespace tovik {
namespace {

TEST(RandomAccessFileTest, PositionedReadsDeliverWhatIsThereAndNothingAtTheEnd) {
  const testing::TemporaryDirectory dir;
  auto opened = open_for_reading(dir.write("data", "hello world").native());
  ASSERT_TRUE(opened.has_value());
  RandomAccessFile& file = **opened;
  EXPECT_EQ(file.seek_to_end(), 11u);

  std::string buffer(5, '\0');
  EXPECT_EQ(file.read_at(6, buffer), 5u);
  EXPECT_EQ(buffer, "world");
  // The position left at the end by the length does not matter to positioned reads.
  EXPECT_EQ(file.read_at(0, buffer), 5u);
  EXPECT_EQ(buffer, "hello");
  EXPECT_EQ(file.read_at(9, buffer), 2u);
  EXPECT_EQ(buffer.substr(0, 2), "ld");
  // At and past the end, above 4 GiB too, a read delivers nothing and is no failure.
  EXPECT_EQ(file.read_at(11, buffer), 0u);
  EXPECT_EQ(file.read_at(1000, buffer), 0u);
  EXPECT_EQ(file.read_at(0x100000000, buffer), 0u);
}

// Advice that the bytes will be needed never fails and changes no read, wherever it points: past
// the end, above 4 GiB, of no length, or of more bytes than any file holds.
TEST(RandomAccessFileTest, AdviceChangesNoRead) {
  const testing::TemporaryDirectory dir;
  const std::string content(100'000, 'a');
  auto opened = open_for_reading(dir.write("data", content + "end").native());
  ASSERT_TRUE(opened.has_value());
  RandomAccessFile& file = **opened;
  const std::pair<std::uint64_t, std::uint64_t> regions[] = {
      {0, 100'003}, {50'000, 4096}, {0, 0}, {100'003, 10}, {0x100000000, 4096}, {1, ~0ULL >> 2}};
  std::string buffer(3, '\0');
  for (const auto& [offset, len] : regions) {
    file.will_need(offset, len);
    EXPECT_EQ(file.read_at(100'000, buffer), 3u) << offset << " " << len;
    EXPECT_EQ(buffer, "end");
  }
  EXPECT_EQ(file.seek_to_end(), 100'003u);
}

}  // namespace
}  // namespace tovik
