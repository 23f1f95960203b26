// Tests of the run of whole lines: its lines from the last against a plain split of the run, the
// empty lines passed at once among them, and its front taken in pieces that never cut a
// separator in two.
#include "reader/line_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tovik {
namespace {

// The texts of `run`'s lines, each without its separator, first to last.
std::vector<std::string> plain_lines(const std::string& run) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < run.size()) {
    std::size_t separator = run.find('\n', start);
    if (separator == std::string::npos) {
      separator = run.size();
    }
    const std::size_t end =
        separator != run.size() && separator > start && run[separator - 1] == '\r' ? separator - 1
                                                                                   : separator;
    lines.push_back(run.substr(start, end - start));
    start = separator + 1;
  }
  return lines;
}

// Runs of lines empty, short, across one or two stretches and longer, ending in LF or CRLF, lone
// carriage returns among their bytes, and runs of empty lines of either separator.
std::string drawn_run(std::mt19937& random, std::size_t size) {
  std::string run;
  while (run.size() < size || run.empty()) {
    const auto kind = random() % 8;
    if (kind == 0) {
      for (std::size_t empty = 1 + random() % 70; empty > 0; --empty) {
        run += random() % 3 == 0 ? "\r\n" : random() % 2 == 0 ? "\n" : "\r\r\n";
      }
      continue;
    }
    const std::size_t len = kind == 1 ? 64 + random() % 200 : random() % 70;
    for (std::size_t i = 0; i < len; ++i) {
      run += random() % 12 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
    }
    run += random() % 2 == 0 ? "\r\n" : "\n";
  }
  return run;
}

// Every line from the last comes out as the plain split has it, whether or not the empty lines
// below each short line are passed at once, and a line found among a stretch's line feeds is
// shorter than short_line_len. Each run is held in a heap block of its own size, so that the
// address sanitizer sees a read past it.
TEST(LinesLastFirstTest, GivesEveryLineFromTheLastAsAPlainSplit) {
  std::mt19937 random(41);
  std::size_t passed = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string run = drawn_run(random, random() % (i % 3 == 0 ? 40 : 700));
    const auto held = std::make_unique<char[]>(run.size());
    std::copy(run.begin(), run.end(), held.get());
    const bool pass_empty = i % 2 == 0;
    std::vector<std::string> want = plain_lines(run);
    std::vector<std::string> got;
    LinesLastFirst lines(LineRun(std::string_view(held.get(), run.size())));
    std::string_view text;
    while (const LinesLastFirst::Found found = lines.next(text)) {
      got.emplace_back(text);
      if (found == LinesLastFirst::short_line) {
        ASSERT_LT(text.size() + 1, LinesLastFirst::short_line_len) << i;
        if (pass_empty) {
          const std::size_t empty = lines.pass_empty_lines_below();
          got.insert(got.end(), empty, std::string());
          passed += empty;
        }
      }
    }
    got.emplace_back(lines.first_line());
    std::reverse(got.begin(), got.end());
    ASSERT_EQ(got, want) << "run " << i << ": " << ::testing::PrintToString(run);
  }
  EXPECT_GT(passed, 0U) << "no empty lines were passed at once";
}

// The front comes off in pieces of at most the size asked, one byte more only to keep a carriage
// return with its line feed; the pieces put together are the run.
TEST(LineRunTest, TakesTheFrontWithoutCuttingASeparator) {
  const struct {
    std::string run;
    std::size_t most;
    std::vector<std::string> pieces;
  } cases[] = {
      {"ab\r\ncd\n", 3, {"ab\r\n", "cd\n"}},
      {"ab\r\ncd\n", 2, {"ab", "\r\n", "cd", "\n"}},
      {"a\r\r\n", 2, {"a\r", "\r\n"}},
      {"a\rb", 2, {"a\r", "b"}},
      {"ab\r", 3, {"ab\r"}},
      {"\r\n\r\n", 1, {"\r\n", "\r\n"}},
  };
  for (const auto& c : cases) {
    LineRun run(c.run);
    std::vector<std::string> pieces;
    while (!run.empty()) {
      pieces.emplace_back(run.take_front(c.most));
    }
    EXPECT_EQ(pieces, c.pieces) << ::testing::PrintToString(c.run) << " by " << c.most;
  }
}

// The cut falls after the last line feed that at least the length asked follows, or before the
// whole run; the lines after it read as the run's own last lines.
TEST(LineRunTest, SplitsAfterTheLastLineFeedThatEnoughBytesFollow) {
  const struct {
    std::string run;
    std::size_t len;
    std::string before;
  } cases[] = {
      {"a\nbb\nccc\n", 4, "a\nbb\n"},
      {"a\nbb\nccc\n", 3, "a\nbb\n"},
      {"a\nbb\nccc\n", 5, "a\n"},
      {"a\nbb\nccc\n", 7, "a\n"},
      {"a\nbb\nccc\n", 8, ""},
      {"a\nbb\nccc\n", 0, "a\nbb\nccc\n"},
      {"abc\n", 4, ""},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    const auto [before, after] = LineRun(c.run).split_before_last_bytes(c.len);
    EXPECT_EQ(before.bytes(), c.before) << ::testing::PrintToString(c.run) << " by " << c.len;
    EXPECT_EQ(std::string(before.bytes()) + std::string(after.bytes()), c.run);
  }
}

}  // namespace
}  // namespace tovik
