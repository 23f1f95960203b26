// Tests of the line buffer: what each write carries and what a failed write does.
#include "src/line_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace tovik {
namespace {

// Checks how LineOutput splits lines into writes, using a sink that keeps each write as a separate
// string, so that the number of writes is compared as well as the bytes. Setting the sink's
// failure makes each write return that error and record nothing.
class RecordingSink final : public ByteSink {
 public:
  IoResult<void> write(std::string_view bytes) override {
    if (failure) {
      return std::unexpected(*failure);
    }
    writes.emplace_back(bytes);
    return {};
  }
  std::vector<std::string> writes;
  std::optional<IoError> failure;
};

TEST(LineOutputTest, EachLineLeavesWithItsLineFeed) {
  RecordingSink sink;
  LineOutput out(sink);
  ASSERT_TRUE(out.write_line("first").has_value());
  ASSERT_TRUE(out.write_line("").has_value());
  ASSERT_TRUE(out.write_line("caf\xc3\xa9").has_value());
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"first\n", "\n", "caf\xc3\xa9\n"}));
}

TEST(LineOutputTest, LineThatDoesNotFitTheBufferGoesOutInPieces) {
  RecordingSink sink;
  LineOutput out(sink);
  // With its line feed this text takes exactly the buffer's 1024 bytes and leaves in one write;
  // one byte more makes 1025, so the text and the line feed leave separately.
  const std::string fits(1023, 'a');
  const std::string too_long(1024, 'b');
  ASSERT_TRUE(out.write_line(fits).has_value());
  ASSERT_TRUE(out.write_line(too_long).has_value());
  EXPECT_EQ(sink.writes, (std::vector<std::string>{fits + "\n", too_long, "\n"}));
}

TEST(LineOutputTest, FailedWriteIsReturnedUnchanged) {
  RecordingSink sink;
  sink.failure = IoError::from_os_code(ENOSPC);
  LineOutput out(sink);
  EXPECT_EQ(out.write_line("x"), std::unexpected(IoError::from_os_code(ENOSPC)));
  // 5000 bytes exceed the buffer, so this covers the error of the separate text write.
  EXPECT_EQ(out.write_line(std::string(5000, 'x')), std::unexpected(IoError::from_os_code(ENOSPC)));
}

}  // namespace
}  // namespace tovik
