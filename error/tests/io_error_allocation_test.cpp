// An error is made, copied, compared and handed up without allocating, so that a failure path
// never meets memory running out before its report. This test binary counts its allocations
// (counting_allocator.cpp).
#include <gtest/gtest.h>

#include "error/io_error.h"
#include "tests/support/counting_allocator.h"

namespace tovik {
namespace {

IoResult<std::uint64_t> fails_far_into_a_file(std::uint64_t begin, std::uint64_t end) {
  return std::unexpected(IoError::custom(ErrorKind::Other,
                                         "The line starting at byte: {} and ending at byte: {} "
                                         "is much too long a message to be stored inline",
                                         begin, end));
}

IoResult<std::uint64_t> passes_it_on(std::uint64_t begin) {
  IoResult<std::uint64_t> result = fails_far_into_a_file(begin, begin + 1);
  if (!result) {
    return std::unexpected(result.error());
  }
  return *result;
}

TEST(IoErrorAllocationTest, MakingCopyingAndComparingAnErrorAllocatesNothing) {
  std::size_t allocations = 0;
  testing::allocation_control.count = &allocations;
  const IoResult<std::uint64_t> failed = passes_it_on(std::uint64_t{1} << 40);
  const IoError copy = failed.error();
  const bool same = copy == failed.error() && copy != IoError::from_os_code(12);
  const std::size_t made = allocations;
  EXPECT_TRUE(same);
  EXPECT_EQ(made, 0u);
  // Writing the message out is what allocates: the counter sees allocations at all.
  EXPECT_EQ(copy.message(),
            "The line starting at byte: 1099511627776 and ending at byte: 1099511627777 is much "
            "too long a message to be stored inline");
  EXPECT_GT(allocations, made);
  testing::allocation_control.count = nullptr;
}

TEST(IoErrorAllocationTest, RenderingIntoFixedStorageAllocatesNothing) {
  std::size_t allocations = 0;
  char room[512];
  FixedSink custom({room, 256});
  FixedSink os({room + 256, 256});
  testing::allocation_control.count = &allocations;
  fails_far_into_a_file(7, 9).error().render_to(custom, "");
  IoError::from_os_code(28).render_to(os, "No space left\ton \"device\"");
  testing::allocation_control.count = nullptr;
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(custom.text(),
            "Custom { kind: Other, error: \"The line starting at byte: 7 and ending at byte: 9 is "
            "much too long a message to be stored inline\" }");
  EXPECT_EQ(os.text(), R"(Os { code: 28, kind: Other, message: "No space left\ton \"device\"" })");
}

}  // namespace
}  // namespace tovik
