// A file rewritten or shifted by another process just before each one of a walk's reads: every
// command ends with the lines one version of the file holds and the changed-file report, or with
// the whole output of one version where no read met the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/os_error_text.h"
#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/generated_text.h"
#include "tests/support/line_model.h"
#include "tests/support/memory_console.h"
#include "tests/support/memory_file.h"
#include "tool/commands.h"
#include "tool/line_output.h"

namespace tovik {
namespace {

using testing::MemoryConsole;

// What one command gave: standard output, the report (empty when it ended well) and how many
// reads of the file it made.
struct Outcome {
  std::string output;
  std::string report;
  std::size_t reads = 0;
};

struct Command {
  IoResult<void> (*run)(TovikReader&, std::string_view, LineOutput&);
  std::string operand;
};

// Runs `command` over a file that holds `content`, measured at `measured` bytes, which `change`
// rewrites just before read number `change_before` (from 0), when set.
Outcome run_command(const std::string& content, std::uint64_t measured, const Command& command,
                    const WindowSizes& sizes, std::optional<std::size_t> change_before,
                    const std::string& changed_content) {
  auto [file, log] = testing::memory_file(content);
  log->record_reads = false;
  log->change_before_read = change_before;
  log->change = [&changed_content](std::string& bytes) { bytes = changed_content; };
  SeededGenerator random = testing::fixed_seed_generator<7>();
  IoResult<TovikReader> made = TovikReader::from_file(std::move(file), random, sizes);
  EXPECT_TRUE(made.has_value());
  TovikReader reader = std::move(*made);
  // The length measured is the original's; a longer rewrite is read up to it.
  EXPECT_EQ(measured, content.size());
  MemoryConsole console;
  Outcome outcome;
  {
    LineOutput out(console);
    IoResult<void> ended = command.run(reader, command.operand, out);
    // As the tool does, the lines held are written before the report.
    const IoResult<void> flushed = out.flush();
    if (!ended) {
      outcome.report = render_with_system_text(ended.error());
    } else if (!flushed) {
      outcome.report = render_with_system_text(flushed.error());
    }
  }
  outcome.output = console.output;
  outcome.reads = log->read_count;
  return outcome;
}

// The report of a file that changed while it was read, as it ends a run.
bool is_changed_file_report(const std::string& report) {
  return report.starts_with("Custom { kind: Other, error: \"The line starting at byte: ") &&
         report.ends_with(" could not be read whole: the file changed while it was read\" }");
}

// Returns true when `output` is the first lines of `whole`, whole lines only.
bool is_line_prefix(const std::string& output, const std::string& whole) {
  return whole.starts_with(output) && (output.empty() || output.back() == '\n');
}

// The lines a walk over a valid file gives, from the line model, to hold the runs over the
// unchanged files to it.
std::string modelled_output(const std::string& content, bool backward, std::size_t most) {
  std::string output;
  std::size_t count = 0;
  const std::vector<testing::ModelLine> lines =
      backward ? testing::model_lines_backward(content) : testing::model_lines(content);
  for (const testing::ModelLine& line : lines) {
    // start leaves out the empty line after a final separator.
    if (count++ == most || (!backward && line.begin == content.size())) {
      break;
    }
    output += line.text + "\n";
  }
  return output;
}

// A rewrite whose every byte differs from the original's at the same offset: lines of q (r where
// the original has q) with a line feed every 37 bytes where the original has none. Whatever a
// read repeats, it sees the change.
std::string rewritten(const std::string& content) {
  std::string changed = content;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const char was = content[i];
    changed[i] = i % 37 == 36 && was != '\n' ? '\n' : (was == 'q' ? 'r' : 'q');
  }
  return changed;
}

// The file shifted left by one byte in place, keeping its length. In a file where no two bytes
// side by side are the same, every byte then differs from the original's at its offset.
std::string shifted(const std::string& content) {
  return content.substr(1) + (content.back() == 'z' ? "y" : "z");
}

// Lines in which no two neighbouring bytes are the same, separators included: letters in order,
// euro signs, accented letters; LF or CRLF; empty lines with CRLF only. Every `long_every`-th line
// is `long_len` bytes.
std::string varied_lines(std::mt19937& random, std::size_t size, std::size_t long_len,
                         int long_every, bool crlf) {
  std::string content;
  int line = 0;
  while (content.size() < size) {
    const std::size_t len = ++line % long_every == 0 ? long_len : random() % 120;
    const std::uint32_t kind = random() % 4;
    std::string text;
    while (text.size() < len) {
      if (kind == 0) {
        text += "\xe2\x82\xac";  // €
      } else if (kind == 1 && text.size() % 5 == 0) {
        text += "\xc3\xa9";  // é
      } else {
        text += static_cast<char>('a' + (line + text.size()) % 26);
      }
    }
    const bool with_return = crlf && (text.empty() || random() % 2 == 0);
    content += text + (with_return ? "\r\n" : text.empty() ? "a\n" : "\n");
  }
  return content;
}

bool neighbours_differ(const std::string& content) {
  for (std::size_t i = 1; i < content.size(); ++i) {
    if (content[i] == content[i - 1]) {
      return false;
    }
  }
  return true;
}

// The commands, each over `content`: every line both ways, the first few, a search for the start
// of a line near the end, and a random line.
std::vector<Command> commands_over(const std::string& content) {
  const std::vector<testing::ModelLine> lines = testing::model_lines(content);
  std::string prefix = "zq";
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->text.size() >= 3) {
      prefix = line->text.substr(0, 3);
      break;
    }
  }
  return {{run_start, "4294967295"},
          {run_start, "7"},
          {run_end, "x"},
          {run_search, prefix},
          {run_rand, ""}};
}

// Every command over `original`, with `changed` written into the file before each of its reads in
// turn, and once never: what each run gives must be the whole output of one version, or lines of
// the original and the changed-file report.
std::size_t every_change_is_seen(const std::string& original, const std::string& changed,
                                 const WindowSizes& sizes, const std::string& what) {
  EXPECT_GE(changed.size(), original.size()) << what;
  std::size_t reported = 0;
  const std::uint64_t measured = original.size();
  // The changed file as the reader sees it: up to the length it measured.
  const std::string changed_seen = changed.substr(0, original.size());
  for (const Command& command : commands_over(original)) {
    SCOPED_TRACE(what + ", operand \"" + command.operand + "\"");
    const Outcome before = run_command(original, measured, command, sizes, std::nullopt, changed);
    const Outcome after =
        run_command(changed_seen, measured, command, sizes, std::nullopt, changed_seen);
    EXPECT_GT(before.reads, 0u);
    // A search over slots read on a second thread reads in no fixed order, and may read ahead of
    // where it stops: a change before a read that the search never takes in changes nothing.
    const bool two_threads = command.run == &run_search && sizes.search_ahead_from <= measured;
    for (std::size_t read = 0; read <= before.reads; ++read) {
      const Outcome run = run_command(original, measured, command, sizes, read, changed);
      if (two_threads && read > 0 && run.output == before.output && run.report == before.report) {
        continue;
      }
      if (read == 0) {
        // Every read met the changed file: its output, as a run over it alone gives it.
        EXPECT_EQ(run.output, after.output) << "changed before read " << read;
        EXPECT_EQ(run.report, after.report) << "changed before read " << read;
      } else if (read == before.reads && !two_threads) {
        // No read met it.
        EXPECT_EQ(run.output, before.output) << "changed before read " << read;
        EXPECT_EQ(run.report, before.report) << "changed before read " << read;
      } else {
        EXPECT_TRUE(is_line_prefix(run.output, before.output))
            << "changed before read " << read << ": " << run.output.substr(0, 300);
        EXPECT_TRUE(is_changed_file_report(run.report))
            << "changed before read " << read << ": " << run.report;
        ++reported;
      }
    }
  }
  return reported;
}

// The walks over the unchanged files give what the line model gives.
void walks_agree_with_the_model(const std::string& content, const WindowSizes& sizes) {
  const Command all{run_start, "4294967295"};
  const Command last_first{run_end, "x"};
  const Outcome forward = run_command(content, content.size(), all, sizes, std::nullopt, content);
  const Outcome backward =
      run_command(content, content.size(), last_first, sizes, std::nullopt, content);
  EXPECT_EQ(forward.output, modelled_output(content, false, SIZE_MAX));
  EXPECT_EQ(backward.output, modelled_output(content, true, SIZE_MAX));
  EXPECT_EQ(forward.report, "");
  EXPECT_EQ(backward.report, "");
}

// Small windows put many of their edges among short lines, and lines longer than a window, which
// are read from the file itself.
constexpr WindowSizes small_windows{.align = 64, .first_fill_len = 256, .window_len = 1024};
// With slots of 4 KiB for a search of any length of file: their overlap of 64 bytes holds about
// half the lines whole, so that the search goes from slot to slot and back to its windows.
constexpr WindowSizes small_windows_and_slots{.align = 64,
                                              .first_fill_len = 256,
                                              .window_len = 1024,
                                              .search_ahead_from = 0,
                                              .search_slot_len = 4096};

TEST(ChangedFileTest, ARewriteOrShiftBeforeAnyReadEndsInTheReportOrOneVersionsLines) {
  std::mt19937 random(29);
  struct File {
    std::string what;
    std::string content;
    WindowSizes sizes;
  };
  const File files[] = {
      {"short LF lines and long ones, small windows", varied_lines(random, 6000, 2500, 9, false),
       small_windows},
      {"CRLF and LF lines, euro signs, small windows", varied_lines(random, 6000, 1500, 13, true),
       small_windows},
      {"short lines and one longer than a window, the tool's windows",
       varied_lines(random, 200'000, 70'000, 400, true), WindowSizes{}},
      {"CRLF and LF lines, a search read ahead in slots on a second thread",
       varied_lines(random, 20000, 1500, 13, true), small_windows_and_slots},
  };
  for (const File& file : files) {
    ASSERT_TRUE(neighbours_differ(file.content)) << file.what;
    walks_agree_with_the_model(file.content, file.sizes);
    // Each walk makes several reads, so that most runs change the file in the middle of one.
    EXPECT_GT(every_change_is_seen(file.content, rewritten(file.content), file.sizes,
                                   file.what + ", rewritten"),
              10u);
    EXPECT_GT(every_change_is_seen(file.content, shifted(file.content), file.sizes,
                                   file.what + ", shifted"),
              10u);
  }
}

// The rewrite found by trying: 200 lines of 49 bytes, replaced (truncated and written again, as
// `cat new > file` does) by 300 lines of 39, which the reader reads up to the length it measured.
TEST(ChangedFileTest, ALogReplacedByALongerOneIsReportedOrReadAsOneVersion) {
  std::string old_lines;
  std::string new_lines;
  for (int i = 0; i < 300; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", i);
    if (i < 200) {
      old_lines += "old " + std::string(number) + " " + std::string(39, 'o') + "\n";
    }
    new_lines += "NEW " + std::string(number) + " " + std::string(29, 'n') + "\n";
  }
  for (const WindowSizes& sizes : {WindowSizes{}, small_windows}) {
    EXPECT_GT(every_change_is_seen(old_lines, new_lines, sizes, "old replaced by new"), 2u);
  }
}

// Generated files with bad bytes, runs of a byte, empty lines, carriage returns anywhere, under
// small windows: a rewrite is seen by whichever read comes next, and the report of the
// change comes before any report of a line that is not UTF-8.
TEST(ChangedFileTest, ARewriteOfAnyGeneratedFileIsSeenByTheNextRead) {
  std::mt19937 random(2029);
  // As with the tool's windows, a chunk is no longer than the first fill and shorter than half a
  // window, so that the scans read through the windows and a chunk spans two at most; the second
  // one's seams lie off any alignment.
  const WindowSizes small[] = {{.align = 16, .first_fill_len = 256, .window_len = 512},
                               {.align = 1, .first_fill_len = 256, .window_len = 1024}};
  std::size_t reported = 0;
  for (int file = 0; file < 40; ++file) {
    const std::string content = testing::generated_file(random);
    for (const WindowSizes& sizes : small) {
      reported += every_change_is_seen(content, rewritten(content), sizes,
                                       "generated file " + std::to_string(file));
    }
  }
  EXPECT_GT(reported, 100u);
}

}  // namespace
}  // namespace tovik
