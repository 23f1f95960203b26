// Tests of the boundary scans: where lines start and end, and which reads find it out.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "reader/tovik_reader.h"
#include "tests/support/chunk_lens.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/line_model.h"
#include "tests/support/memory_file.h"
#include "tests/support/reader_peer.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

using testing::chunk_lens;
using testing::memory_file;
using testing::MemoryFileLog;
using testing::ReaderPeer;
using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;

struct Fixture {
  TovikReader reader;
  std::shared_ptr<MemoryFileLog> log;
};

// The scans draw nothing; the reader needs a source all the same.
testing::NoDraws no_draws;

Fixture make_reader(std::string content, std::size_t chunk_len = default_chunk_len) {
  auto [file, log] = memory_file(std::move(content));
  auto reader = TovikReader::from_file_with_chunk_len(std::move(file), no_draws, chunk_len);
  EXPECT_TRUE(reader.has_value());
  return {std::move(*reader), log};
}

std::uint64_t end_from(TovikReader& reader, std::uint64_t begin) {
  ReaderPeer::set_line_begin(reader, begin);
  return reader.find_end_line().value();
}

std::uint64_t start_from(TovikReader& reader, std::uint64_t begin, LineStep step) {
  ReaderPeer::set_line_begin(reader, begin);
  return reader.find_start_line(step).value();
}

// The failure of a read that found the file's end at `at`, before the `file_len` bytes measured.
std::unexpected<IoError> ends_before_length(std::uint64_t at, std::uint64_t file_len) {
  return std::unexpected(IoError::custom(ErrorKind::UnexpectedEof,
                                         "A read at byte: {} found the end of the file, before "
                                         "the length of {} bytes measured when it was opened",
                                         at, file_len));
}

TEST(FindEndLineTest, EndsAtTheSeparatorOrTheEndOfTheFile) {
  struct Case {
    std::string content;
    std::uint64_t begin;
    std::uint64_t end;
  } cases[] = {
      {"abc", 0, 3},                          // no separator: the end of the file
      {"abc\r\n", 0, 3},                      // the carriage return belongs to the separator
      {"abc\r\n", 5, 5},                      // from the end of the file, at once
      {"abc\r", 0, 4},                        // a carriage return no line feed follows is content
      {"a\rb\n", 0, 3},     {"\nabc", 0, 0},  // an empty first line
      {"\r\nabc", 0, 0},    {"ab\n\ncd", 3, 3},  // an empty line ends where it starts
      {"ab\n\r\ncd", 3, 3}, {"ab\n\r\r\ncd", 3, 4},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk_len : chunk_lens) {
      auto f = make_reader(c.content, chunk_len);
      EXPECT_EQ(end_from(f.reader, c.begin), c.end)
          << ::testing::PrintToString(c.content) << " from " << c.begin << ", chunk " << chunk_len;
    }
  }
}

TEST(FindEndLineTest, EmptyFirstLineReadsNothingBeforeTheStart) {
  for (const std::size_t chunk_len : chunk_lens) {
    auto f = make_reader("\nabc", chunk_len);
    EXPECT_EQ(end_from(f.reader, 0), 0u);
    EXPECT_EQ(f.log->reads, (Reads{{0, std::min<std::size_t>(chunk_len, 4)}}));
  }
}

// A carriage return that ends one chunk and the line feed that opens the next: the line feed's
// chunk no longer holds the byte before it, so one byte is read behind.
TEST(FindEndLineTest, SeparatorSplitAcrossChunksTakesOneLookBehindRead) {
  const std::string split = std::string(199, 'a') + "\r\n" + "tail";
  auto f = make_reader(split);
  EXPECT_EQ(end_from(f.reader, 0), 199u);
  EXPECT_EQ(f.log->reads, (Reads{{0, 200}, {200, 5}, {199, 1}}));

  for (std::uint64_t begin = 1; begin <= 198; ++begin) {
    f.log->reads.clear();
    EXPECT_EQ(end_from(f.reader, begin), 199u) << "from " << begin;
    EXPECT_EQ(f.log->reads.size(), 1u) << "from " << begin;
  }

  auto g = make_reader(std::string(199, 'a') + "\n" + "tail");
  EXPECT_EQ(end_from(g.reader, 0), 199u);
  EXPECT_EQ(start_from(g.reader, 199, LineStep::Forward), 200u);
}

// Another process turns the byte before an empty line into a carriage return once the line's
// first chunk is read: the line feed at the line's start ends it there, whatever lies before.
TEST(FindEndLineTest, LineFeedAtTheLineStartEndsItThereWithoutLookingBehind) {
  for (const std::size_t chunk_len : chunk_lens) {
    auto f = make_reader("ab\n\ncd", chunk_len);
    f.log->change_after_read = 0;
    f.log->change = [](std::string& content) { content[2] = '\r'; };
    EXPECT_EQ(end_from(f.reader, 3), 3u) << "chunk " << chunk_len;
    EXPECT_EQ(f.log->reads, (Reads{{3, std::min<std::size_t>(chunk_len, 3)}}))
        << "chunk " << chunk_len;
  }
}

TEST(FindStartLineTest, BackwardPassesOverThePreviousSeparator) {
  struct Case {
    std::string content;
    std::uint64_t begin;
    std::uint64_t start;
  } cases[] = {
      {"ab\n", 3, 0},  // from the end: the final line feed is passed over
      {"ab\ncd", 5, 3},
      {"\nabc", 1, 0},  // the line feed at 0 is passed over: the empty first
                        // line
      {"a\nb\nc", 4, 2},
      {"a\n\nc", 3, 2},  // back to an empty line
      {"a\r\nb", 3, 0},
      {"x", 1, 0},
      {"ab", 0, 0},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk_len : chunk_lens) {
      auto f = make_reader(c.content, chunk_len);
      EXPECT_EQ(start_from(f.reader, c.begin, LineStep::Backward), c.start)
          << ::testing::PrintToString(c.content) << " from " << c.begin << ", chunk " << chunk_len;
    }
  }
}

TEST(FindStartLineTest, RandomOffsetBelongsToTheLineItsSeparatorEnds) {
  for (const std::size_t chunk_len : chunk_lens) {
    auto f = make_reader("a\nbc", chunk_len);
    EXPECT_EQ(start_from(f.reader, 0, LineStep::Random), 0u);
    EXPECT_EQ(start_from(f.reader, 1, LineStep::Random), 0u);
    EXPECT_EQ(start_from(f.reader, 2, LineStep::Random), 2u);
    EXPECT_EQ(start_from(f.reader, 3, LineStep::Random), 2u);
  }
}

TEST(FindStartLineTest, LongLineReadsItsChunksInOrder) {
  const std::string content = std::string(450, 'x') + "\n" + "next";
  auto f = make_reader(content);
  EXPECT_EQ(end_from(f.reader, 0), 450u);
  EXPECT_EQ(f.log->reads, (Reads{{0, 200}, {200, 200}, {400, 55}}));
  f.log->reads.clear();
  EXPECT_EQ(start_from(f.reader, 451, LineStep::Backward), 0u);
  EXPECT_EQ(f.log->reads, (Reads{{251, 200}, {51, 200}, {0, 51}}));
  for (const std::size_t chunk_len : chunk_lens) {
    auto g = make_reader(content, chunk_len);
    EXPECT_EQ(end_from(g.reader, 0), 450u) << "chunk " << chunk_len;
    EXPECT_EQ(start_from(g.reader, 451, LineStep::Backward), 0u) << "chunk " << chunk_len;
    EXPECT_EQ(start_from(g.reader, 450, LineStep::Forward), 451u) << "chunk " << chunk_len;
  }
}

TEST(FindStartLineTest, ForwardWalkStopsAtTheLengthWhenTheLineFeedsAreGone) {
  for (const std::size_t chunk_len : chunk_lens) {
    auto f = make_reader("abc\ndef\n", chunk_len);
    f.log->content = "abcxdefx";
    EXPECT_EQ(start_from(f.reader, 3, LineStep::Forward), 8u);
  }
}

// Returns a file of line feeds, carriage returns, UTF-8 and the odd line longer than a chunk.
std::string generated_content(std::mt19937& random) {
  const char* pieces[] = {"a", "\r", "\n", "\r\n", "\xc3\xa9", "\xe2\x82\xac"};
  std::string content;
  const int length = 1 + static_cast<int>(random() % 40);
  for (int i = 0; i < length; ++i) {
    content += random() % 8 == 0 ? std::string(150 + random() % 100, 'a') : pieces[random() % 6];
  }
  return content;
}

// Every scan from every place in generated files agrees with the model, at every chunk length.
TEST(LineScanModelTest, ScansAgreeWithTheModelOnGeneratedFiles) {
  std::mt19937 random(42);
  for (int round = 0; round < 60; ++round) {
    const std::string content = generated_content(random);
    const auto lines = testing::model_lines(content);
    for (const std::size_t chunk_len : chunk_lens) {
      auto f = make_reader(content, chunk_len);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(end_from(f.reader, lines[i].begin), lines[i].end);
        if (i + 1 < lines.size()) {
          ReaderPeer::set_on_first_line(f.reader, i == 0);
          ASSERT_EQ(start_from(f.reader, lines[i].end, LineStep::Forward), lines[i + 1].begin);
          ReaderPeer::set_on_first_line(f.reader, false);
          ASSERT_EQ(start_from(f.reader, lines[i + 1].begin, LineStep::Backward), lines[i].begin);
        }
      }
      for (std::uint64_t r = 0; r < content.size(); ++r) {
        ASSERT_EQ(start_from(f.reader, r, LineStep::Random),
                  lines[testing::model_line_at(content, r)].begin)
            << "offset " << r << ", chunk " << chunk_len;
      }
    }
  }
}

// Reading forwards through a generated file shortened to each length after it was measured gives
// exactly the model's lines whose line feed is left, then fails at the cut.
TEST(LineScanModelTest, ForwardWalkOverAShortenedFileGivesEachLineWhoseLineFeedIsLeft) {
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    const std::string content = generated_content(random);
    const auto lines = testing::model_lines(content);
    for (std::size_t cut = 0; cut < content.size(); ++cut) {
      std::size_t left = 0;
      while (left < lines.size() && lines[left].end < content.size() &&
             (content[lines[left].end] == '\n' ? lines[left].end : lines[left].end + 1) < cut) {
        ++left;
      }
      const std::unexpected<IoError> at_cut = ends_before_length(cut, content.size());
      for (const std::size_t chunk_len : {1, 3, 64, 200}) {
        auto f = make_reader(content, chunk_len);
        f.log->content.resize(cut);
        for (std::size_t index = 0; index < left; ++index) {
          ASSERT_EQ(f.reader.read_line(LineStep::Forward), lines[index].text)
              << "cut " << cut << ", chunk " << chunk_len << ", line " << index;
        }
        ASSERT_EQ(f.reader.read_line(LineStep::Forward), at_cut)
            << "cut " << cut << ", chunk " << chunk_len;
      }
    }
  }
}

TEST(ReadBytesTest, FillsTheBufferAndZeroesWhatIsNotThere) {
  auto f = make_reader("hello world");
  std::string buffer(8, '?');
  ASSERT_TRUE(f.reader.read_bytes(6, buffer).has_value());
  EXPECT_EQ(buffer, std::string("world\0\0\0", 8));
  // One read for the bytes before the end; none at all past it.
  EXPECT_EQ(f.log->reads, (Reads{{6, 5}}));
  f.log->reads.clear();
  ASSERT_TRUE(f.reader.read_bytes(11, buffer).has_value());
  EXPECT_EQ(buffer, std::string(8, '\0'));
  EXPECT_TRUE(f.log->reads.empty());
}

TEST(ReadBytesTest, RepeatsShortReadsUntilFilledOrTheSystemSaysEnd) {
  auto f = make_reader("0123456789");
  f.log->max_per_read = 3;
  std::string buffer(10, '?');
  ASSERT_TRUE(f.reader.read_bytes(0, buffer).has_value());
  EXPECT_EQ(buffer, "0123456789");
  EXPECT_EQ(f.log->reads, (Reads{{0, 10}, {3, 7}, {6, 4}, {9, 1}}));

  // Another process shortened the file: the read that meets its end names where it is.
  f.log->content = "0123";
  f.log->reads.clear();
  EXPECT_EQ(f.reader.read_bytes(2, buffer), ends_before_length(4, 10));
  EXPECT_EQ(f.log->reads, (Reads{{2, 8}, {4, 6}}));
}

// The bytes a shortened file no longer has are never made up: every scan and the line's own read
// fail where the read found the end, and the measured length stays in the message.
TEST(ReadBytesTest, FileThatEndsBeforeItsLengthFailsWhereTheReadFoundTheEnd) {
  const std::string three_chunks = std::string(450, 'x') + "\n" + "tail";
  for (const std::size_t per_read : {0, 1, 3}) {
    const auto shaped = [per_read](Fixture f) {
      if (per_read > 0) {
        f.log->max_per_read = per_read;
      }
      return f;
    };
    // Shortened before the first read, inside the line that find_end_line walks.
    auto f = shaped(make_reader("abc\ndef\n", 2));
    f.log->content = "abc\nde";
    ReaderPeer::set_line_begin(f.reader, 4);
    EXPECT_EQ(f.reader.find_end_line(), ends_before_length(6, 8));
    // The same for the Forward and Backward walks.
    ReaderPeer::set_line_begin(f.reader, 7);
    EXPECT_EQ(f.reader.find_start_line(LineStep::Forward), ends_before_length(7, 8));
    ReaderPeer::set_line_begin(f.reader, 8);
    EXPECT_EQ(f.reader.find_start_line(LineStep::Backward), ends_before_length(6, 8));
    // Shortened between two reads of one scan: the second chunk finds 50 bytes and the end.
    auto g = shaped(make_reader(three_chunks));
    const std::size_t first_chunk_reads =
        per_read > 0 ? (default_chunk_len + per_read - 1) / per_read : 1;
    g.log->change_after_read = first_chunk_reads - 1;
    g.log->change = [](std::string& content) { content.resize(250); };
    EXPECT_EQ(g.reader.find_end_line(), ends_before_length(250, 455));
  }
  // Through read_line: the line before the lost part stands, the line that reaches into it fails
  // where its bytes end instead of ending in zeros.
  const std::string lines = "abc\n" + std::string(300, 'd') + "\nghi";
  for (const std::size_t chunk_len : chunk_lens) {
    auto h = make_reader(lines, chunk_len);
    h.log->content.resize(254);
    auto first = h.reader.read_line(LineStep::Forward);
    ASSERT_TRUE(first.has_value() && first->has_value()) << "chunk " << chunk_len;
    EXPECT_EQ(**first, "abc");
    EXPECT_EQ(h.reader.read_line(LineStep::Forward), ends_before_length(254, 308))
        << "chunk " << chunk_len;
  }
}

// A file that measures more than it holds, as many files under /sys do: the forward scans need
// only the bytes up to the line feed they find, so the lines that are there are read; a scan that
// needs a byte the file lacks fails at the read that found the end, not where that read began.
TEST(ReadBytesTest, ForwardScansNeedOnlyTheBytesUpToTheirLineFeed) {
  for (const std::size_t chunk_len : chunk_lens) {
    for (const std::size_t per_read : {0, 1, 4}) {
      SCOPED_TRACE(::testing::Message() << "chunk " << chunk_len << ", per read " << per_read);
      auto f = make_reader(std::string(4096, 'x'), chunk_len);
      f.log->content = "first line\nsecond\r\n";
      if (per_read > 0) {
        f.log->max_per_read = per_read;
      }
      EXPECT_EQ(testing::step_text(f.reader.read_line(LineStep::Forward)), "first line");
      EXPECT_EQ(testing::step_text(f.reader.read_line(LineStep::Forward)), "second");
      EXPECT_EQ(f.reader.read_line(LineStep::Forward), ends_before_length(19, 4096));
    }
  }
  auto g = make_reader(std::string(4096, 'x'));
  g.log->content = "first line\nsecond\r\n";
  g.reader.move_to_end();
  EXPECT_EQ(testing::step_text(g.reader.read_line(LineStep::Backward)),
            "<error: Custom { kind: UnexpectedEof, error: \"A read at byte: 3896 found the end of "
            "the file, before the length of 4096 bytes measured when it was opened\" }>");
}

TEST(ReadBytesTest, ReadErrorsPassUnchangedThroughEveryScan) {
  const IoError failure = IoError::from_os_code(EIO);
  // Fail the first read, and then a later one, of each scan over a line of three chunks.
  for (const std::size_t failing_read : {0, 1, 2}) {
    auto f = make_reader(std::string(450, 'x') + "\n" + std::string(450, 'y'));
    f.log->fail_from_read = failing_read;
    f.log->read_error = failure;
    ReaderPeer::set_line_begin(f.reader, 0);
    EXPECT_EQ(f.reader.find_end_line(), std::unexpected(failure));
    ReaderPeer::set_line_begin(f.reader, 450);
    EXPECT_EQ(f.reader.find_start_line(LineStep::Forward), std::unexpected(failure));
    ReaderPeer::set_line_begin(f.reader, 451);
    EXPECT_EQ(f.reader.find_start_line(LineStep::Backward), std::unexpected(failure));
    ReaderPeer::set_line_begin(f.reader, 900);
    EXPECT_EQ(f.reader.find_start_line(LineStep::Random), std::unexpected(failure));
    std::string buffer(10, '?');
    EXPECT_EQ(f.reader.read_bytes(0, buffer), std::unexpected(failure));
  }
}

}  // namespace
}  // namespace tovik
