// start and end by runs of checked lines, against each one step and one line at a time: the same
// bytes out, the same report and the reader on the same line, at every chunk length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "error/try.h"
#include "platform/os_error_text.h"
#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/generated_text.h"
#include "tests/support/memory_console.h"
#include "tests/support/memory_file.h"
#include "tests/support/reader_peer.h"
#include "tool/commands.h"
#include "tool/line_output.h"

namespace tovik {
namespace {

using testing::MemoryConsole;
using testing::ReaderPeer;

// start with no run taken at once: each line stepped to and written by itself.
IoResult<void> start_step_by_step(TovikReader& reader, std::uint32_t wanted, LineOutput& out) {
  reader.move_to_start();
  std::string_view line;
  for (std::uint32_t printed = 0; printed < wanted; ++printed) {
    if (!TRY(reader.read_line_view(LineStep::Forward, line)) ||
        reader.on_line_after_final_separator()) {
      break;
    }
    TRY(out.write_line(line));
  }
  return {};
}

// end with no run taken at once.
IoResult<void> end_step_by_step(TovikReader& reader, LineOutput& out) {
  reader.move_to_end();
  std::string_view line;
  while (TRY(reader.read_line_view(LineStep::Backward, line))) {
    TRY(out.write_line(line));
  }
  return {};
}

struct WalkCase {
  std::size_t chunk_len = default_chunk_len;
  WindowSizes sizes;
  /// Whether the file is cut to `cut_to` bytes after its read `cut_after_read`.
  bool cut = false;
  std::size_t cut_after_read = 0;
  std::size_t cut_to = 0;
  StreamKind kind = StreamKind::Pipe;
  /// Standard output takes this many bytes and then fails with ENOSPC, when set.
  std::optional<std::size_t> output_room;
};

// Runs start over `content` as `how` does it and returns what it wrote, how it ended and where the
// reader stands.
template <typename Start>
std::string started(const std::string& content, const WalkCase& run, Start how) {
  auto [file, log] = testing::memory_file(content);
  log->record_reads = false;
  if (run.cut) {
    log->change_after_read = run.cut_after_read;
    log->change = [length = run.cut_to](std::string& bytes) { bytes.resize(length); };
  }
  SeededGenerator random = testing::fixed_seed_generator<3>();
  TovikReader reader = std::move(
      *TovikReader::from_file_with_chunk_len(std::move(file), random, run.chunk_len, run.sizes));
  MemoryConsole console;
  console.output_kind = run.kind;
  if (run.output_room) {
    console.output_failure = IoError::from_os_code(ENOSPC);
    console.output_room = *run.output_room;
  }
  IoResult<void> ended;
  {
    LineOutput out(console);
    ended = how(reader, out);
    if (ended) {
      ended = out.flush();
    }
  }
  return console.output +
         (ended ? "<ok>" : "<error: " + render_with_system_text(ended.error()) + ">") + " @" +
         std::to_string(ReaderPeer::line_begin(reader)) + ".." +
         std::to_string(ReaderPeer::line_end(reader));
}

TEST(WalkDifferentialTest, RunsOfCheckedLinesWriteWhatLineByLineWritesAtEveryChunkLength) {
  // Windows whose edges fall among the chunks, small enough that many lines cross them, and one
  // whose run holds many lines.
  const WindowSizes windows[] = {{.align = 1, .first_fill_len = 1, .window_len = 16},
                                 {.align = 4, .first_fill_len = 8, .window_len = 512},
                                 {.align = 16, .first_fill_len = 64, .window_len = 256}};
  // start with none, fewer than a window's run holds, about as many, and more than any file here
  // has; then end.
  const std::uint32_t counts[] = {0, 1, 2, 3, 7, 20, 100, 4294967295};
  constexpr std::size_t walks = std::size(counts) + 1;
  for (std::size_t chunk_len = 1; chunk_len <= 300; ++chunk_len) {
    std::mt19937 random(static_cast<std::uint32_t>(chunk_len) + 2000);
    for (int file = 0; file < 4; ++file) {
      const std::string content = testing::generated_file(random);
      for (const WindowSizes& sizes : windows) {
        for (std::size_t walk = 0; walk < walks; ++walk) {
          const bool end = walk == std::size(counts);
          const std::uint32_t wanted = end ? 0 : counts[walk];
          const std::size_t cut_after_read = random() % 8;
          const std::size_t cut_to = random() % content.size();
          for (const bool cut : {false, true}) {
            // On a terminal each line goes out by itself: both kinds of output are tried.
            const WalkCase run{chunk_len,   sizes,
                               cut,         cut_after_read,
                               cut_to,      file % 2 == 0 ? StreamKind::Pipe : StreamKind::Terminal,
                               std::nullopt};
            const std::string count = std::to_string(wanted);
            const std::string want =
                started(content, run, [&](TovikReader& reader, LineOutput& out) {
                  return end ? end_step_by_step(reader, out)
                             : start_step_by_step(reader, wanted, out);
                });
            const std::string got =
                started(content, run, [&](TovikReader& reader, LineOutput& out) {
                  return end ? run_end(reader, "x", out) : run_start(reader, count, out);
                });
            ASSERT_EQ(got, want) << ::testing::PrintToString(content) << ", chunk " << chunk_len
                                 << ", window " << sizes.window_len
                                 << (end ? ", end" : ", start " + count)
                                 << (cut ? ", cut to " + std::to_string(cut_to) + " after read " +
                                               std::to_string(cut_after_read)
                                         : "");
          }
        }
      }
    }
  }
}

// end and start through the tool's windows and others over files of hundreds of KiB: runs of
// hundreds of lines, each line crossing the line feed masks' stretches and the copy's blocks
// anywhere, runs of empty lines within and across stretches and windows, start's count ending
// inside a run, the output block filled many times and mid-line, a write that fails mid-run, and a
// file cut mid-walk.
TEST(WalkDifferentialTest, LongWalksWriteWhatLineByLineWritesThroughFullAndFailingOutput) {
  const WindowSizes windows[] = {WindowSizes{},
                                 {.align = 16, .first_fill_len = 64, .window_len = 4096}};
  std::mt19937 random(2100);
  for (int file = 0; file < 6; ++file) {
    std::string content;
    while (content.size() < 150000 + 50000 * static_cast<std::size_t>(file)) {
      content += testing::generated_file(random);
    }
    // Runs of empty lines, some longer than the smaller window.
    for (int run = 0; run < 40; ++run) {
      content.insert(random() % content.size(), testing::generated_empty_lines(random));
    }
    // Bad bytes would end most walks near the end: one at most, anywhere.
    std::erase(content, '\xff');
    if (file % 2 == 1) {
      content[random() % content.size()] = '\xff';
    }
    for (const bool end : {true, false}) {
      for (const std::size_t chunk_len : {1, 7, 200, 299}) {
        for (const WindowSizes& sizes : windows) {
          // Blocks of every size the output has: the smallest fills several times in each file.
          for (const StreamKind kind : {StreamKind::Pipe, StreamKind::File, StreamKind::Other}) {
            const std::size_t room = random() % content.size();
            const std::size_t cut_after_read = random() % 40;
            const std::size_t cut_to = random() % content.size();
            for (int variant = 0; variant < 3; ++variant) {
              // Uncut into an output that takes everything, into one that fails, and cut.
              WalkCase run{.chunk_len = chunk_len, .sizes = sizes, .kind = kind, .output_room = {}};
              if (variant == 1) {
                run.output_room = room;
              } else if (variant == 2) {
                run.cut = true;
                run.cut_after_read = cut_after_read;
                run.cut_to = cut_to;
              }
              // end, start of every line, and start of a count that ends anywhere.
              const std::uint32_t wanted =
                  variant == 0 ? 4294967295 : static_cast<std::uint32_t>(random() % 5000);
              std::string want = started(content, run, [&](TovikReader& reader, LineOutput& out) {
                return end ? end_step_by_step(reader, out)
                           : start_step_by_step(reader, wanted, out);
              });
              std::string got = started(content, run, [&](TovikReader& reader, LineOutput& out) {
                return end ? run_end(reader, "x", out)
                           : run_start(reader, std::to_string(wanted), out);
              });
              if (run.output_room) {
                // A write fails after the reader has stepped over the lines it writes: a run's
                // at once, a step's one by one. The run ends there, so where the reader stands
                // then matters to nothing.
                want.erase(want.rfind(" @"));
                got.erase(got.rfind(" @"));
              }
              ASSERT_EQ(got, want) << "file " << file << ", chunk " << chunk_len << ", window "
                                   << sizes.window_len << ", variant " << variant
                                   << (end ? ", end" : ", start " + std::to_string(wanted));
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovik
