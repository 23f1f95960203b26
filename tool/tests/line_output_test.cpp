// Tests of the line buffer: what each write carries and what a failed write does.
#include "tool/line_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "tests/support/memory_console.h"

namespace tovik {
namespace {

using testing::MemoryConsole;

std::vector<std::string> output_writes(const MemoryConsole& console) {
  std::vector<std::string> writes;
  for (const auto& [stream, bytes] : console.writes) {
    EXPECT_EQ(stream, StandardStream::Output);
    writes.push_back(bytes);
  }
  return writes;
}

TEST(LineOutputTest, EachLineLeavesWithItsLineFeed) {
  MemoryConsole console;
  LineOutput out(console);
  ASSERT_TRUE(out.write_line("first").has_value());
  ASSERT_TRUE(out.write_line("").has_value());
  ASSERT_TRUE(out.write_line("caf\xc3\xa9").has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{"first\n", "\n", "caf\xc3\xa9\n"}));
}

TEST(LineOutputTest, LineThatDoesNotFitTheBufferGoesOutInPieces) {
  MemoryConsole console;
  LineOutput out(console);
  const std::string fits(1023, 'a');
  const std::string too_long(1024, 'b');
  ASSERT_TRUE(out.write_line(fits).has_value());
  ASSERT_TRUE(out.write_line(too_long).has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{fits + "\n", too_long, "\n"}));
}

TEST(LineOutputTest, FailedWriteIsReturnedUnchanged) {
  MemoryConsole console;
  console.output_failure = IoError::from_os_code(ENOSPC);
  LineOutput out(console);
  EXPECT_EQ(out.write_line("x"), std::unexpected(IoError::from_os_code(ENOSPC)));
  EXPECT_EQ(out.write_line(std::string(5000, 'x')), std::unexpected(IoError::from_os_code(ENOSPC)));
}

}  // namespace
}  // namespace tovik
