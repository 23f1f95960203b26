// Tests of standard output's buffer: what each write carries on a terminal and elsewhere, and what
// a failed write does.
#include "tool/line_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "tests/support/memory_console.h"

namespace tovik {
namespace {

using testing::MemoryConsole;

constexpr std::size_t block = std::size_t{64} * 1024;

std::vector<std::string> output_writes(const MemoryConsole& console) {
  std::vector<std::string> writes;
  for (const auto& [stream, bytes] : console.writes) {
    EXPECT_EQ(stream, StandardStream::Output);
    writes.push_back(bytes);
  }
  return writes;
}

MemoryConsole terminal() {
  MemoryConsole console;
  console.output_is_terminal = true;
  return console;
}

TEST(LineOutputTest, OnATerminalEachLineLeavesWithItsLineFeed) {
  MemoryConsole console = terminal();
  LineOutput out(console);
  ASSERT_TRUE(out.write_line("first").has_value());
  ASSERT_TRUE(out.write_line("").has_value());
  ASSERT_TRUE(out.write_line("caf\xc3\xa9").has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{"first\n", "\n", "caf\xc3\xa9\n"}));
  ASSERT_TRUE(out.flush().has_value());
  EXPECT_EQ(console.writes.size(), 3U) << "a flush with nothing held writes nothing";
}

TEST(LineOutputTest, OnATerminalALineThatDoesNotFitTheBufferGoesOutInPieces) {
  MemoryConsole console = terminal();
  LineOutput out(console);
  const std::string fits(1023, 'a');
  const std::string too_long(1024, 'b');
  ASSERT_TRUE(out.write_line(fits).has_value());
  ASSERT_TRUE(out.write_line(too_long).has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{fits + "\n", too_long, "\n"}));
}

TEST(LineOutputTest, ElsewhereLinesWaitForAFullBlockOrTheFlush) {
  MemoryConsole console;
  LineOutput out(console);
  ASSERT_TRUE(out.write_line("first").has_value());
  ASSERT_TRUE(out.write_line("").has_value());
  EXPECT_TRUE(console.writes.empty());
  // Seven bytes held, and 65528 more and a line feed fill the block to the byte: it goes out at
  // once.
  ASSERT_TRUE(out.write_line(std::string(block - 8, 'x')).has_value());
  EXPECT_EQ(output_writes(console),
            (std::vector<std::string>{"first\n\n" + std::string(block - 8, 'x') + "\n"}));
  ASSERT_TRUE(out.write_line("last").has_value());
  ASSERT_TRUE(out.flush().has_value());
  ASSERT_TRUE(out.flush().has_value());
  EXPECT_EQ(output_writes(console).back(), "last\n");
  EXPECT_EQ(console.writes.size(), 2U);
}

// Lines of every size up to several blocks, in random order: the bytes out are the lines, each
// write but the flush at the end carries at least a block, and on a terminal every line is out
// when write_line returns.
TEST(LineOutputTest, ManyLinesOfEverySizeComeOutWhole) {
  std::mt19937 random(14);
  std::uniform_int_distribution<std::size_t> small(0, 300);
  std::uniform_int_distribution<std::size_t> large(0, 3 * block);
  for (const bool on_terminal : {false, true}) {
    SCOPED_TRACE(on_terminal ? "terminal" : "file or pipe");
    MemoryConsole console;
    console.output_is_terminal = on_terminal;
    LineOutput out(console);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      const std::size_t size = i % 100 == 0 ? large(random) : small(random);
      const std::string line(size, static_cast<char>('a' + i % 26));
      ASSERT_TRUE(out.write_line(line).has_value());
      expected += line + "\n";
      if (on_terminal) {
        ASSERT_EQ(console.output.size(), expected.size());
      } else {
        ASSERT_LT(expected.size() - console.output.size(), block);
      }
    }
    ASSERT_TRUE(out.flush().has_value());
    EXPECT_EQ(console.output, expected);
    if (!on_terminal) {
      for (std::size_t i = 0; i + 1 < console.writes.size(); ++i) {
        EXPECT_GE(console.writes[i].second.size(), block) << "write " << i;
      }
    }
  }
}

// The write that meets a full device fails once; what it could not take is dropped, so neither a
// later line nor the flush at the end writes it again.
TEST(LineOutputTest, FailedWriteIsReturnedOnceAndWhatItHeldIsDropped) {
  for (const bool on_terminal : {false, true}) {
    SCOPED_TRACE(on_terminal ? "terminal" : "file or pipe");
    MemoryConsole console;
    console.output_is_terminal = on_terminal;
    console.output_failure = IoError::from_os_code(ENOSPC);
    console.output_room = 100;
    LineOutput out(console);
    const std::string line(99, 'x');
    IoResult<void> written;
    std::size_t lines_written = 0;
    while ((written = out.write_line(line)) && lines_written < 10000) {
      ++lines_written;
    }
    EXPECT_EQ(written, std::unexpected(IoError::from_os_code(ENOSPC)));
    EXPECT_EQ(lines_written, on_terminal ? 1U : block / 100);
    EXPECT_EQ(console.output, line + "\n");
    EXPECT_TRUE(out.flush().has_value());
    EXPECT_EQ(console.failed_output_writes, 1U);
  }
}

TEST(LineOutputTest, FailedWriteOfALongLineIsReturnedUnchanged) {
  MemoryConsole console;
  console.output_failure = IoError::from_os_code(ENOSPC);
  LineOutput out(console);
  EXPECT_EQ(out.write_line(std::string(3 * block, 'x')),
            std::unexpected(IoError::from_os_code(ENOSPC)));
  EXPECT_EQ(console.failed_output_writes, 1U);
}

}  // namespace
}  // namespace tovik
