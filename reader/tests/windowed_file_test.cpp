// Tests of the windowed file: the bytes it serves, the reads it makes of the file, and its faults.
#include "reader/windowed_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/memory_file.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

using testing::memory_file;
using testing::MemoryFileLog;
using testing::step_text;
using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;

// Small sizes put the windows' edges among the few bytes of a test file; in the coarse one a
// window is a single aligned block, so that a read's first page and the page past it can lie
// further apart than a window is long.
constexpr WindowSizes tiny{.align = 16, .first_fill_len = 32, .window_len = 128};
constexpr WindowSizes coarse{.align = 32, .first_fill_len = 32, .window_len = 32};

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

struct WindowOver {
  std::unique_ptr<WindowedFile> window;
  std::shared_ptr<MemoryFileLog> log;
};

// A window over `content`, as the reader makes it once it has measured the file.
WindowOver window_over(std::string content, std::optional<WindowSizes> sizes) {
  auto [file, log] = memory_file(std::move(content));
  const std::uint64_t length = log->content.size();
  return {std::make_unique<WindowedFile>(std::move(file), length, sizes), log};
}

// What bytes_at gave: the bytes, and whether they lay in place in a window.
struct Given {
  std::string bytes;
  bool in_place = false;
};

// The `length` bytes at `offset`, or fewer when the file ends first, or "<error>".
Given bytes_of(WindowedFile& window, std::uint64_t offset, std::size_t length) {
  std::string scratch(length, '\0');
  const auto bytes = window.bytes_at(offset, length, scratch);
  if (!bytes) {
    return {"<error>"};
  }
  return {std::string(bytes->begin(), bytes->end()), length > 0 && bytes->data() != scratch.data()};
}

std::string read_fully(WindowedFile& window, std::uint64_t offset, std::size_t length) {
  return bytes_of(window, offset, length).bytes;
}

TEST(WindowedFileTest, GivesTheFilesBytesForWalksOfEveryStepAndLengthBothWays) {
  const std::string content = random_bytes(1500, 3);
  const struct Shape {
    WindowSizes sizes;
    std::optional<std::size_t> max_per_read;
  } shapes[] = {{tiny, std::nullopt}, {tiny, 5}, {coarse, std::nullopt}};
  for (const auto& [sizes, max_per_read] : shapes) {
    for (const std::size_t length : {1, 7, 15, 16, 17, 40, 63, 64, 100}) {
      for (const std::size_t step : {1, 5, 16, 33, 200}) {
        // Forwards from 0, then backwards from the end, then jumps both ways.
        std::vector<std::uint64_t> offsets;
        for (std::uint64_t at = 0; at < content.size(); at += step) {
          offsets.push_back(at);
        }
        for (std::uint64_t at = content.size(); at >= step; at -= step) {
          offsets.push_back(at - step);
        }
        constexpr std::size_t jump_count = 50;
        std::mt19937 jumps(static_cast<unsigned>(length * 1000 + step));
        for (std::size_t i = 0; i < jump_count; ++i) {
          offsets.push_back(jumps() % content.size());
        }
        const auto where = [&](std::uint64_t at) {
          return "at " + std::to_string(at) + ", length " + std::to_string(length) + ", step " +
                 std::to_string(step) + ", window " + std::to_string(sizes.window_len);
        };
        const bool windowed = length < sizes.window_len / 2;
        auto [window, log] = window_over(content, sizes);
        log->max_per_read = max_per_read;
        std::size_t in_place = 0;
        for (const std::uint64_t at : offsets) {
          const std::size_t wanted = std::min<std::size_t>(length, content.size() - at);
          const Given given = bytes_of(*window, at, wanted);
          ASSERT_EQ(given.bytes, content.substr(at, wanted)) << where(at);
          in_place += given.in_place ? 1 : 0;
        }
        for (const auto& [offset, size] : log->reads) {
          EXPECT_LE(offset + size, content.size()) << "nothing at or past the length is asked for";
          if (windowed && !max_per_read) {
            // A fill starts on a page, or where it goes on from a window, on a 64-byte block.
            EXPECT_EQ(offset % std::min<std::size_t>(64, sizes.align), 0u) << where(offset);
            EXPECT_LE(size, sizes.window_len) << where(offset);
          }
        }
        // The walks are served by windows: past the first few fills, each brings a whole window
        // that the walk uses up, and a jump costs a fill or two. Reads of half a window or more
        // go to the file as they are, unless a window holds them whole.
        if (windowed && !max_per_read) {
          const std::size_t walk_fills = 2 * (content.size() / sizes.window_len + 1) + 8;
          EXPECT_LE(log->reads.size(), walk_fills + 2 * jump_count) << where(0);
          EXPECT_GT(in_place, offsets.size() / 2) << where(0);
        }
        // However short the file's reads, each byte of it is read about once per walk.
        if (windowed && max_per_read) {
          std::size_t bytes_read = 0;
          for (const auto& read : log->reads) {
            bytes_read += std::min(read.second, *max_per_read);
          }
          EXPECT_LE(bytes_read, 2 * content.size() + jump_count * 2 * sizes.window_len) << where(0);
        }
      }
    }
  }
}

TEST(WindowedFileTest, BytesLieInPlaceWhenOneWindowHoldsThemWhole) {
  // With `tiny`, a read at 20 fills [16, 48), and a read at 60 then fills from 48 up to the end
  // of the file at 100.
  const std::string content = random_bytes(100, 8);
  struct Case {
    std::uint64_t offset;
    std::size_t len;
    bool in_place;
  } const cases[] = {
      {16, 32, true},  {16, 31, true}, {17, 31, true}, {47, 1, true}, {40, 8, true},
      {47, 2, false},  // crosses from one window into the next
      {44, 10, false}, {48, 5, true},  {90, 10, true}, {99, 1, true}, {48, 52, true},
  };
  auto [window, log] = window_over(content, tiny);
  ASSERT_EQ(read_fully(*window, 20, 1), content.substr(20, 1));
  ASSERT_EQ(read_fully(*window, 60, 1), content.substr(60, 1));
  const Reads fills = log->reads;
  ASSERT_EQ(fills, (Reads{{16, 32}, {48, 52}}));
  for (const Case& c : cases) {
    const Given given = bytes_of(*window, c.offset, c.len);
    EXPECT_EQ(given.bytes, content.substr(c.offset, c.len)) << c.offset << "+" << c.len;
    EXPECT_EQ(given.in_place, c.in_place) << c.offset << "+" << c.len;
  }
  EXPECT_EQ(log->reads, fills) << "every read came from a window already held";
}

// A file system that gives a few bytes per read: the window keeps what each read gave and asks
// only for the rest, where the last read stopped.
TEST(WindowedFileTest, AShortReadIsKeptAndTheRestAskedForWhereItStopped) {
  auto [window, log] = window_over(random_bytes(1000, 9), tiny);
  log->max_per_read = 4;
  EXPECT_EQ(read_fully(*window, 402, 10), log->content.substr(402, 10));
  EXPECT_EQ(read_fully(*window, 412, 10), log->content.substr(412, 10));
  // A forward fill from the page at 400 reads up to the offset, then on from where it stopped.
  EXPECT_EQ(log->reads, (Reads{{400, 32}, {404, 28}, {408, 24}, {412, 20}, {416, 16}, {420, 12}}));
  // What the window now holds lies in place.
  EXPECT_TRUE(bytes_of(*window, 400, 24).in_place);
}

TEST(WindowedFileTest, FillsGrowToTheWindowRepeatTheEdgeOfTheOneBeforeAndStopAtTheLength) {
  const std::uint64_t length = 300'000;
  struct Case {
    const char* walk;
    std::vector<std::uint64_t> offsets;  // of 200-byte reads
    Reads fills;
  } cases[] = {
      // A random step reads a chunk or two around one offset: one small fill.
      {"random step", {150'000, 150'200, 149'800}, {{147'456, 4096}}},
      // Forward: the first fill starts at a page, every later one 64 bytes back into the window
      // before it (the file is one long line), to compare them.
      {"forward",
       {},
       {{0, 4096},
        {4032, 8192},
        {12'160, 16'384},
        {28'480, 32'768},
        {61'184, 65'536},
        {126'656, 65'536},
        {192'128, 65'536},
        {257'600, 42'400}}},
      // Backward: the first fill starts a window at the last page, every later one ends 64 bytes
      // into the window before it, and is a fill long.
      {"backward",
       {},
       {{299'008, 992},
        {290'880, 8192},
        {274'560, 16'384},
        {241'856, 32'768},
        {176'384, 65'536},
        {110'912, 65'536},
        {45'440, 65'536},
        {0, 45'504}}},
  };
  for (std::uint64_t at = 0; at < length; at += 200) {
    cases[1].offsets.push_back(at);
  }
  for (std::uint64_t at = length; at >= 200; at -= 200) {
    cases[2].offsets.push_back(at - 200);
  }
  std::string content = random_bytes(length, 4);
  std::ranges::replace(content, '\n', 'x');
  for (const Case& c : cases) {
    auto [window, log] = window_over(content, WindowSizes{});
    for (const std::uint64_t at : c.offsets) {
      ASSERT_EQ(read_fully(*window, at, 200), content.substr(at, 200)) << c.walk << " at " << at;
    }
    EXPECT_EQ(log->reads, c.fills) << c.walk;
  }
}

// A backward walk asks the file, before it reads them, for the bytes below its window: up to
// read_ahead_len below it, each byte once, asked again when the walk has passed half of what it
// asked for, so that every fill below the first advice is of bytes already asked for. Walks
// forwards and random steps, whose few reads the system need not be told of, ask nothing; nor does
// a backward scan that stops within a window.
TEST(WindowedFileTest, ABackwardWalkAsksAheadForTheBytesItReadsNext) {
  constexpr WindowSizes sizes{
      .align = 16, .first_fill_len = 16, .window_len = 1024, .read_ahead_len = 8192};
  const std::string content = random_bytes(100'000, 6);
  for (const std::size_t step : {1, 40, 511}) {
    SCOPED_TRACE(step);
    auto [window, log] = window_over(content, sizes);
    for (std::uint64_t at = content.size(); at >= step; at -= step) {
      ASSERT_EQ(read_fully(*window, at - step, step), content.substr(at - step, step));
    }
    const auto& advice = log->advice;
    ASSERT_FALSE(advice.empty());
    // Each asks for the bytes just below the one before, down to the file's start.
    EXPECT_EQ(advice.back().offset, 0U);
    for (std::size_t i = 0; i < advice.size(); ++i) {
      EXPECT_GT(advice[i].len, 0U) << i;
      EXPECT_LE(advice[i].len, sizes.read_ahead_len) << i;
      if (i > 0) {
        EXPECT_EQ(advice[i].offset + advice[i].len, advice[i - 1].offset) << i;
        EXPECT_GT(advice[i].reads_before, advice[i - 1].reads_before) << i;
      }
      // No more than read_ahead_len below the fill it was asked with.
      ASSERT_LT(advice[i].reads_before, log->reads.size()) << i;
      EXPECT_LE(log->reads[advice[i].reads_before].first, advice[i].offset + sizes.read_ahead_len)
          << i;
    }
    // The walk asked again each time it had passed about half of what was asked, no sooner.
    EXPECT_LE(advice.size(), content.size() / (sizes.read_ahead_len / 2) + 4);
    EXPECT_GE(advice.size(), content.size() / sizes.read_ahead_len);
    // Every fill below the first advice's top reads bytes asked for before it.
    const std::uint64_t asked_top = advice.front().offset + advice.front().len;
    for (std::size_t read = 0; read < log->reads.size(); ++read) {
      const auto [offset, size] = log->reads[read];
      if (offset >= asked_top) {
        continue;
      }
      std::uint64_t asked_below = asked_top;
      for (const auto& asked : advice) {
        if (asked.reads_before <= read) {
          asked_below = asked.offset;
        }
      }
      EXPECT_GE(offset, asked_below) << "read " << read << " at " << offset;
    }
  }
  const std::size_t chunk = 40;
  const struct {
    const char* walk;
    std::vector<std::uint64_t> offsets;
  } quiet[] = {
      {"forwards", {}},
      // rand's step: a scan back to the line's start and on to its end, here and there.
      {"random steps", {9'000, 8'960, 8'920, 9'040, 3'000, 2'960, 3'040, 75'000, 74'960}},
  };
  std::vector<std::uint64_t> forwards;
  for (std::uint64_t at = 0; at + chunk <= content.size(); at += chunk) {
    forwards.push_back(at);
  }
  for (const auto& [walk, given_offsets] : quiet) {
    SCOPED_TRACE(walk);
    auto [window, log] = window_over(content, sizes);
    for (const std::uint64_t at : given_offsets.empty() ? forwards : given_offsets) {
      ASSERT_EQ(read_fully(*window, at, chunk), content.substr(at, chunk)) << at;
    }
    EXPECT_FALSE(log->reads.empty());
    EXPECT_TRUE(log->advice.empty());
  }
}

// A forward walk tells the file once that it is read in order, as soon as its fills come more
// than a window past its first; a walk that stays within a window, a backward walk
// and random steps, whose reads the system need not read ahead of, tell it nothing.
TEST(WindowedFileTest, AForwardWalkTellsTheFileOnceThatItIsReadInOrder) {
  constexpr WindowSizes sizes{
      .align = 16, .first_fill_len = 16, .window_len = 1024, .read_ahead_len = 8192};
  const std::string content = random_bytes(100'000, 8);
  const std::size_t chunk = 40;
  // `count` chunks from `from` on, upwards or downwards.
  const auto walk = [&](std::uint64_t from, std::uint64_t count, bool upwards) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      offsets.push_back(upwards ? from + i * chunk : from - i * chunk);
    }
    return offsets;
  };
  const struct {
    const char* walk;
    std::vector<std::uint64_t> offsets;
    bool tells;
  } cases[] = {
      {"forwards over the file", walk(0, 2'500, true), true},
      {"forwards from the middle", walk(50'000, 750, true), true},
      {"forwards within a window", walk(0, 10, true), false},
      {"backwards over the file", walk(99'960, 2'500, false), false},
      // rand's step: a scan back to the line's start and on to its end, here and there.
      {"random steps", {9'000, 8'960, 8'920, 9'040, 3'000, 2'960, 3'040, 75'000, 74'960}, false},
  };
  for (const auto& [name, offsets, tells] : cases) {
    SCOPED_TRACE(name);
    auto [window, log] = window_over(content, sizes);
    for (const std::uint64_t at : offsets) {
      ASSERT_EQ(read_fully(*window, at, chunk), content.substr(at, chunk)) << at;
    }
    ASSERT_EQ(log->in_order_advice.size(), tells ? 1U : 0U);
    if (!tells) {
      continue;
    }
    // Told just before the fill that takes the walk more than a window past its first fill, so
    // that the system reads on ahead of that fill.
    const std::size_t told_after = log->in_order_advice.front();
    ASSERT_LT(told_after, log->reads.size());
    const std::uint64_t walk_from = log->reads.front().first + log->reads.front().second;
    for (std::size_t read = 0; read < told_after; ++read) {
      EXPECT_LE(log->reads[read].first + log->reads[read].second, walk_from + sizes.window_len)
          << read;
    }
    const auto [offset, size] = log->reads[told_after];
    EXPECT_GT(offset + size, walk_from + sizes.window_len);
  }
}

// A backward scan that stops soon after it has come down a window, as rand's over a long line
// does, has been asked ahead for no more than it read.
TEST(WindowedFileTest, AShortWalkBackIsAskedAheadNoFartherThanItCame) {
  constexpr WindowSizes sizes{
      .align = 16, .first_fill_len = 16, .window_len = 1024, .read_ahead_len = 32768};
  const std::string content = random_bytes(20'000, 7);
  for (const std::uint64_t walked : {400, 1500, 4000, 9000}) {
    SCOPED_TRACE(walked);
    auto [window, log] = window_over(content, sizes);
    const std::uint64_t top = 15'000;
    for (std::uint64_t at = top; at >= top - walked; at -= 40) {
      ASSERT_EQ(read_fully(*window, at, 40), content.substr(at, 40));
    }
    std::uint64_t lowest_read = top;
    std::uint64_t highest_read = 0;
    for (const auto& [offset, size] : log->reads) {
      lowest_read = std::min(lowest_read, offset);
      highest_read = std::max(highest_read, offset + size);
    }
    if (walked < 1500) {
      EXPECT_TRUE(log->advice.empty());
      continue;
    }
    ASSERT_FALSE(log->advice.empty());
    EXPECT_LE(lowest_read - log->advice.back().offset, highest_read - lowest_read);
    EXPECT_GE(lowest_read - log->advice.back().offset, (highest_read - lowest_read) / 4);
  }
}

// Where the window before holds the line feed before the line that crosses its edge, a fill
// starts at that line feed's 64-byte block walking forwards, and ends just past the block of the
// line feed that ends that line walking backwards: the line then lies whole in the new window.
TEST(WindowedFileTest, AFillThatGoesOnFromAWindowHoldsTheLineThatCrossesItsEdge) {
  std::string content = random_bytes(20'000, 6);
  std::ranges::replace(content, '\n', 'x');
  content[4000] = '\n';
  content[15'000] = '\n';
  {
    auto [window, log] = window_over(content, WindowSizes{});
    ASSERT_EQ(read_fully(*window, 3900, 200), content.substr(3900, 200));
    EXPECT_EQ(log->reads, (Reads{{0, 4096}, {3968, 8192}}));
  }
  auto [window, log] = window_over(content, WindowSizes{});
  ASSERT_EQ(read_fully(*window, 16'384, 200), content.substr(16'384, 200));
  ASSERT_EQ(read_fully(*window, 16'300, 200), content.substr(16'300, 200));
  EXPECT_EQ(log->reads, (Reads{{16'384, 3616}, {16'384 + 64 - 8192, 8192}}));
  ASSERT_EQ(read_fully(*window, 8'000, 200), content.substr(8'000, 200));
  // The window at [8256, 16448) holds its first line feed at 15000: the fill ends at 15040.
  EXPECT_EQ(log->reads.back(), (std::pair<std::uint64_t, std::size_t>{0, 15'040}));
}

TEST(WindowedFileTest, LongReadsAndReadsWithoutWindowsGoStraightToTheFile) {
  const std::string content = random_bytes(100'000, 5);
  auto [plain, plain_log] = window_over(content, std::nullopt);
  plain_log->max_per_read = 100;
  EXPECT_EQ(read_fully(*plain, 10, 300), content.substr(10, 300));
  EXPECT_EQ(read_fully(*plain, 10, 300), content.substr(10, 300));
  EXPECT_EQ(plain_log->reads,
            (Reads{{10, 300}, {110, 200}, {210, 100}, {10, 300}, {110, 200}, {210, 100}}));
  auto [window, log] = window_over(content, WindowSizes{});
  EXPECT_EQ(read_fully(*window, 50'000, 40'000), content.substr(50'000, 40'000));
  EXPECT_EQ(log->reads, (Reads{{50'000, 40'000}}));
}

TEST(WindowedFileTest, ErrorsOfTheFileArePassedOnAndHeldBytesStillServed) {
  auto [window, log] = window_over(random_bytes(1000, 6), tiny);
  EXPECT_EQ(read_fully(*window, 3, 10), log->content.substr(3, 10));
  log->fail_from_read = log->read_count;
  log->read_error = IoError::from_os_code(EIO);
  EXPECT_EQ(read_fully(*window, 20, 10), log->content.substr(20, 10));
  char bytes[10];
  const auto failed = window->bytes_at(500, 10, bytes);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), IoError::from_os_code(EIO));
  // A failed fill leaves nothing behind: the next read of that place asks the file again.
  const std::size_t reads_before = log->read_count;
  EXPECT_EQ(read_fully(*window, 500, 10), "<error>");
  EXPECT_EQ(log->read_count, reads_before + 1);
}

TEST(WindowedFileTest, AShortenedFileIsMetAtTheNextFillNotBefore) {
  auto [window, log] = window_over(random_bytes(1000, 7), tiny);
  const std::string held = log->content.substr(0, 32);
  EXPECT_EQ(read_fully(*window, 0, 4), held.substr(0, 4));
  log->content.resize(10);
  // The window read before the cut still gives what the file held then.
  EXPECT_EQ(read_fully(*window, 20, 12), held.substr(20, 12));
  // A fill past the new end finds nothing: the read gives 0 bytes, as the file itself would.
  EXPECT_EQ(read_fully(*window, 600, 10), "");
  // The other window, read before the cut, is still held.
  EXPECT_EQ(read_fully(*window, 5, 10), held.substr(5, 10));
}

TEST(WindowedFileTest, SizesThatAreNotPowersOfTwoInOrderAreRefused) {
  struct Case {
    WindowSizes sizes;
    bool valid;
  } const cases[] = {
      {WindowSizes{}, true},
      {tiny, true},
      {{.align = 1, .first_fill_len = 1, .window_len = 1}, true},
      {{.align = 24, .first_fill_len = 32, .window_len = 64}, false},
      {{.align = 16, .first_fill_len = 48, .window_len = 64}, false},
      {{.align = 16, .first_fill_len = 32, .window_len = 96}, false},
      {{.align = 0, .first_fill_len = 32, .window_len = 64}, false},
      {{.align = 64, .first_fill_len = 32, .window_len = 64}, false},
      {{.align = 16, .first_fill_len = 128, .window_len = 64}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sizes.valid(), c.valid)
        << c.sizes.align << " " << c.sizes.first_fill_len << " " << c.sizes.window_len;
  }
  EXPECT_DEATH(window_over("abc", WindowSizes{.align = 16, .first_fill_len = 48, .window_len = 64}),
               "");
}

SeededGenerator random = testing::fixed_seed_generator<1>();

TEST(WindowedFileTest, TheReaderOverAWindowReportsAShortenedFileAtTheFillThatMeetsIt) {
  std::string content;
  for (int i = 0; i < 2000; ++i) {
    content += "line " + std::to_string(i) + "\n";
  }
  auto [file, log] = memory_file(content);
  // After the first fill the file is cut to 100 bytes: the lines of that fill still come, and
  // the fill after it reports where it found the end.
  log->change_after_read = 0;
  log->change = [](std::string& bytes) { bytes.resize(100); };
  auto reader = TovikReader::from_file(std::move(file), random, WindowSizes{});
  ASSERT_TRUE(reader.has_value());
  std::string printed;
  IoResult<std::optional<std::string>> line;
  while ((line = reader->read_line(LineStep::Forward)) && line->has_value()) {
    printed += **line + "\n";
  }
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error().kind(), ErrorKind::UnexpectedEof) << step_text(line);
  EXPECT_EQ(printed, content.substr(0, printed.size()));
  EXPECT_GE(printed.size(), 3800u);
  EXPECT_LT(printed.size(), content.size());
}

}  // namespace
}  // namespace tovik
