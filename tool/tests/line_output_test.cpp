// Tests of standard output's buffer: what each write carries on a terminal and elsewhere, and what
// a failed write does.
#include "tool/line_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "error/try.h"
#include "tests/support/memory_console.h"
#include "tool/line_block.h"

namespace tovik {
namespace {

using testing::MemoryConsole;

constexpr StreamKind buffered_kinds[] = {StreamKind::Pipe, StreamKind::File, StreamKind::Socket,
                                         StreamKind::Other};
constexpr StreamKind every_kind[] = {StreamKind::Terminal, StreamKind::Pipe, StreamKind::File,
                                     StreamKind::Socket, StreamKind::Other};

const char* name_of(StreamKind kind) {
  switch (kind) {
    case StreamKind::Terminal:
      return "terminal";
    case StreamKind::Pipe:
      return "pipe";
    case StreamKind::File:
      return "file";
    case StreamKind::Socket:
      return "socket";
    case StreamKind::Other:
      return "other";
  }
  return "?";
}

MemoryConsole console_of(StreamKind kind) {
  MemoryConsole console;
  console.output_kind = kind;
  return console;
}

std::vector<std::string> output_writes(const MemoryConsole& console) {
  std::vector<std::string> writes;
  for (const auto& [stream, bytes] : console.writes) {
    EXPECT_EQ(stream, StandardStream::Output);
    writes.push_back(bytes);
  }
  return writes;
}

TEST(LineOutputTest, OnATerminalEachLineLeavesWithItsLineFeed) {
  MemoryConsole console = console_of(StreamKind::Terminal);
  LineOutput out(console);
  ASSERT_TRUE(out.write_line("first").has_value());
  ASSERT_TRUE(out.write_line("").has_value());
  ASSERT_TRUE(out.write_line("caf\xc3\xa9").has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{"first\n", "\n", "caf\xc3\xa9\n"}));
  ASSERT_TRUE(out.flush().has_value());
  EXPECT_EQ(console.writes.size(), 3U) << "a flush with nothing held writes nothing";
}

TEST(LineOutputTest, OnATerminalALineThatDoesNotFitTheBufferGoesOutInPieces) {
  MemoryConsole console = console_of(StreamKind::Terminal);
  LineOutput out(console);
  const std::string fits(1023, 'a');
  const std::string too_long(1024, 'b');
  ASSERT_TRUE(out.write_line(fits).has_value());
  ASSERT_TRUE(out.write_line(too_long).has_value());
  EXPECT_EQ(output_writes(console), (std::vector<std::string>{fits + "\n", too_long, "\n"}));
}

TEST(LineOutputTest, ElsewhereLinesWaitForAFullBlockOrTheFlush) {
  for (const StreamKind kind : buffered_kinds) {
    SCOPED_TRACE(name_of(kind));
    const std::size_t block = LineOutput::capacity_for(kind);
    MemoryConsole console = console_of(kind);
    LineOutput out(console);
    ASSERT_TRUE(out.write_line("first").has_value());
    ASSERT_TRUE(out.write_line("").has_value());
    EXPECT_TRUE(console.writes.empty());
    // Seven bytes held, and a line that fills the block to the byte with its line feed: the
    // block goes out at once.
    ASSERT_TRUE(out.write_line(std::string(block - 8, 'x')).has_value());
    EXPECT_EQ(output_writes(console),
              (std::vector<std::string>{"first\n\n" + std::string(block - 8, 'x') + "\n"}));
    ASSERT_TRUE(out.write_line("last").has_value());
    ASSERT_TRUE(out.flush().has_value());
    ASSERT_TRUE(out.flush().has_value());
    EXPECT_EQ(output_writes(console).back(), "last\n");
    EXPECT_EQ(console.writes.size(), 2U);
  }
}

// A block is half of what the pipe or the socket's send buffer holds, so that the reader takes one
// while the next is made, and fills a pipe of 64 KiB, or one whose size is not known, in one
// write; a file takes larger blocks, and a socket at most a file's; no block makes a run's memory
// grow by more than a MiB.
TEST(LineOutputTest, EachKindOfOutputHasABlockOfItsOwnSize) {
  constexpr std::size_t kib = 1024;
  const struct {
    std::size_t room;
    std::size_t pipe_block;
    std::size_t socket_block;
  } rooms[] = {
      {0, 64 * kib, 64 * kib},
      {4 * kib, 64 * kib, 64 * kib},
      {64 * kib, 64 * kib, 64 * kib},
      {128 * kib, 64 * kib, 64 * kib},
      {208 * kib, 104 * kib, 104 * kib},
      {256 * kib, 128 * kib, 128 * kib},
      {1024 * kib, 512 * kib, 256 * kib},
      {16384 * kib, 512 * kib, 256 * kib},
  };
  for (const auto& room : rooms) {
    EXPECT_EQ(LineOutput::capacity_for(StreamKind::Pipe, room.room), room.pipe_block) << room.room;
    EXPECT_EQ(LineOutput::capacity_for(StreamKind::Socket, room.room), room.socket_block)
        << room.room;
  }
  EXPECT_GT(LineOutput::capacity_for(StreamKind::File), LineOutput::capacity_for(StreamKind::Pipe));
  for (const StreamKind kind : every_kind) {
    EXPECT_LE(LineOutput::capacity_for(kind, std::size_t{1} << 30), std::size_t{1} << 20)
        << name_of(kind);
  }
}

// Only a pipe is asked for room, once, at the first line, before anything is written: an output
// that is given no line, or only flushed, leaves its pipe as it was. What the pipe grants changes
// the size of the writes and nothing else: a pipe that refuses, or whose size is not known, gets
// the same bytes in blocks that fill a pipe of 64 KiB.
TEST(LineOutputTest, APipeIsAskedForRoomAtTheFirstLineAndWhatItGrantsChangesOnlyTheWrites) {
  const std::vector<std::pair<StandardStream, std::size_t>> asked = {
      {StandardStream::Output, LineOutput::pipe_room_wanted}};
  const struct {
    const char* name;
    void (*first)(LineOutput& out);
  } firsts[] = {
      {"write_line", [](LineOutput& out) { ASSERT_TRUE(out.write_line("a").has_value()); }},
      {"write_lines",
       [](LineOutput& out) { ASSERT_TRUE(out.write_lines(LineRun("a\nb\n")).has_value()); }},
      {"write_lines_last_first",
       [](LineOutput& out) {
         ASSERT_TRUE(out.write_lines_last_first(LineRun("a\nb\n")).has_value());
       }},
  };
  for (const StreamKind kind : every_kind) {
    for (const auto& first : firsts) {
      SCOPED_TRACE(std::string(name_of(kind)) + ", " + first.name);
      MemoryConsole console = console_of(kind);
      LineOutput out(console);
      ASSERT_TRUE(out.flush().has_value());
      EXPECT_TRUE(console.pipe_requests.empty());
      first.first(out);
      EXPECT_TRUE(console.writes.empty() || kind == StreamKind::Terminal);
      EXPECT_EQ(console.pipe_requests, kind == StreamKind::Pipe ? asked : decltype(asked){});
      ASSERT_TRUE(out.write_line("c").has_value());
      ASSERT_TRUE(out.flush().has_value());
      EXPECT_EQ(console.pipe_requests.size(), kind == StreamKind::Pipe ? 1U : 0U);
    }
  }
  std::mt19937 random(21);
  std::uniform_int_distribution<std::size_t> size(0, 3000);
  std::string lines;
  while (lines.size() < 3 * LineOutput::pipe_room_wanted) {
    lines += std::string(size(random), 'p') + "\r\n";
  }
  std::string expected = lines;
  std::erase(expected, '\r');
  for (const std::size_t granted : {std::size_t{0}, std::size_t{64} * 1024, std::size_t{256} * 1024,
                                    LineOutput::pipe_room_wanted}) {
    SCOPED_TRACE(granted);
    for (const StreamKind kind : {StreamKind::Pipe, StreamKind::Socket}) {
      SCOPED_TRACE(name_of(kind));
      MemoryConsole console = console_of(kind);
      console.pipe_room = granted;
      console.send_room = granted;
      {
        LineOutput out(console);
        ASSERT_TRUE(out.write_lines(LineRun(lines)).has_value());
        ASSERT_TRUE(out.flush().has_value());
      }
      EXPECT_EQ(console.output, expected);
      const std::size_t block = LineOutput::capacity_for(kind, granted);
      ASSERT_FALSE(console.writes.empty());
      for (std::size_t i = 0; i + 1 < console.writes.size(); ++i) {
        EXPECT_EQ(console.writes[i].second.size(), block) << "write " << i;
      }
    }
  }
}

// Lines of every size up to several blocks, in random order: the bytes out are the lines, each
// write but the flush at the end carries at least a block, and on a terminal every line is out
// when write_line returns.
TEST(LineOutputTest, ManyLinesOfEverySizeComeOutWhole) {
  for (const StreamKind kind : every_kind) {
    SCOPED_TRACE(name_of(kind));
    const std::size_t block = LineOutput::capacity_for(kind);
    const bool on_terminal = kind == StreamKind::Terminal;
    std::mt19937 random(14);
    std::uniform_int_distribution<std::size_t> small(0, 300);
    std::uniform_int_distribution<std::size_t> large(0, 3 * block);
    MemoryConsole console = console_of(kind);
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
  for (const StreamKind kind : every_kind) {
    SCOPED_TRACE(name_of(kind));
    MemoryConsole console = console_of(kind);
    console.output_failure = IoError::from_os_code(ENOSPC);
    console.output_room = 100;
    LineOutput out(console);
    const std::string line(99, 'x');
    IoResult<void> written;
    std::size_t lines_written = 0;
    while ((written = out.write_line(line)) && lines_written < 100000) {
      ++lines_written;
    }
    EXPECT_EQ(written, std::unexpected(IoError::from_os_code(ENOSPC)));
    EXPECT_EQ(lines_written,
              kind == StreamKind::Terminal ? 1U : LineOutput::capacity_for(kind) / 100);
    EXPECT_EQ(console.output, line + "\n");
    EXPECT_TRUE(out.flush().has_value());
    EXPECT_EQ(console.failed_output_writes, 1U);
  }
}

TEST(LineOutputTest, FailedWriteOfALongLineIsReturnedUnchanged) {
  for (const StreamKind kind : every_kind) {
    SCOPED_TRACE(name_of(kind));
    MemoryConsole console = console_of(kind);
    console.output_failure = IoError::from_os_code(ENOSPC);
    LineOutput out(console);
    EXPECT_EQ(out.write_line(std::string(3 * LineOutput::capacity_for(kind), 'x')),
              std::unexpected(IoError::from_os_code(ENOSPC)));
    EXPECT_EQ(console.failed_output_writes, 1U);
  }
}

// Lines written together, in their order or last-first, come out as each written by itself: a
// carriage return dropped only just before a line feed, every line ending in one line feed, the
// same writes on a terminal, and runs longer than a block whole.
TEST(LineOutputTest, LinesWrittenTogetherComeOutAsEachWrittenAlone) {
  struct Case {
    bool last_first = false;
    std::string lines;
    /// The lines in the order they come out.
    std::vector<std::string> each;
  };
  const std::string long_run(3 * LineOutput::capacity_for(StreamKind::File), 'z');
  const std::string to_pipe_block_end(LineOutput::capacity_for(StreamKind::Pipe) - 1, 'p');
  const std::string to_file_block_end(LineOutput::capacity_for(StreamKind::File) - 1, 'f');
  const Case cases[] = {
      {false, "", {}},
      {false, "a\n", {"a"}},
      {false, "a\r\n", {"a"}},
      {false, "\r\n\n\r\n", {"", "", ""}},
      {false, "a\r\r\n", {"a\r"}},
      {false, "a\rb\nc\r", {"a\rb", "c\r"}},
      {false, "\rlast", {"\rlast"}},
      {false, "one\r\ntwo\nthree", {"one", "two", "three"}},
      {false, "x\n" + long_run + "\r\n" + long_run + "\n", {"x", long_run, long_run}},
      // A block's last byte a carriage return whose line feed comes after the block.
      {false, to_pipe_block_end + "\r\nb\r\n", {to_pipe_block_end, "b"}},
      {false, to_file_block_end + "\r\nb\r\n", {to_file_block_end, "b"}},
      {true, "", {}},
      {true, "a\n", {"a"}},
      {true, "\r\n\n\r\n", {"", "", ""}},
      {true, "a\r\r\nb\rc\n", {"b\rc", "a\r"}},
      {true, "one\r\ntwo\n\rthree\r\n", {"\rthree", "two", "one"}},
      {true, "x\n" + long_run + "\r\n", {long_run, "x"}},
  };
  for (const StreamKind kind : every_kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(kind)) + (c.last_first ? " last-first " : " ") +
                   ::testing::PrintToString(c.lines.substr(0, 20)));
      MemoryConsole together = console_of(kind);
      MemoryConsole alone = console_of(kind);
      {
        LineOutput out(together);
        const LineRun run(c.lines);
        ASSERT_TRUE(
            (c.last_first ? out.write_lines_last_first(run) : out.write_lines(run)).has_value());
        ASSERT_TRUE(out.flush().has_value());
      }
      {
        LineOutput out(alone);
        for (const std::string& line : c.each) {
          ASSERT_TRUE(out.write_line(line).has_value());
        }
        ASSERT_TRUE(out.flush().has_value());
      }
      EXPECT_EQ(together.output, alone.output);
      if (kind == StreamKind::Terminal) {
        EXPECT_EQ(output_writes(together), output_writes(alone));
      }
    }
  }
}

TEST(LineOutputTest, FailedWriteOfLinesWrittenTogetherIsReturnedOnce) {
  MemoryConsole console = console_of(StreamKind::Pipe);
  console.output_failure = IoError::from_os_code(EPIPE);
  console.output_room = 10;
  LineOutput out(console);
  const std::string lines(LineOutput::capacity_for(StreamKind::Pipe) * 2, '\n');
  const IoResult<void> written = out.write_lines(LineRun(lines));
  EXPECT_EQ(written, std::unexpected(IoError::from_os_code(EPIPE)));
  EXPECT_EQ(console.failed_output_writes, 1U);
  EXPECT_TRUE(out.flush().has_value()) << "what the buffer held is dropped";
}

// A run of whole lines for write_lines and write_lines_last_first, and its lines as write_line
// takes them: lines empty, short, across one or two stretches of the line feed masks, longer than
// a block, ending in LF or CRLF, with carriage returns inside, runs of empty lines or lines of a
// lone carriage return, totalling a few bytes or up to three blocks.
struct GeneratedRun {
  std::string bytes;
  std::vector<std::string> in_order;
};

GeneratedRun generated_run(std::mt19937& random, std::size_t block) {
  const std::size_t longest[] = {0, 3, 8, 40, 70, 140, 300};
  GeneratedRun run;
  const std::size_t size = random() % 3 == 0 ? random() % 200 : random() % (3 * block);
  // Runs of empty lines come in stretches of a line each: of no text or a lone carriage return,
  // ending in LF, CRLF or either.
  std::size_t empty_left = 0;
  std::uint32_t empty_kind = 0;
  while (run.bytes.size() < size) {
    if (empty_left == 0 && random() % 10 == 0) {
      empty_left = 1 + random() % (random() % 4 == 0 ? 300 : 12);
      empty_kind = random() % 3;
    }
    const bool empty = empty_left > 0;
    empty_left -= empty ? 1 : 0;
    const std::size_t len = empty && empty_kind != 0 ? random() % 6 / 5
                            : empty                  ? 0
                            : random() % 50 == 0     ? block + random() % block
                                                     : random() % (longest[random() % 7] + 1);
    std::string line(len, 'a');
    for (char& byte : line) {
      byte = empty || random() % 16 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
    }
    const bool crlf = empty && empty_kind < 2 ? empty_kind == 1 : random() % 2 == 0;
    run.bytes += line + (crlf ? "\r\n" : "\n");
    // A carriage return that ends a line's text stands before its line feed, and is taken as
    // the separator's.
    if (!crlf && line.ends_with('\r')) {
      line.pop_back();
    }
    run.in_order.push_back(line);
  }
  return run;
}

// What the console saw when `before` and then what `write_run` writes went to a LineOutput for
// `kind`, into an output that takes `room` bytes and then fails when room is set: the writes, the
// bytes, how the run ended and how many writes failed.
template <typename WriteRun>
auto written_to(StreamKind kind, const std::string& before, std::optional<std::size_t> room,
                const WriteRun& write_run) {
  MemoryConsole console = console_of(kind);
  if (room) {
    console.output_failure = IoError::from_os_code(ENOSPC);
    console.output_room = *room;
  }
  LineOutput out(console);
  IoResult<void> ended = out.write_line(before);
  if (ended) {
    ended = write_run(out);
  }
  if (ended) {
    ended = out.flush();
  } else {
    EXPECT_TRUE(out.flush().has_value()) << "what the buffer held is dropped";
  }
  return std::tuple(output_writes(console), console.output, ended, console.failed_output_writes);
}

// Lines written together, in their order or last-first, come out as each written alone in that
// order: the same bytes in the same writes, from every fill of the block before them, and, where
// the output takes only so much, the same failure once, the same bytes before it and nothing more
// at the flush. Each run is held in a heap block of its own size, so that the address sanitizer
// sees a read past it.
TEST(LineOutputTest, LinesWrittenTogetherMakeTheWritesOfEachWrittenAlone) {
  std::mt19937 random(31);
  for (const StreamKind kind : every_kind) {
    const std::size_t block = LineOutput::capacity_for(kind);
    for (int i = 0; i < (kind == StreamKind::File ? 16 : 80); ++i) {
      const bool last_first = i % 4 < 2;
      const GeneratedRun run = generated_run(random, block);
      const auto held = std::make_unique<char[]>(run.bytes.size());
      std::copy(run.bytes.begin(), run.bytes.end(), held.get());
      const std::string before(random() % block, 'b');
      const std::optional<std::size_t> room =
          i % 2 == 1 ? std::optional(random() % (before.size() + run.bytes.size() + 2))
                     : std::nullopt;
      SCOPED_TRACE(std::string(name_of(kind)) + (last_first ? " last-first" : "") + ", run " +
                   std::to_string(i) + " of " + std::to_string(run.bytes.size()) + " bytes after " +
                   std::to_string(before.size()) +
                   (room ? ", room " + std::to_string(*room) : std::string()));
      const auto together = written_to(kind, before, room, [&](LineOutput& out) {
        const LineRun lines(std::string_view(held.get(), run.bytes.size()));
        return last_first ? out.write_lines_last_first(lines) : out.write_lines(lines);
      });
      const auto alone = written_to(kind, before, room, [&](LineOutput& out) -> IoResult<void> {
        for (std::size_t at = 0; at < run.in_order.size(); ++at) {
          TRY(out.write_line(run.in_order[last_first ? run.in_order.size() - 1 - at : at]));
        }
        return {};
      });
      if (last_first || kind == StreamKind::Terminal) {
        ASSERT_EQ(together, alone);
        continue;
      }
      // In order into a block, a line longer than a block goes out in blocks, where alone it goes
      // out whole: the same bytes and the same failure, with every write but the last a full
      // block.
      ASSERT_EQ(std::get<1>(together), std::get<1>(alone));
      ASSERT_EQ(std::get<2>(together), std::get<2>(alone));
      ASSERT_EQ(std::get<3>(together), std::get<3>(alone));
      const std::vector<std::string>& writes = std::get<0>(together);
      for (std::size_t at = 0; at + 1 < writes.size(); ++at) {
        ASSERT_EQ(writes[at].size(), block) << "write " << at;
      }
    }
  }
}

// Every run that one text of dense line feeds and carriage returns starts, ending at each of its
// line feeds in turn, written last-first, so that the run's end, its first line, each CRLF and
// each long line fall at every place of the stretches that the pass takes at once; after a block
// filled to leave no room, a little, or about what a stretch of short lines needs. Each run is
// held in a heap block of its own size, so that the address sanitizer sees a read past it.
TEST(LineOutputTest, LinesWrittenLastFirstTogetherEndingAtEveryPlaceMakeTheWritesOfEachAlone) {
  std::mt19937 random(32);
  const auto dense = [&](std::size_t len) {
    std::string bytes(len, 'a');
    for (char& byte : bytes) {
      const auto choice = random() % 8;
      byte = choice == 0 ? '\n' : choice == 1 ? '\r' : 'a';
    }
    return bytes;
  };
  // Empty lines ending in LF or CRLF, and lines of a lone carriage return.
  const auto empty_lines = [&](std::size_t len) {
    std::string bytes;
    while (bytes.size() < len) {
      const auto choice = random() % 5;
      bytes += choice < 2 ? "\n" : choice < 4 ? "\r\n" : "\r\r\n";
    }
    return bytes;
  };
  // Lines of nearly two stretches, which a stretch's lines may take whole, and one longer; runs of
  // empty lines across stretches.
  const std::string text = dense(100) + "\n" + std::string(120, 'l') + "\r\n" + dense(60) + "\n" +
                           std::string(126, 'm') + "\n" + std::string(70, 'n') + "\r\n" +
                           dense(40) + "\n" + std::string(150, 'o') + "\n" + dense(100) +
                           std::string(70, '\n') + "a\n" + empty_lines(90) + "\n";
  const std::size_t block = LineOutput::capacity_for(StreamKind::Pipe);
  // About two stretches, what a stretch's lines take, and about the room past which the short
  // lines go in with no other test.
  constexpr std::size_t two_stretches = 2 * LinesLastFirst::stretch_len;
  constexpr std::size_t room = LineBlock::short_lines_room;
  for (const std::size_t left :
       {std::size_t{1}, std::size_t{2}, std::size_t{40}, std::size_t{100}, std::size_t{120},
        two_stretches - 1, two_stretches, two_stretches + 1, std::size_t{140}, std::size_t{150},
        room - 5, room - 2, room - 1, room, room + 1, room + 2, std::size_t{200},
        std::size_t{300}}) {
    const std::string before(block - left, 'b');
    for (std::size_t end = 0; end < text.size(); ++end) {
      if (text[end] != '\n') {
        continue;
      }
      const auto held = std::make_unique<char[]>(end + 1);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end) + 1, held.get());
      std::vector<std::string> last_first;
      for (std::size_t start = 0; start <= end;) {
        const std::size_t separator = text.find('\n', start);
        const std::size_t stop =
            separator > start && text[separator - 1] == '\r' ? separator - 1 : separator;
        last_first.insert(last_first.begin(), text.substr(start, stop - start));
        start = separator + 1;
      }
      SCOPED_TRACE(std::to_string(left) + " left, run of " + std::to_string(end + 1));
      ASSERT_EQ(written_to(StreamKind::Pipe, before, std::nullopt,
                           [&](LineOutput& out) {
                             return out.write_lines_last_first(
                                 LineRun(std::string_view(held.get(), end + 1)));
                           }),
                written_to(StreamKind::Pipe, before, std::nullopt,
                           [&](LineOutput& out) -> IoResult<void> {
                             for (const std::string& line : last_first) {
                               TRY(out.write_line(line));
                             }
                             return {};
                           }));
    }
  }
}

}  // namespace
}  // namespace tovik
