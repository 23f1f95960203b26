// Tests of line stepping: the lines each kind of step hands out, in any order, against the model.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <random>

#include "reader/tovik_reader.h"
#include "reader/uniform_random.h"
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
using testing::ModelLine;
using testing::ReaderPeer;
using testing::step_text;
using Lines = std::vector<std::string>;

// The source of readers that take no random step; a test that takes them brings its own.
testing::NoDraws no_draws;

// With `window`, the reader reads through a read window of those sizes, as the tool's does.
TovikReader make_reader(std::string content, std::size_t chunk_len = default_chunk_len,
                        std::shared_ptr<MemoryFileLog>* log_out = nullptr,
                        RandomBits& random = no_draws,
                        std::optional<WindowSizes> window = std::nullopt) {
  auto [file, log] = memory_file(std::move(content));
  if (log_out) {
    *log_out = log;
  }
  return std::move(
      *TovikReader::from_file_with_chunk_len(std::move(file), random, chunk_len, window));
}

Lines read_all(TovikReader& reader, LineStep step) {
  Lines lines;
  while (true) {
    auto line = reader.read_line(step);
    EXPECT_TRUE(line.has_value());
    if (!line.has_value() || !line->has_value()) {
      return lines;
    }
    lines.push_back(**line);
  }
}

TEST(ReadLineTest, ForwardFromTheStartAndBackwardFromTheEnd) {
  struct Case {
    std::string content;
    Lines forward;
    Lines backward;
  } cases[] = {
      {"a\nb\nc", {"a", "b", "c"}, {"c", "b", "a"}},
      {"abc\n", {"abc", ""}, {"abc"}},
      {"a\r\nb\r\n", {"a", "b", ""}, {"b", "a"}},
      {"x\n\ny", {"x", "", "y"}, {"y", "", "x"}},
      {"\nabc", {"", "abc"}, {"abc", ""}},
      {"\r\nabc\r\n", {"", "abc", ""}, {"abc", ""}},
      {"\n", {"", ""}, {""}},
      {"\n\n", {"", "", ""}, {"", ""}},
      {"abc\r", {"abc\r"}, {"abc\r"}},
      {"x", {"x"}, {"x"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk_len : chunk_lens) {
      TovikReader reader = make_reader(c.content, chunk_len);
      EXPECT_EQ(read_all(reader, LineStep::Forward), c.forward)
          << ::testing::PrintToString(c.content) << ", chunk " << chunk_len;
      reader.move_to_end();
      EXPECT_EQ(read_all(reader, LineStep::Backward), c.backward)
          << ::testing::PrintToString(c.content) << ", chunk " << chunk_len;
      // At either edge the step changes nothing and keeps saying so.
      EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "<no line>");
    }
  }
}

TEST(ReadLineTest, RandomStepOnOneLineWithoutSeparatorAlwaysReturnsIt) {
  SeededGenerator random = testing::fixed_seed_generator<1>();
  TovikReader reader = make_reader("only line", 3, nullptr, random);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(step_text(reader.read_line(LineStep::Random)), "only line");
  }
}

TEST(ReadLineTest, LineThatIsNotUtf8FailsWithItsOffsetsAndWhereItBreaks) {
  struct Case {
    std::string content;
    LineStep step;
    std::string message;
  } cases[] = {
      {"ab\nxy\xffzw\nq", LineStep::Backward,
       "The line starting at byte: 3 and ending at byte: 8 is not valid UTF-8. Conversion error: "
       "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xc3\x28xyz", LineStep::Forward,
       "The line starting at byte: 0 and ending at byte: 5 is not valid UTF-8. Conversion error: "
       "invalid utf-8 sequence of 1 bytes from index 0"},
      {"abc\xe2\r\nnext", LineStep::Forward,
       "The line starting at byte: 0 and ending at byte: 4 is not valid UTF-8. Conversion error: "
       "incomplete utf-8 byte sequence from index 3"},
      {"\xe0\x80", LineStep::Forward,
       "The line starting at byte: 0 and ending at byte: 2 is not valid UTF-8. Conversion error: "
       "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ok \xf0\x9f\x98x\n", LineStep::Forward,
       "The line starting at byte: 0 and ending at byte: 7 is not valid UTF-8. Conversion error: "
       "invalid utf-8 sequence of 3 bytes from index 3"},
  };
  for (const Case& c : cases) {
    TovikReader reader = make_reader(c.content);
    if (c.step == LineStep::Backward) {
      reader.move_to_end();
      ASSERT_EQ(step_text(reader.read_line(LineStep::Backward)), "q");
    }
    const auto line = reader.read_line(c.step);
    ASSERT_FALSE(line.has_value()) << c.message;
    // The message holds nothing that quoting would change.
    EXPECT_EQ(line.error().render(""), "Custom { kind: Other, error: \"" + c.message + "\" }");
  }
}

// Offsets are 64-bit all the way to the report: lines that lie past 4 GiB are named exactly.
TEST(ReadLineTest, OffsetsPastFourGibibytesReachTheMessage) {
  auto [file, log] = memory_file("\nfirst\nbad\xff here\nlast\n");
  log->zeros_before = (std::uint64_t{1} << 32) + 1000;
  auto reader = std::move(*TovikReader::from_file(std::move(file), no_draws));
  reader.move_to_end();
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "last");
  const auto line = reader.read_line(LineStep::Backward);
  ASSERT_FALSE(line.has_value());
  // The content starts at 4294968296 with its line feed; "bad" starts 7 bytes into it.
  EXPECT_EQ(line.error().message(),
            "The line starting at byte: 4294968303 and ending at byte: 4294968312 is not valid "
            "UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index 3");
}

TEST(ReadLineTest, FailedScanKeepsTheOffsetsStoredBeforeIt) {
  std::shared_ptr<MemoryFileLog> log;
  TovikReader reader = make_reader("one\ntwo\nthree", default_chunk_len, &log);
  reader.move_to_end();
  ASSERT_EQ(step_text(reader.read_line(LineStep::Backward)), "three");
  log->fail_from_read = log->read_count;
  log->read_error = IoError::from_os_code(EIO);
  EXPECT_EQ(reader.read_line(LineStep::Backward), std::unexpected(IoError::from_os_code(EIO)));
  EXPECT_EQ(ReaderPeer::line_end(reader), 8u);
  EXPECT_EQ(ReaderPeer::line_begin(reader), 8u);
}

// Another process rewrites the line feed before an empty line as a carriage return between the
// backward scan that finds the line's start and the scan for its end: the step still hands out
// the empty line, never an end before its start.
TEST(ReadLineTest, LineStartFoundBeforeTheByteBeforeItChangesKeepsItsEndAtOrAfterIt) {
  std::shared_ptr<MemoryFileLog> log;
  TovikReader reader = make_reader("ab\n\ncd", default_chunk_len, &log);
  reader.move_to_end();
  ASSERT_EQ(step_text(reader.read_line(LineStep::Backward)), "cd");
  // The next step's first read is the backward scan's.
  log->change_after_read = log->read_count;
  log->change = [](std::string& content) { content[2] = '\r'; };
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "");
  EXPECT_EQ(ReaderPeer::line_begin(reader), 3u);
  EXPECT_EQ(ReaderPeer::line_end(reader), 3u);
}

// The model's view of a step from the current line, found through model_line_at.
std::optional<std::size_t> model_step(std::string_view content, LineStep step, std::uint64_t begin,
                                      std::uint64_t end, bool started) {
  if (step == LineStep::Forward) {
    if (end == content.size()) {
      return std::nullopt;
    }
    return started ? testing::model_line_at(content, end) + 1 : 0;
  }
  if (begin == 0) {
    return std::nullopt;
  }
  return testing::model_line_at(content, begin - 1);
}

std::string generated_file(std::mt19937& random) {
  const char* pieces[] = {"a",    "b",        "\r",           "\n",
                          "\r\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  std::string content;
  const int length = 1 + static_cast<int>(random() % 30);
  for (int i = 0; i < length; ++i) {
    // Long runs put separators, and split carriage return and line feed pairs, on every chunk
    // boundary as the files vary.
    content += random() % 6 == 0 ? std::string(150 + random() % 851, 'a') : pieces[random() % 8];
  }
  return content;
}

// Returns every chunk length of the model test with every window of `windows`.
std::vector<std::pair<std::size_t, std::optional<WindowSizes>>> chunk_and_window_pairs(
    std::span<const std::optional<WindowSizes>> windows) {
  std::vector<std::pair<std::size_t, std::optional<WindowSizes>>> pairs;
  for (const std::size_t chunk_len : chunk_lens) {
    for (const auto& window : windows) {
      pairs.emplace_back(chunk_len, window);
    }
  }
  return pairs;
}

TEST(ReadLineModelTest, EveryStepAgreesWithTheModelOnGeneratedFiles) {
  std::mt19937 random(7);
  SeededGenerator step_random = testing::fixed_seed_generator<99>();
  for (int round = 0; round < 150; ++round) {
    const std::string content = generated_file(random);
    const auto lines = testing::model_lines(content);
    const bool final_separator = content.back() == '\n';
    // The reader alone, and over windows whose edges fall among its chunks: small ones that
    // even a chunk of 200 fills at once, and ones that long lines are read around.
    const std::optional<WindowSizes> windows[] = {
        std::nullopt, WindowSizes{.align = 4, .first_fill_len = 8, .window_len = 512},
        WindowSizes{.align = 1, .first_fill_len = 1, .window_len = 16}};
    for (const auto& [chunk_len, window] : chunk_and_window_pairs(windows)) {
      TovikReader reader = make_reader(content, chunk_len, nullptr, step_random, window);
      Lines forward;
      for (const ModelLine& line : lines) {
        forward.push_back(line.text);
      }
      EXPECT_EQ(read_all(reader, LineStep::Forward), forward);
      reader.move_to_end();
      Lines backward;
      for (const ModelLine& line : testing::model_lines_backward(content)) {
        backward.push_back(line.text);
      }
      EXPECT_EQ(read_all(reader, LineStep::Backward), backward);

      // A mixed walk: after every successful step the current line is the returned line, so the
      // next step of any kind moves from it.
      reader.move_to_start();
      bool started = false;
      // Every other step reads into one string kept across the walk, as the tool's walks do.
      std::string reused = "left from before";
      const auto step_line = [&](LineStep step,
                                 bool into_reused) -> IoResult<std::optional<std::string>> {
        if (!into_reused) {
          return reader.read_line(step);
        }
        const std::string before = reused;
        const IoResult<bool> stepped = reader.read_line_into(step, reused);
        if (!stepped) {
          return std::unexpected(stepped.error());
        }
        if (!*stepped) {
          EXPECT_EQ(reused, before) << "a step at the edge leaves the string as it was";
          return std::nullopt;
        }
        return reused;
      };
      for (int step_index = 0; step_index < 40; ++step_index) {
        const int choice = static_cast<int>(random() % 10);
        if (choice == 0) {
          reader.move_to_start();
          started = false;
          continue;
        }
        if (choice == 1) {
          reader.move_to_end();
          started = true;
          continue;
        }
        const LineStep step = choice < 5   ? LineStep::Forward
                              : choice < 8 ? LineStep::Backward
                                           : LineStep::Random;
        const std::uint64_t begin = ReaderPeer::line_begin(reader);
        const std::uint64_t end = ReaderPeer::line_end(reader);
        const auto line = step_line(step, step_index % 2 == 1);
        ASSERT_TRUE(line.has_value()) << line.error().render("");
        if (step == LineStep::Random) {
          ASSERT_TRUE(line->has_value());
          const std::size_t index = testing::model_line_at(content, ReaderPeer::line_begin(reader));
          ASSERT_LT(index, lines.size());
          EXPECT_EQ(lines[index], (ModelLine{ReaderPeer::line_begin(reader),
                                             ReaderPeer::line_end(reader), **line}));
          EXPECT_FALSE(final_separator && index + 1 == lines.size())
              << "the empty line after the final separator is never drawn";
        } else {
          const auto expected = model_step(content, step, begin, end, started);
          ASSERT_EQ(line->has_value(), expected.has_value())
              << ::testing::PrintToString(content) << " step " << static_cast<int>(step) << " from "
              << begin << ".." << end << ", chunk " << chunk_len;
          if (expected) {
            EXPECT_EQ(lines[*expected], (ModelLine{ReaderPeer::line_begin(reader),
                                                   ReaderPeer::line_end(reader), **line}));
          } else {
            EXPECT_EQ(ReaderPeer::line_begin(reader), begin);
            EXPECT_EQ(ReaderPeer::line_end(reader), end);
          }
        }
        started = started || (line->has_value());
        ASSERT_LE(ReaderPeer::line_begin(reader), ReaderPeer::line_end(reader));
        ASSERT_LE(ReaderPeer::line_end(reader), ReaderPeer::file_len(reader));
      }
    }
  }
}

// Walks a reader of `content` through windows of `sizes` from the start forwards or from the
// end backwards, expecting the model's lines, and returns its file's log.
std::shared_ptr<MemoryFileLog> walk_as_the_model(const std::string& content, LineStep step,
                                                 const WindowSizes& sizes) {
  std::shared_ptr<MemoryFileLog> log;
  TovikReader reader = make_reader(content, default_chunk_len, &log, no_draws, sizes);
  if (step == LineStep::Backward) {
    reader.move_to_end();
  }
  Lines expected;
  for (const ModelLine& line : step == LineStep::Forward ? testing::model_lines(content)
                                                         : testing::model_lines_backward(content)) {
    expected.push_back(line.text);
  }
  EXPECT_EQ(read_all(reader, step), expected) << static_cast<int>(step);
  return log;
}

// Returns how many bytes of the file the reads that `log` holds delivered.
std::uint64_t bytes_read(const MemoryFileLog& log) {
  std::uint64_t bytes = 0;
  for (const auto& [offset, len] : log.reads) {
    bytes +=
        offset < log.content.size() ? std::min<std::uint64_t>(len, log.content.size() - offset) : 0;
  }
  return bytes;
}

// A walk through windows reads its file about once per window, not once per chunk, and gets the
// same lines as the model.
TEST(ReadLineModelTest, AWalkReadsItsFileOncePerWindow) {
  std::mt19937 random(11);
  std::string content;
  while (content.size() < 300'000) {
    // One line in ten is empty: reading an empty line must not make the reader forget the window.
    const std::size_t length = random() % 10 == 0 ? 0 : random() % 150;
    content += std::string(length, 'a') + (random() % 4 == 0 ? "\r\n" : "\n");
  }
  const WindowSizes sizes;
  for (const LineStep step : {LineStep::Forward, LineStep::Backward}) {
    const std::shared_ptr<MemoryFileLog> log = walk_as_the_model(content, step, sizes);
    // Each fill brings a window the walk then uses up; reading every chunk would be about three
    // reads per line, thousands here.
    EXPECT_LE(log->reads.size(), content.size() / sizes.window_len + 6) << static_cast<int>(step);
  }
}

// Lines of 1 to 3 MB, walked both ways: each step finds its line's other end by searching the
// windows it fills, and reads the line itself once more, from the file. A step that scanned the
// line again for its end reads it three times.
TEST(ReadLineModelTest, AWalkOverLinesLongerThanAWindowReadsEachOfThemTwice) {
  std::mt19937 random(29);
  std::string content;
  while (content.size() < 8'000'000) {
    const std::size_t length = 1'000'000 + random() % 2'000'000;
    content += std::string(length, static_cast<char>('a' + random() % 26)) +
               (random() % 4 == 0 ? "\r\n" : "\n");
  }
  // The step from the end of the file scans for its line's end as ever, reading its line a third
  // time; the steps after it find the windows where it left them, and take their way again.
  const std::size_t last_line = content.size() - content.rfind('\n', content.size() - 2);
  const WindowSizes sizes;
  for (const LineStep step : {LineStep::Forward, LineStep::Backward}) {
    const std::shared_ptr<MemoryFileLog> log = walk_as_the_model(content, step, sizes);
    EXPECT_LE(bytes_read(*log), 2 * content.size() + last_line + 4 * sizes.window_len)
        << static_cast<int>(step);
  }
}

// What stepping forward line by line finds first for `prefix`: the first line that begins with
// it, the report of the first line that cannot be read, or no line.
std::string first_match_stepping(const std::string& content, std::string_view prefix) {
  TovikReader reader = make_reader(content);
  while (true) {
    const IoResult<std::optional<std::string>> line = reader.read_line(LineStep::Forward);
    if (!line || !line->has_value() || (*line)->starts_with(prefix)) {
      return step_text(line);
    }
  }
}

// Lines of many windows that a search passes over are checked in their windows, a piece at a
// time, and never read whole: characters that window edges cut, a bad byte deep in the line or a
// sequence its end cuts off give what stepping line by line gives, and the line that matches is
// read whole as ever.
TEST(FindForwardTest, LongLinesPassedOverAreCheckedInTheirWindowsAndReadOnce) {
  // Two-byte characters from an odd offset: window edges, all even, fall inside characters.
  std::string long_line = "x";
  while (long_line.size() < 300'000) {
    long_line += "\xc3\xa9";
  }
  std::string bad = long_line;
  bad[200'001] = '\xff';
  const struct Case {
    std::string content;
    std::string_view prefix;
  } cases[] = {
      {long_line + "\n" + long_line + "\r\nmatch\n", "match"},
      {long_line + "\n" + long_line + "\r\nmatch\n", "x\xc3\xa9\xc3\xa9"},
      {long_line + "\nmatch", "nothing"},
      {long_line + "\r\n" + long_line + "\r\n", "nothing"},
      {bad + "\nmatch\n", "match"},
      {long_line + "\xe2\x82\nmatch\n", "match"},
      {"short\n" + long_line + "\xe2\x82", "match"},
      {long_line + "\n\xff" + long_line + "\nmatch\n", "match"},
  };
  for (const Case& c : cases) {
    const std::string expected = first_match_stepping(c.content, c.prefix);
    for (const std::optional<WindowSizes>& sizes :
         {std::optional<WindowSizes>(WindowSizes{}),
          std::optional<WindowSizes>(
              WindowSizes{.align = 16, .first_fill_len = 64, .window_len = 4096})}) {
      std::shared_ptr<MemoryFileLog> log;
      TovikReader reader = make_reader(c.content, default_chunk_len, &log, no_draws, sizes);
      std::string_view line;
      const IoResult<bool> found = reader.find_forward(c.prefix, line);
      const std::string got = !found   ? step_text(std::unexpected(found.error()))
                              : *found ? std::string(line)
                                       : "<no line>";
      EXPECT_EQ(got, expected) << ::testing::PrintToString(std::string(c.prefix)) << ", window "
                               << sizes->window_len;
      // A search that finds nothing read each byte once, with what the fills repeat at their
      // seams (a fill that goes on from a window starts back at the line feed before the line
      // that crosses its end); reading the lines whole as well would read them twice.
      if (expected == "<no line>") {
        EXPECT_LE(bytes_read(*log), c.content.size() + c.content.size() / 8) << sizes->window_len;
      }
    }
  }
}

// Lines that cross a window's edge are checked in pieces, a piece inside the checked run of
// whole lines of its window taken as checked: a bad byte at every place of a file of lines of
// two-byte characters, window edges cutting lines and characters, gives what stepping gives.
TEST(FindForwardTest, LinesAcrossWindowEdgesAreCheckedWhereverABadByteLies) {
  std::string content;
  for (int i = 0; content.size() < 3000; ++i) {
    // Now and then a line longer than half a window or a whole one, which a fill repeats only the
    // end of.
    const std::size_t characters = i % 5 == 2 ? 60 + 45 * static_cast<std::size_t>(i % 3) : 1;
    content += std::string(static_cast<std::size_t>(i % 7), 'a');
    for (std::size_t c = 0; c < characters; ++c) {
      content += "\xc3\xa9";
    }
    content += i % 3 == 0 ? "\r\n" : "\n";
  }
  content += "match\n";
  const WindowSizes small{.align = 16, .first_fill_len = 64, .window_len = 256};
  for (std::size_t bad = 0; bad + 6 < content.size(); ++bad) {
    if (content[bad] == '\n') {
      continue;
    }
    std::string with_bad = content;
    with_bad[bad] = '\xff';
    const std::string expected = first_match_stepping(with_bad, "match");
    TovikReader reader = make_reader(with_bad, default_chunk_len, nullptr, no_draws, small);
    std::string_view line;
    const IoResult<bool> found = reader.find_forward("match", line);
    const std::string got = !found   ? step_text(std::unexpected(found.error()))
                            : *found ? std::string(line)
                                     : "<no line>";
    EXPECT_EQ(got, expected) << "bad byte at " << bad;
  }
}

// The storage of a line is kept for the next one that fits it; a line that fails leaves the string
// empty, so no bytes of it are handed on.
TEST(ReadLineTest, ReadingIntoOneStringReusesItsStorageAndEmptiesItOnFailure) {
  const std::string long_line(300, 'x');
  TovikReader reader = make_reader(long_line + "\nshort\nbad \xff\n");
  std::string line;
  ASSERT_EQ(reader.read_line_into(LineStep::Forward, line), true);
  EXPECT_EQ(line, long_line);
  const char* storage = line.data();
  ASSERT_EQ(reader.read_line_into(LineStep::Forward, line), true);
  EXPECT_EQ(line, "short");
  EXPECT_EQ(line.data(), storage);
  const IoResult<bool> bad = reader.read_line_into(LineStep::Forward, line);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind(), ErrorKind::Other);
  EXPECT_EQ(line, "");
}

// Each line comes up in proportion to its bytes, separator included: over «a\nbbbbbbbbb\n» the
// short line holds 2 of the 12 offsets.
TEST(ReadLineModelTest, RandomStepsWeighLinesByTheirBytes) {
  SeededGenerator random = testing::fixed_seed_generator<5>();
  TovikReader reader = make_reader("a\nbbbbbbbbb\n", default_chunk_len, nullptr, random);
  int short_line = 0;
  constexpr int draws = 12000;
  for (int i = 0; i < draws; ++i) {
    const auto line = reader.read_line(LineStep::Random);
    ASSERT_TRUE(line.has_value() && line->has_value());
    ASSERT_TRUE(**line == "a" || **line == "bbbbbbbbb") << **line;
    short_line += **line == "a";
  }
  // Mean 2000, standard deviation about 41: five deviations either side.
  EXPECT_NEAR(short_line, 2000, 205);
}

// A file system that gives at most a few bytes per read (FUSE, a network share): a walk each way
// reads each byte about once, not again from the page below each read.
TEST(ReadLineModelTest, AWalkOverShortReadsReadsEachByteAboutOnce) {
  std::mt19937 random(13);
  std::string content;
  while (content.size() < (std::size_t{1} << 20)) {
    content += std::string(random() % 120, 'a') + (random() % 3 == 0 ? "\r\n" : "\n");
  }
  for (const std::size_t per_read : {10, 100}) {
    for (const LineStep step : {LineStep::Forward, LineStep::Backward}) {
      std::shared_ptr<MemoryFileLog> log;
      TovikReader reader = make_reader(content, default_chunk_len, &log, no_draws, WindowSizes{});
      log->max_per_read = per_read;
      log->record_reads = false;
      if (step == LineStep::Backward) {
        reader.move_to_end();
      }
      std::size_t bytes = 0;
      std::string line;
      IoResult<bool> stepped;
      while ((stepped = reader.read_line_into(step, line)) && *stepped) {
        bytes += line.size() + 1;
      }
      ASSERT_TRUE(stepped.has_value()) << stepped.error().render("");
      EXPECT_GE(bytes, content.size() * 9 / 10);
      // Each fill also reads again the line that crosses the edge of the window before it, and
      // up to 64 bytes before that line's line feed, to compare them.
      const std::size_t fills = content.size() / WindowSizes{}.window_len + 8;
      const std::size_t seam_reads = fills * ((122 + 64) / per_read + 1);
      EXPECT_LE(log->read_count, 2 * content.size() / per_read + seam_reads)
          << per_read << " bytes a read, step " << static_cast<int>(step);
    }
  }
}

// Another process writes a line feed into a line between the reads of one step. A line is never
// handed out with a line feed in it, nor as a piece of itself after its other piece: the step
// fails with one report that names the line as its scans found it.
TEST(ReadLineTest, ALineThatChangesWhileItIsReadIsReportedNotHandedOut) {
  const std::string content = "first\n" + std::string(20'000, 'x') + "\nlast\n";
  const std::string changed =
      "<error: Custom { kind: Other, error: \"The line starting at byte: 6 and ending at byte: "
      "20006 could not be read whole: the file changed while it was read\" }>";
  // Forwards: the line feed lands behind the end scan, in bytes read again for the line: in a
  // window read again because the line spans three, or in the line's own read from a plain file.
  const struct Case {
    std::optional<WindowSizes> window;
    std::size_t change_after_read;
    std::size_t at;
  } cases[] = {{WindowSizes{}, 1, 2006}, {std::nullopt, 3, 106}};
  for (const Case& c : cases) {
    std::shared_ptr<MemoryFileLog> log;
    TovikReader reader = make_reader(content, default_chunk_len, &log, no_draws, c.window);
    log->change_after_read = c.change_after_read;
    log->change = [at = c.at](std::string& bytes) { bytes[at] = '\n'; };
    EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), "first");
    EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), changed);
  }
  // Backwards: the start scan sees a line feed that is gone again when the end scan looks, so
  // the line found would run past the line the step left.
  std::shared_ptr<MemoryFileLog> log;
  TovikReader reader = make_reader(content, default_chunk_len, &log);
  reader.move_to_end();
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "last");
  log->content[10'006] = '\n';
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), std::string(9'999, 'x'));
  log->content[10'006] = 'x';
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), changed);
}

// The first Backward step from the end of a file without a final separator scans for the last
// line's start and then for its end. A line feed written into the line between the two, where the
// scan for the start had already passed, would cut the line there: the first piece would come out
// as the last line, and the rest never. The step fails with the report instead.
TEST(ReadLineTest, ALastLineCutByALineFeedBetweenTheBackwardScansIsReported) {
  const std::string long_last = "first\n" + std::string(20'000, 'x');
  const struct Case {
    std::string content;
    std::optional<WindowSizes> window;
    std::size_t change_after_read;
    std::size_t at;
    std::string_view ends;
  } cases[] = {
      // The window that held the line's end is replaced on the way back, so the end scan reads
      // it again.
      {long_last, WindowSizes{}, 1, 19'000, "6 and ending at byte: 19000"},
      {long_last, std::nullopt, 0, 19'900, "6 and ending at byte: 19900"},
      // Two bytes before the end, where a carriage return before a final line feed would be: the
      // window the end scan read it into holds a line feed.
      {long_last, WindowSizes{}, 1, 20'004, "6 and ending at byte: 20004"},
  };
  for (const Case& c : cases) {
    std::shared_ptr<MemoryFileLog> log;
    TovikReader reader = make_reader(c.content, default_chunk_len, &log, no_draws, c.window);
    log->change_after_read = c.change_after_read;
    log->change = [at = c.at](std::string& bytes) { bytes[at] = '\n'; };
    reader.move_to_end();
    EXPECT_EQ(
        step_text(reader.read_line(LineStep::Backward)),
        "<error: Custom { kind: Other, error: \"The line starting at byte: " + std::string(c.ends) +
            " could not be read whole: the file changed while it was read\" }>")
        << c.at;
  }
  // A carriage return there is the final separator's.
  TovikReader reader = make_reader("first\nx\r\n");
  reader.move_to_end();
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "x");
}

// A line feed erased after a Forward step found it, before the next step reads past it: the next
// line feed would end the line after it, which would be left out. The fill the next step makes
// starts back at that line feed, finds it gone, and the step fails with the report.
TEST(ReadLineTest, ALineFeedErasedBeforeTheNextForwardStepIsReported) {
  // Lines of 100 bytes: the first window, [0, 4096), holds whole the lines up to the one that
  // ends at 3999; the next fill starts at that line feed's 64-byte block.
  std::string content;
  for (int i = 0; i < 200; ++i) {
    content += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
  }
  std::shared_ptr<MemoryFileLog> log;
  TovikReader reader = make_reader(content, default_chunk_len, &log, no_draws, WindowSizes{});
  log->change_before_read = 1;
  log->change = [](std::string& bytes) { bytes[3'999] = ' '; };
  for (std::size_t i = 0; i < 40; ++i) {
    ASSERT_EQ(step_text(reader.read_line(LineStep::Forward)), content.substr(100 * i, 99)) << i;
  }
  // The report names the line as the step's scans found it.
  EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)),
            "<error: Custom { kind: Other, error: \"The line starting at byte: 4000 and ending at "
            "byte: 4099 could not be read whole: the file changed while it was read\" }>");
  EXPECT_EQ(log->reads,
            (std::vector<std::pair<std::uint64_t, std::size_t>>{{0, 4096}, {3968, 8192}}));
}

// Where it stands after each call, and what the call took.
std::string taken_text(const TovikReader& reader, std::uint64_t taken, LineRun lines) {
  return std::to_string(taken) + " " + ::testing::PrintToString(std::string(lines.bytes())) + " @" +
         std::to_string(ReaderPeer::line_begin(reader)) + ".." +
         std::to_string(ReaderPeer::line_end(reader));
}

TEST(TakeValidLinesTest, TakesTheCheckedRunsLinesAtOnceAndStandsOnTheLast) {
  // One window holds it all; its run of whole lines is "two\r\nthree\n\nfour\n", bytes 4 to 21.
  TovikReader reader = make_reader("one\ntwo\r\nthree\n\nfour\nfive", default_chunk_len, nullptr,
                                   no_draws, WindowSizes{});
  reader.move_to_start();
  LineRun lines(std::string_view("untouched"));
  EXPECT_EQ(taken_text(reader, reader.take_valid_lines_forward(5, lines), lines),
            "0 \"untouched\" @0..0")
      << "the first line is stepped to";
  ASSERT_EQ(step_text(reader.read_line(LineStep::Forward)), "one");
  EXPECT_EQ(taken_text(reader, reader.take_valid_lines_forward(0, lines), lines),
            "0 \"untouched\" @0..3");
  EXPECT_EQ(taken_text(reader, reader.take_valid_lines_forward(2, lines), lines),
            "2 \"two\\r\\nthree\\n\" @9..14")
      << "fewer lines wanted than the run holds";
  EXPECT_EQ(taken_text(reader, reader.take_valid_lines_forward(100, lines), lines),
            "2 \"\\nfour\\n\" @16..20")
      << "the rest of the run, an empty line among it";
  lines = LineRun(std::string_view("untouched"));
  EXPECT_EQ(taken_text(reader, reader.take_valid_lines_forward(100, lines), lines),
            "0 \"untouched\" @16..20")
      << "the last line has no separator: it is outside the run";
  EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), "five");
  EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), "<no line>");
}

TEST(TakeValidLinesTest, TakesTheLinesBeforeTheCurrentOneInItsRunAndStandsOnTheFirst) {
  TovikReader reader = make_reader("one\ntwo\r\nthree\n\nfour\nfive", default_chunk_len, nullptr,
                                   no_draws, WindowSizes{});
  reader.move_to_end();
  LineRun lines = reader.take_valid_lines_backward();
  EXPECT_EQ(taken_text(reader, lines.bytes().size(), lines), "0 \"\" @25..25")
      << "the last line has no separator: it is outside the run";
  ASSERT_EQ(step_text(reader.read_line(LineStep::Backward)), "five");
  lines = reader.take_valid_lines_backward();
  EXPECT_EQ(taken_text(reader, lines.bytes().size(), lines),
            "17 \"two\\r\\nthree\\n\\nfour\\n\" @4..7");
  EXPECT_TRUE(reader.take_valid_lines_backward().empty()) << "the first line is before the run";
  // It stands where Backward steps would: a Forward step from there gives the next line.
  EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), "three");
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "two");
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "one");
  EXPECT_TRUE(reader.take_valid_lines_backward().empty());
  EXPECT_EQ(step_text(reader.read_line(LineStep::Backward)), "<no line>");
}

TEST(TakeValidLinesTest, TakesNothingFromARunThatIsNotValidOrWithoutWindows) {
  const std::string content = "one\ntwo\n\xff\nthree\n";
  for (const bool windowed : {true, false}) {
    TovikReader reader = make_reader(content, default_chunk_len, nullptr, no_draws,
                                     windowed ? std::optional(WindowSizes{}) : std::nullopt);
    reader.move_to_start();
    ASSERT_EQ(step_text(reader.read_line(LineStep::Forward)), "one");
    LineRun lines;
    EXPECT_EQ(reader.take_valid_lines_forward(10, lines), 0U) << windowed;
    EXPECT_EQ(step_text(reader.read_line(LineStep::Forward)), "two") << windowed;
    reader.move_to_end();
    ASSERT_EQ(step_text(reader.read_line(LineStep::Backward)), "three");
    EXPECT_TRUE(reader.take_valid_lines_backward().empty()) << windowed;
  }
}

}  // namespace
}  // namespace tovik
