// The steps that look in the read windows, against the scans alone: the same lines, offsets and
// reports at every chunk length, on files whose separators and bad bytes fall on every edge.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/generated_text.h"
#include "tests/support/memory_file.h"
#include "tests/support/reader_peer.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

using testing::generated_file;
using testing::memory_file;
using testing::MemoryFileLog;
using testing::ReaderPeer;

// What a step gave, with the offsets the reader stands on after it.
std::string outcome(const TovikReader& reader, const std::string& given) {
  return given + " @" + std::to_string(ReaderPeer::line_begin(reader)) + ".." +
         std::to_string(ReaderPeer::line_end(reader));
}

// What a step that hands its line out in `line` gave.
std::string view_text(const IoResult<bool>& result, std::string_view line) {
  if (!result) {
    return testing::step_text(std::unexpected(result.error()));
  }
  return *result ? std::string(line) : "<no line>";
}

// A reader over `content` through windows of `sizes`, or none, with its own generator for random
// steps, seeded alike for every reader; its file cut to `cut->second` bytes after its read
// `cut->first`, when given.
struct Walked {
  SeededGenerator random = testing::fixed_seed_generator<3>();
  std::shared_ptr<MemoryFileLog> log;
  std::optional<TovikReader> reader;
  /// The string read_line_into fills, kept across steps as the tool's walks kept theirs.
  std::string kept;

  Walked(const std::string& content, std::size_t chunk_len, std::optional<WindowSizes> sizes,
         StepAnswers answers, std::optional<std::pair<std::size_t, std::size_t>> cut) {
    auto [file, file_log] = memory_file(content);
    log = file_log;
    log->record_reads = false;
    if (cut) {
      log->change_after_read = cut->first;
      log->change = [length = cut->second](std::string& bytes) { bytes.resize(length); };
    }
    reader.emplace(std::move(*TovikReader::from_file_with_chunk_len(std::move(file), random,
                                                                    chunk_len, sizes, answers)));
  }

  // Steps the reader and returns what it gave and where it stands; `how` picks read_line,
  // read_line_into or read_line_view, which must all give the same.
  std::string step(LineStep step, int how) {
    std::string given;
    if (how == 0) {
      given = testing::step_text(reader->read_line(step));
    } else if (how == 1) {
      const IoResult<bool> stepped = reader->read_line_into(step, kept);
      given = !stepped   ? testing::step_text(std::unexpected(stepped.error()))
              : *stepped ? kept
                         : "<no line>";
    } else {
      std::string_view line;
      const IoResult<bool> stepped = reader->read_line_view(step, line);
      given = view_text(stepped, line);
    }
    return outcome(*reader, given);
  }
};

// Returns true when `given` is the report of a read that found the end of a file cut to `cut`
// bytes: at the cut or after it, where a window read before the cut still held bytes.
bool ends_at_cut(const std::string& given, std::size_t cut) {
  const std::string head = "<error: Custom { kind: UnexpectedEof, error: \"A read at byte: ";
  if (!given.starts_with(head)) {
    return false;
  }
  return std::stoull(given.substr(head.size())) >= cut;
}

// Walks both readers alike: forwards from the start and backwards from the end until an edge or a
// failure, then a mixed walk; every step must give the same in both. Where `tried` reads a file
// cut to `cut` bytes, it may instead end the walk with the report of the cut.
void walk_alike(Walked& expected, Walked& tried, std::uint32_t seed, const std::string& where,
                std::optional<std::size_t> cut = std::nullopt) {
  std::mt19937 choices(seed);
  bool ended = false;
  const auto both = [&](LineStep step, int how) {
    const std::string want = expected.step(step, 0);
    const std::string got = tried.step(step, how);
    if (cut && got != want && ends_at_cut(got, *cut)) {
      ended = true;
      return want;
    }
    EXPECT_EQ(got, want) << where << ", step " << static_cast<int>(step);
    ended = ended || got != want;
    return want;
  };
  for (const LineStep step : {LineStep::Forward, LineStep::Backward}) {
    if (step == LineStep::Backward) {
      expected.reader->move_to_end();
      tried.reader->move_to_end();
    }
    for (int i = 0; i < 200 && !ended; ++i) {
      const std::string want = both(step, i % 3);
      if (want.starts_with("<no line>") || want.starts_with("<error")) {
        break;
      }
    }
  }
  for (int i = 0; i < 30 && !ended; ++i) {
    const std::uint32_t choice = choices() % 10;
    if (choice == 0) {
      expected.reader->move_to_start();
      tried.reader->move_to_start();
    } else if (choice == 1) {
      expected.reader->move_to_end();
      tried.reader->move_to_end();
    } else {
      both(choice < 5   ? LineStep::Forward
           : choice < 8 ? LineStep::Backward
                        : LineStep::Random,
           static_cast<int>(choices() % 3));
    }
  }
}

TEST(StepDifferentialTest, StepsInWindowsGiveWhatTheScansGiveAtEveryChunkLength) {
  // Windows whose edges fall among the chunks, small enough that many lines cross them and long
  // ones are read from the file itself.
  const WindowSizes windows[] = {{.align = 1, .first_fill_len = 1, .window_len = 16},
                                 {.align = 4, .first_fill_len = 8, .window_len = 512},
                                 {.align = 16, .first_fill_len = 64, .window_len = 256}};
  for (std::size_t chunk_len = 1; chunk_len <= 300; ++chunk_len) {
    std::mt19937 random(static_cast<std::uint32_t>(chunk_len));
    for (int file = 0; file < 4; ++file) {
      const std::string content = generated_file(random);
      const std::string where =
          ::testing::PrintToString(content) + ", chunk " + std::to_string(chunk_len);
      const auto seed = static_cast<std::uint32_t>(random());
      for (const WindowSizes& sizes : windows) {
        const std::string sized = where + ", window " + std::to_string(sizes.window_len);
        // The scans without any window are the reference: each step reads what it needs.
        Walked plain(content, chunk_len, std::nullopt, StepAnswers::FromWindows, std::nullopt);
        Walked fast(content, chunk_len, sizes, StepAnswers::FromWindows, std::nullopt);
        walk_alike(plain, fast, seed, sized);
        Walked scans(content, chunk_len, sizes, StepAnswers::ScansAlone, std::nullopt);
        Walked plain_again(content, chunk_len, std::nullopt, StepAnswers::FromWindows,
                           std::nullopt);
        walk_alike(plain_again, scans, seed, sized + ", scans alone");
        // Shortened mid-walk, the steps give the same lines until the one that finds the cut,
        // which ends the walk with its report: a window read before the cut may hold lines the
        // file has lost, never bytes it did not hold.
        const std::pair<std::size_t, std::size_t> cut{random() % 8, random() % content.size()};
        Walked uncut(content, chunk_len, std::nullopt, StepAnswers::FromWindows, std::nullopt);
        Walked cut_fast(content, chunk_len, sizes, StepAnswers::FromWindows, cut);
        walk_alike(uncut, cut_fast, seed,
                   sized + ", cut to " + std::to_string(cut.second) + " after read " +
                       std::to_string(cut.first),
                   cut.second);
        if (::testing::Test::HasFailure()) {
          return;
        }
      }
    }
  }
}

// Searches both readers alike for `prefix`, three times from where the last one stopped; each
// search must give the same in both, or in a reader of a cut file end with the cut's report.
void search_alike(Walked& expected, Walked& tried, std::string_view prefix,
                  const std::string& where, std::optional<std::size_t> cut = std::nullopt) {
  for (int i = 0; i < 3; ++i) {
    std::string_view expected_line;
    const IoResult<bool> expected_found = expected.reader->find_forward(prefix, expected_line);
    const std::string want = outcome(*expected.reader, view_text(expected_found, expected_line));
    std::string_view tried_line;
    const IoResult<bool> tried_found = tried.reader->find_forward(prefix, tried_line);
    const std::string got = outcome(*tried.reader, view_text(tried_found, tried_line));
    if (cut && got != want && ends_at_cut(got, *cut)) {
      return;
    }
    ASSERT_EQ(got, want) << where << ", prefix " << ::testing::PrintToString(std::string(prefix));
    if (want.starts_with("<")) {
      return;
    }
  }
}

TEST(StepDifferentialTest, SearchesThatSkipGiveWhatSteppingLineByLineGives) {
  // The last two read ahead on a second thread, in slots whose overlap is one byte and four, so
  // that a search goes from slot to slot over some lines and hands back to its windows at others.
  const WindowSizes windows[] = {{.align = 1, .first_fill_len = 1, .window_len = 16},
                                 {.align = 4, .first_fill_len = 8, .window_len = 512},
                                 {.align = 16, .first_fill_len = 64, .window_len = 256},
                                 {.align = 1,
                                  .first_fill_len = 1,
                                  .window_len = 16,
                                  .search_ahead_from = 0,
                                  .search_slot_len = 64},
                                 {.align = 16,
                                  .first_fill_len = 64,
                                  .window_len = 256,
                                  .search_ahead_from = 0,
                                  .search_slot_len = 256}};
  for (std::size_t chunk_len = 1; chunk_len <= 300; ++chunk_len) {
    std::mt19937 random(static_cast<std::uint32_t>(chunk_len) + 1000);
    for (int file = 0; file < 3; ++file) {
      const std::string content = generated_file(random);
      // Prefixes that match often, rarely, across bytes of a character, in a separator, or never;
      // the first bytes of the file, which the first line matches; and the first bytes of lines
      // of the file, which match where the file has them.
      std::vector<std::string> prefixes = {
          "", "a", "x", "ab", "\xc3", "\r", "x\r", "xa", "zz", content.substr(0, 1 + random() % 3)};
      for (int i = 0; i < 3; ++i) {
        const std::size_t at = content.find('\n', random() % content.size());
        if (at != std::string::npos) {
          prefixes.push_back(content.substr(at + 1, 1 + random() % 4));
        }
      }
      for (const WindowSizes& sizes : windows) {
        for (const std::string& prefix : prefixes) {
          const std::string where = ::testing::PrintToString(content) + ", chunk " +
                                    std::to_string(chunk_len) + ", window " +
                                    std::to_string(sizes.window_len);
          Walked plain(content, chunk_len, std::nullopt, StepAnswers::FromWindows, std::nullopt);
          Walked fast(content, chunk_len, sizes, StepAnswers::FromWindows, std::nullopt);
          search_alike(plain, fast, prefix, where);
          const std::pair<std::size_t, std::size_t> cut{random() % 8, random() % content.size()};
          Walked uncut(content, chunk_len, std::nullopt, StepAnswers::FromWindows, std::nullopt);
          Walked cut_fast(content, chunk_len, sizes, StepAnswers::FromWindows, cut);
          search_alike(uncut, cut_fast, prefix, where + ", cut", cut.second);
          if (::testing::Test::HasFailure()) {
            return;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovik
