// Fuzz target: the line reader over any file content, chunk length and read size, stepping
// forwards, backwards, from random offsets and in any mix with runs of lines taken at once,
// compared with the line model; forwards over the file shortened after it was measured; and the
// commands start, end and search as the tool runs them, into an output that may fill up, over a
// file that another process may change while they read it. Each input makes one of these walks,
// through a read window of the fuzzer's sizes or none.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/thread.h"
#include "reader/tovik_reader.h"
#include "reader/uniform_random.h"
#include "reader/windowed_file.h"
#include "tests/support/line_model.h"
#include "tests/support/memory_console.h"
#include "tests/support/reader_peer.h"
#include "text/utf8.h"
#include "tool/commands.h"
#include "tool/line_output.h"

namespace tovik::testing {
namespace {

[[noreturn]] void report_mismatch(const std::string& what) {
  std::fprintf(stderr, "reader mismatch: %s\n", what.c_str());
  std::abort();
}

// The description is built only on a mismatch: building it for every check cost more than the
// reader's own work.
template <typename Describe>
void require(bool holds, Describe&& describe) {
  if (!holds) [[unlikely]] {
    report_mismatch(describe());
  }
}

// What another process does to the file after one of the reader's reads: cuts it short, makes it
// longer than it was measured, writes a line feed into a line or a space over a line feed, makes
// every later read fail, rewrites it whole with other bytes at every offset, or shifts it left by
// a byte in place.
enum class FileChange {
  None,
  Shorten,
  Grow,
  WriteLineFeed,
  EraseLineFeed,
  FailReads,
  Rewrite,
  Shift,
  kMaxValue = Shift
};

/// The byte at `offset` of `content` once FileChange::Rewrite has rewritten it: lines of q (r
/// where the content has q) with a line feed every 37 bytes where it has none, so that every byte
/// differs from the one it replaced.
char rewritten_byte(std::string_view content, std::uint64_t offset) {
  const char was = content[offset];
  return offset % 37 == 36 && was != '\n' ? '\n' : (was == 'q' ? 'r' : 'q');
}

/// The byte at `offset` once FileChange::Shift has moved the content left by one, its length kept
/// and its last byte another. Where no two neighbouring bytes are the same, every byte differs.
char shifted_byte(std::string_view content, std::uint64_t offset) {
  return offset + 1 < content.size() ? content[offset + 1] : static_cast<char>(content[offset] ^ 1);
}

/// The error a file whose reads fail gives.
const IoError read_failure = IoError::from_os_code(5);

// The file the reader reads: the input's content in place, delivering at most max_per_read bytes
// a read, and changed after a read of the input's choosing as another process would change it. It
// is as lean as a file can be, since it serves every one of the reader's many reads; the tests'
// MemoryFile, which records and shapes reads, would cost most of each input's time.
class FuzzedFile final : public RandomAccessFile {
 public:
  FuzzedFile(std::string_view content, std::optional<std::size_t> max_per_read, bool* closed)
      : content_(content),
        readable_len_(content.size()),
        max_per_read_(max_per_read.value_or(SIZE_MAX)),
        closed_(closed) {}
  ~FuzzedFile() override {
    if (closed_ != nullptr) {
      *closed_ = true;
    }
  }
  FuzzedFile(const FuzzedFile&) = delete;
  FuzzedFile& operator=(const FuzzedFile&) = delete;

  IoResult<std::uint64_t> seek_to_end() override { return readable_len_; }
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
    if (failing_) {
      return std::unexpected(read_failure);
    }
    std::size_t count = 0;
    if (offset < readable_len_) {
      count = std::min(std::min(into.size(), max_per_read_),
                       static_cast<std::size_t>(readable_len_ - offset));
      const std::size_t held =
          offset < content_.size()
              ? std::min(count, static_cast<std::size_t>(content_.size() - offset))
              : 0;
      std::memcpy(into.data(), content_.data() + offset, held);
      // What the file grew by: lines the reader must never print, as they lie past the length it
      // measured.
      for (std::size_t i = held; i < count; ++i) {
        into[i] = "grown\r\n"[(offset + i) % 7];
      }
      if (rewritten_ && change_at_ >= offset && change_at_ - offset < count) {
        into[static_cast<std::size_t>(change_at_ - offset)] = byte_;
      }
      if (whole_changed_) {
        for (std::size_t i = 0; i < held; ++i) {
          into[i] = change_ == FileChange::Rewrite ? rewritten_byte(content_, offset + i)
                                                   : shifted_byte(content_, offset + i);
        }
      }
    }
    if (reads_++ == change_after_read_) {
      apply_change();
    }
    return count;
  }

  void shorten_to(std::uint64_t length) { readable_len_ = length; }

  /// Returns how many reads the file has given.
  std::size_t reads() const { return reads_; }

  /// Makes `change` happen once read number `after_read` (from 0) has given its bytes. A Shorten
  /// cuts the file to `at` bytes; WriteLineFeed and EraseLineFeed write `byte` at `at`.
  void change_after(std::size_t after_read, FileChange change, std::uint64_t at, char byte) {
    change_after_read_ = after_read;
    change_ = change;
    change_at_ = at;
    byte_ = byte;
  }

 private:
  void apply_change() {
    switch (change_) {
      case FileChange::None:
        break;
      case FileChange::Shorten:
        readable_len_ = change_at_;
        break;
      case FileChange::Grow:
        readable_len_ = content_.size() + 4096;
        break;
      case FileChange::WriteLineFeed:
      case FileChange::EraseLineFeed:
        rewritten_ = true;
        break;
      case FileChange::FailReads:
        failing_ = true;
        break;
      case FileChange::Rewrite:
      case FileChange::Shift:
        whole_changed_ = true;
        break;
    }
  }

  std::string_view content_;
  std::uint64_t readable_len_;
  std::size_t max_per_read_;
  bool* closed_;
  std::size_t reads_ = 0;
  std::size_t change_after_read_ = SIZE_MAX;
  FileChange change_ = FileChange::None;
  std::uint64_t change_at_ = 0;
  char byte_ = 0;
  /// Once the change has been made: the byte at change_at_ reads as byte_, or every read fails.
  bool rewritten_ = false;
  bool failing_ = false;
  /// Once a Rewrite or a Shift has been made: every byte reads as it made it.
  bool whole_changed_ = false;
};

// The fuzzer's seed drives the random steps, so that a crash repeats from its input.
class FuzzedBits final : public RandomBits {
 public:
  void reseed(std::uint64_t seed) { engine_.seed(seed); }
  IoResult<std::uint64_t> next() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

FuzzedBits fuzzed_bits;

// What one input checks. Each input makes one walk, of the fuzzer's choosing: the walks share
// little coverage, so the fuzzer keeps inputs for each, and an input costs one walk's reads
// instead of all of them. The last three run the tool's commands, which take runs of lines at once
// where a window holds them, over a file that may change while they read it.
enum class Walk {
  Forward,
  Backward,
  RandomOffsets,
  StepMix,
  ForwardOverShortened,
  Search,
  StartCommand,
  EndCommand,
  SearchCommand,
  kMaxValue = SearchCommand
};

// How an input's steps hand out their lines: each of the reader's ways, the tool's own (in place)
// first. A faster way the reader gains joins this list and step() below.
enum class LineApi { View, Into, Copy, kMaxValue = Copy };

// What one step gave, whichever way it was asked for.
struct StepOutcome {
  std::optional<IoError> error;
  bool has_line = false;
  /// The line's text, valid until the next step.
  std::string_view text;
  /// For LineApi::Into: the string read into kept its storage and length, as it must at an edge.
  bool storage_kept = false;
};

std::string offsets(std::uint64_t begin, std::uint64_t end) {
  return std::to_string(begin) + ".." + std::to_string(end);
}

// The failures the reader must give, made as it makes them: comparing them allocates nothing, and
// their text is written only to describe a mismatch.
IoError line_not_utf8(const LineBounds& line, const Utf8Error& error) {
  if (error.error_len == 0) {
    return IoError::custom(ErrorKind::Other,
                           "The line starting at byte: {} and ending at byte: {} is not valid "
                           "UTF-8. Conversion error: incomplete utf-8 byte sequence from index {}",
                           line.begin, line.end, error.valid_up_to);
  }
  return IoError::custom(
      ErrorKind::Other,
      "The line starting at byte: {} and ending at byte: {} is not valid "
      "UTF-8. Conversion error: invalid utf-8 sequence of {} bytes from index {}",
      line.begin, line.end, error.error_len, error.valid_up_to);
}

IoError ends_before_length(std::uint64_t at, std::uint64_t file_len) {
  return IoError::custom(ErrorKind::UnexpectedEof,
                         "A read at byte: {} found the end of the file, before the length of {} "
                         "bytes measured when it was opened",
                         at, file_len);
}

IoError changed_while_read(std::uint64_t begin, std::uint64_t end) {
  return IoError::custom(ErrorKind::Other,
                         "The line starting at byte: {} and ending at byte: {} could not be read "
                         "whole: the file changed while it was read",
                         begin, end);
}

/// The tool's commands that take runs of lines at once.
enum class Command { Start, End, Search };

/// The error of standard output once it is full.
const IoError output_full = IoError::from_os_code(28);

/// One run of a command, as the tool makes it: over the input's file, which another process may
/// change meanwhile, into standard output of a kind, which may fill up.
struct CommandRun {
  Command command = Command::Start;
  /// start's count.
  std::uint32_t count = 0;
  /// search's prefix.
  std::string prefix;
  StreamKind output_kind = StreamKind::Pipe;
  /// How many bytes standard output takes before its writes fail, when it fills up.
  std::optional<std::size_t> output_room;
  FileChange change = FileChange::None;
  std::size_t change_after_read = 0;
  /// Where the file is cut, or the byte rewritten, and what it is rewritten to.
  std::uint64_t change_at = 0;
  char rewritten_to = 0;
};

// What a command printed to standard output, and the failure it ended with.
struct Printed {
  std::string bytes;
  std::optional<IoError> error;
};

/// Returns `bytes` as printable text: each byte outside printable ASCII as \xHH.
std::string shown(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F && value != '\\') {
      text += byte;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", value);
      text += hex;
    }
  }
  return text;
}

std::string describe(const Printed& printed) {
  return "«" + shown(printed.bytes) + "» and " +
         (printed.error ? "the error «" + printed.error->message() + "»" : "no error");
}

/// Returns what `run`'s command prints over `content`, whose model lines are `lines`, and its
/// failure: the line rules applied to a file that stays as it is and an output that takes all.
Printed expected_output(std::string_view content, const std::vector<LineBounds>& lines,
                        const CommandRun& run) {
  Printed printed;
  // Returns false, with the failure, when the line is not UTF-8.
  const auto print = [&](const LineBounds& line) {
    const std::string_view text = content.substr(line.begin, line.end - line.begin);
    if (const auto valid = check_utf8(text); !valid) {
      printed.error = line_not_utf8(line, valid.error());
      return false;
    }
    printed.bytes.append(text);
    printed.bytes += '\n';
    return true;
  };
  // Neither start nor end prints the empty line after a final separator.
  const std::size_t printable = content.back() == '\n' ? lines.size() - 1 : lines.size();
  switch (run.command) {
    case Command::Start:
      for (std::size_t index = 0; index < std::min<std::size_t>(run.count, printable); ++index) {
        if (!print(lines[index])) {
          break;
        }
      }
      break;
    case Command::End:
      for (std::size_t index = printable; index-- > 0;) {
        if (!print(lines[index])) {
          break;
        }
      }
      break;
    case Command::Search:
      for (const LineBounds& line : lines) {
        const std::string_view text = content.substr(line.begin, line.end - line.begin);
        // A line that is not UTF-8 fails the search where it is met, whatever it begins with.
        if (!check_utf8(text) || text.starts_with(run.prefix)) {
          print(line);
          return printed;
        }
      }
      printed.bytes = "no rows found\n";
      break;
  }
  return printed;
}

// The model of one input's content. Its storage is kept from input to input, so that a run
// allocates it a few times rather than once per line of every input.
struct Model {
  std::vector<LineBounds> lines;
  /// For each line, once a step has reached it: where its text stops being UTF-8, or nothing
  /// when it is valid. A line's verdict is the same at every visit, so it is settled once, and
  /// only for the lines that the input's walk reaches.
  struct Verdict {
    bool settled = false;
    std::optional<Utf8Error> failure;
  };
  std::vector<Verdict> verdicts;
};

Model model;

/// The content as another process rewrote it, and its model lines; their storage is kept from
/// input to input.
std::string rewritten;
std::vector<LineBounds> rewritten_lines;

class ReaderCheck {
 public:
  ReaderCheck(std::string_view content, LineApi api, std::size_t chunk_len,
              std::optional<std::size_t> max_per_read, std::optional<WindowSizes> window)
      : content_(content),
        api_(api),
        lines_(model.lines),
        chunk_len_(chunk_len),
        max_per_read_(max_per_read),
        window_(window) {
    model_line_bounds(content_, model.lines);
    model.verdicts.assign(model.lines.size(), Model::Verdict{});
  }

  /// Returns a reader over the content, standing before its first line.
  TovikReader open() const {
    auto file = std::make_unique<FuzzedFile>(content_, max_per_read_, nullptr);
    auto reader =
        TovikReader::from_file_with_chunk_len(std::move(file), fuzzed_bits, chunk_len_, window_);
    require(reader.has_value(), [] { return "a non-empty file did not open"; });
    require(ReaderPeer::file_len(*reader) == content_.size(),
            [] { return "file_len is not the content's length"; });
    return std::move(*reader);
  }

  /// Checks the reader's invariants after an operation.
  void check_invariants(const TovikReader& reader, const char* after) const {
    const std::uint64_t begin = ReaderPeer::line_begin(reader);
    const std::uint64_t end = ReaderPeer::line_end(reader);
    const std::uint64_t file_len = ReaderPeer::file_len(reader);
    require(begin <= end && end <= file_len, [&] {
      return std::string("offsets ") + offsets(begin, end) + " after " + after +
             " break line_begin <= line_end <= file_len " + std::to_string(file_len);
    });
    require(file_len == content_.size() && ReaderPeer::chunk_len(reader) == chunk_len_,
            [&] { return std::string("file_len or chunk_len changed after ") + after; });
  }

  /// Steps `reader` the way this input asks for lines.
  StepOutcome step(TovikReader& reader, LineStep step) {
    switch (api_) {
      case LineApi::View: {
        std::string_view text;
        const auto result = reader.read_line_view(step, text);
        if (!result) {
          return {.error = result.error()};
        }
        return {.has_line = *result, .text = *result ? text : std::string_view()};
      }
      case LineApi::Into: {
        const char* data_before = line_.data();
        const std::size_t size_before = line_.size();
        const auto result = reader.read_line_into(step, line_);
        const bool kept = line_.data() == data_before && line_.size() == size_before;
        if (!result) {
          return {.error = result.error(), .text = line_, .storage_kept = kept};
        }
        return {.has_line = *result, .text = line_, .storage_kept = kept};
      }
      case LineApi::Copy: {
        auto result = reader.read_line(step);
        if (!result) {
          return {.error = result.error()};
        }
        if (!result->has_value()) {
          return {};
        }
        line_ = std::move(**result);
        return {.has_line = true, .text = line_};
      }
    }
    report_mismatch("no such way to read a line");
  }

  /// Checks a step's outcome and the reader's fields against model line `index`: its text, or the
  /// UTF-8 failure its bytes call for (read into a string, the string emptied). A failed line
  /// leaves its offsets in the fields, so a walk goes on from it.
  void check_line(const TovikReader& reader, const StepOutcome& result, std::size_t index,
                  const char* step) const {
    const LineBounds& line = lines_[index];
    const auto where = [&] {
      return std::string(step) + " to model line " + std::to_string(index) + " at " +
             offsets(line.begin, line.end);
    };
    check_invariants(reader, step);
    const std::uint64_t begin = ReaderPeer::line_begin(reader);
    const std::uint64_t end = ReaderPeer::line_end(reader);
    require(begin == line.begin && end == line.end,
            [&] { return where() + ": the reader stands at " + offsets(begin, end); });
    const std::optional<Utf8Error>& failure = failure_of(index);
    if (!failure) {
      require(!result.error && result.has_line && result.text == text_of(line),
              [&] { return where() + ": wrong text or no line"; });
      return;
    }
    require(result.error == line_not_utf8(line, *failure) && result.text.empty(), [&] {
      return where() + ": expected the error «" + line_not_utf8(line, *failure).message() +
             "» and no text";
    });
  }

  /// Checks a take of model lines `first` up to `stop`: their bytes with their separators, each
  /// line valid UTF-8, and the reader on line `stands_on`, where a walk step by step would stand.
  void check_taken(const TovikReader& reader, std::string_view taken, std::size_t first,
                   std::size_t stop, std::size_t stands_on, const char* take) const {
    const std::uint64_t begin = lines_[first].begin;
    require(taken == content_.substr(begin, lines_[stop].begin - begin), [&] {
      return std::string(take) + " of model lines " + std::to_string(first) + " to " +
             std::to_string(stop) + " gave «" + std::string(taken) + "»";
    });
    for (std::size_t index = first; index < stop; ++index) {
      require(!failure_of(index), [&] {
        return std::string(take) + " passed model line " + std::to_string(index) +
               ", which is not UTF-8";
      });
    }
    check_invariants(reader, take);
    const LineBounds& line = lines_[stands_on];
    require(
        ReaderPeer::line_begin(reader) == line.begin && ReaderPeer::line_end(reader) == line.end,
        [&] {
          return std::string(take) + " stood the reader at " +
                 offsets(ReaderPeer::line_begin(reader), ReaderPeer::line_end(reader)) +
                 ", not at " + offsets(line.begin, line.end);
        });
  }

  /// Checks a step at the edge of the file: no line, the reader where it stood, a string read
  /// into as it was.
  void check_no_line(const TovikReader& reader, const StepOutcome& result, std::uint64_t begin,
                     std::uint64_t end, const char* step) const {
    require(!result.error && !result.has_line && (api_ != LineApi::Into || result.storage_kept),
            [&] { return std::string(step) + " at the edge gave a line or an error"; });
    require(ReaderPeer::line_begin(reader) == begin && ReaderPeer::line_end(reader) == end,
            [&] { return std::string(step) + " at the edge moved the reader"; });
  }

  void forward_walk() {
    TovikReader reader = open();
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      check_line(reader, step(reader, LineStep::Forward), index, "Forward");
    }
    check_no_line(reader, step(reader, LineStep::Forward), lines_.back().begin, lines_.back().end,
                  "Forward");
  }

  /// A forward walk over the file shortened to `cut` bytes after it was measured: each line whose
  /// line feed lies before the cut is the model's, and the step that reaches the cut fails there,
  /// naming it and the measured length.
  void forward_walk_shortened_to(std::uint64_t cut) {
    auto owned_file = std::make_unique<FuzzedFile>(content_, max_per_read_, nullptr);
    FuzzedFile& file = *owned_file;
    // Through a window too: a fill cut short by the new end gives fewer bytes, and the scans find
    // the end where the file itself would.
    auto reader = TovikReader::from_file_with_chunk_len(std::move(owned_file), fuzzed_bits,
                                                        chunk_len_, window_);
    require(reader.has_value(), [] { return "a non-empty file did not open"; });
    file.shorten_to(cut);
    const IoError ends = ends_before_length(cut, content_.size());
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      const StepOutcome result = step(*reader, LineStep::Forward);
      if (result.error && result.error->kind() == ErrorKind::UnexpectedEof) {
        require(result.error == ends, [&] {
          return "a file shortened to " + std::to_string(cut) + " failed with «" +
                 result.error->message() + "», not «" + ends.message() + "»";
        });
        return;
      }
      const LineBounds& line = lines_[index];
      const std::uint64_t line_feed = content_[line.end] == '\n' ? line.end : line.end + 1;
      require(line.end < content_.size() && line_feed < cut, [&] {
        return "line " + offsets(line.begin, line.end) + " came out of a file shortened to " +
               std::to_string(cut);
      });
      check_line(*reader, result, index, "Forward over a shortened file");
    }
    report_mismatch("a forward walk went past a file shortened to " + std::to_string(cut));
  }

  void backward_walk() {
    TovikReader reader = open();
    reader.move_to_end();
    const std::size_t last = last_line_backward();
    for (std::size_t index = last + 1; index-- > 0;) {
      check_line(reader, step(reader, LineStep::Backward), index, "Backward");
    }
    check_no_line(reader, step(reader, LineStep::Backward), 0, lines_.front().end, "Backward");
  }

  /// The scans alone from each offset: the line that holds it, its separator included. One
  /// reader serves every offset, as the scans change none of its fields.
  void random_offsets(std::span<const std::uint64_t> probes) const {
    if (probes.empty()) {
      return;
    }
    TovikReader reader = open();
    for (const std::uint64_t probe : probes) {
      const std::uint64_t offset = probe % content_.size();
      ReaderPeer::set_line_begin(reader, offset);
      const auto start = reader.find_start_line(LineStep::Random);
      require(start.has_value(), [] { return "find_start_line(Random) failed"; });
      ReaderPeer::set_line_begin(reader, *start);
      const auto end = reader.find_end_line();
      require(end.has_value(), [] { return "find_end_line failed"; });
      const std::size_t index = model_line_at(content_, offset);
      const LineBounds& line = lines_[index];
      require(*start == line.begin && *end == line.end, [&] {
        return "offset " + std::to_string(offset) + " gave the line " + offsets(*start, *end) +
               ", not model line " + std::to_string(index) + " at " + offsets(line.begin, line.end);
      });
    }
  }

  /// A mix of steps and moves, each checked against the model's idea of where the reader is.
  void step_mix(std::span<const std::uint8_t> moves, std::uint64_t seed) {
    enum class At { BeforeFirst, AfterLast, Line };
    TovikReader reader = open();
    fuzzed_bits.reseed(seed);
    At at = At::BeforeFirst;
    std::size_t index = 0;
    const std::size_t last = last_line_backward();
    for (const std::uint8_t move : moves) {
      const std::uint64_t begin = ReaderPeer::line_begin(reader);
      const std::uint64_t end = ReaderPeer::line_end(reader);
      switch (move % 7) {
        case 0: {
          const bool edge = at == At::AfterLast || (at == At::Line && index + 1 == lines_.size());
          const StepOutcome result = step(reader, LineStep::Forward);
          if (edge) {
            check_no_line(reader, result, begin, end, "Forward in a mix");
          } else {
            index = at == At::BeforeFirst ? 0 : index + 1;
            at = At::Line;
            check_line(reader, result, index, "Forward in a mix");
          }
          break;
        }
        case 1: {
          const bool edge = at == At::BeforeFirst || (at == At::Line && index == 0);
          const StepOutcome result = step(reader, LineStep::Backward);
          if (edge) {
            check_no_line(reader, result, begin, end, "Backward in a mix");
          } else {
            index = at == At::AfterLast ? last : index - 1;
            at = At::Line;
            check_line(reader, result, index, "Backward in a mix");
          }
          break;
        }
        case 2: {
          const StepOutcome result = step(reader, LineStep::Random);
          check_invariants(reader, "Random in a mix");
          std::size_t found = 0;
          while (found < lines_.size() && lines_[found].begin != ReaderPeer::line_begin(reader)) {
            ++found;
          }
          require(found <= last, [&] {
            return "Random stopped at " + std::to_string(ReaderPeer::line_begin(reader)) +
                   ", which starts no line it may choose";
          });
          index = found;
          at = At::Line;
          check_line(reader, result, index, "Random in a mix");
          break;
        }
        case 3:
          reader.move_to_start();
          at = At::BeforeFirst;
          check_invariants(reader, "move_to_start");
          break;
        case 4:
          reader.move_to_end();
          at = At::AfterLast;
          check_invariants(reader, "move_to_end");
          break;
        case 5: {
          // At most none, a few, or every line there is.
          const std::uint64_t most = move / 7 % 5 == 4 ? UINT64_MAX : move / 7 % 5;
          LineRun taken_lines;
          const std::uint64_t taken = reader.take_valid_lines_forward(most, taken_lines);
          if (taken == 0) {
            require(ReaderPeer::line_begin(reader) == begin && ReaderPeer::line_end(reader) == end,
                    [] { return "a forward take of no lines moved the reader"; });
            break;
          }
          const std::size_t first = at == At::BeforeFirst ? 0 : index + 1;
          require(at != At::AfterLast && taken <= most && first + taken < lines_.size(), [&] {
            return "a forward take gave " + std::to_string(taken) + " of at most " +
                   std::to_string(most) + " lines from model line " + std::to_string(first);
          });
          index = first + taken - 1;
          at = At::Line;
          check_taken(reader, taken_lines.bytes(), first, index + 1, index, "a forward take");
          break;
        }
        case 6: {
          const std::string_view taken_lines = reader.take_valid_lines_backward().bytes();
          if (taken_lines.empty()) {
            require(ReaderPeer::line_begin(reader) == begin && ReaderPeer::line_end(reader) == end,
                    [] { return "a backward take of no lines moved the reader"; });
            break;
          }
          // The lines end where the current one begins; after the last line, that is the empty
          // line after a final separator.
          const std::size_t stop = at == At::AfterLast ? lines_.size() - 1 : index;
          const auto taken = static_cast<std::size_t>(std::ranges::count(taken_lines, '\n'));
          require(at != At::BeforeFirst && taken <= stop &&
                      (at != At::AfterLast || content_.back() == '\n'),
                  [&] {
                    return "a backward take gave " + std::to_string(taken) +
                           " lines before model line " + std::to_string(stop);
                  });
          index = stop - taken;
          at = At::Line;
          check_taken(reader, taken_lines, index, stop, index, "a backward take");
          break;
        }
      }
    }
  }

  /// Returns a prefix to search for: the bytes of `moves`, or, when they begin with an even byte,
  /// the first few bytes of a line of the file.
  std::string prefix_from(std::span<const std::uint8_t> moves, std::uint64_t seed) const {
    if (!moves.empty() && moves[0] % 2 == 0) {
      const std::string_view line = text_of(lines_[seed % lines_.size()]);
      return std::string(line.substr(0, std::min<std::size_t>(moves.size() % 6, line.size())));
    }
    return {moves.begin(), moves.end()};
  }

  /// A search three times over, each from where the last stopped, against the model: the first
  /// line from there that begins with the prefix, or the failure of a line before it that is not
  /// UTF-8, or no line with the reader left on the last line.
  void search(std::span<const std::uint8_t> moves, std::uint64_t seed) {
    const std::string prefix = prefix_from(moves, seed);
    TovikReader reader = open();
    std::size_t next = 0;
    for (int round = 0; round < 3; ++round) {
      std::string_view text;
      const IoResult<bool> found = reader.find_forward(prefix, text);
      std::size_t index = next;
      while (index < lines_.size() && !failure_of(index) &&
             !text_of(lines_[index]).starts_with(prefix)) {
        ++index;
      }
      const LineBounds& line = lines_[std::min(index, lines_.size() - 1)];
      check_invariants(reader, "a search");
      require(
          ReaderPeer::line_begin(reader) == line.begin && ReaderPeer::line_end(reader) == line.end,
          [&] {
            return "a search stood the reader at " +
                   offsets(ReaderPeer::line_begin(reader), ReaderPeer::line_end(reader)) +
                   ", not at " + offsets(line.begin, line.end);
          });
      if (index == lines_.size()) {
        require(found.has_value() && !*found, [] { return "a search without a match gave one"; });
        continue;
      }
      if (const std::optional<Utf8Error>& failure = failure_of(index)) {
        require(!found.has_value() && found.error() == line_not_utf8(line, *failure),
                [] { return "a search passed a line that is not UTF-8 without its failure"; });
        return;
      }
      require(found.has_value() && *found && text == text_of(line),
              [&] { return "a search missed the line at " + offsets(line.begin, line.end); });
      next = index + 1;
    }
  }

  /// Runs a command as the tool does, over the file changed as `run` says, and checks what it
  /// printed and how it ended. Over a file that stays as it is, that is what the model says.
  /// Over one that changes, it is what the model says of the file before the change or after
  /// it, or the lines of either that come before the change was met, ending in the report of
  /// it. A full output ends the run with its own error, having taken what fit.
  void command(const CommandRun& run) {
    std::size_t reads = 0;
    const Printed got = printed_by(run, reads);
    if (run.change == FileChange::Rewrite || run.change == FileChange::Shift) {
      whole_change(run, got, reads > run.change_after_read + 1);
      return;
    }
    std::array<Printed, 2> versions_held{expected_output(content_, lines_, run)};
    std::span<const Printed> versions(versions_held.data(), 1);
    if (run.change == FileChange::WriteLineFeed || run.change == FileChange::EraseLineFeed) {
      rewritten.assign(content_);
      rewritten[run.change_at] = run.rewritten_to;
      model_line_bounds(rewritten, rewritten_lines);
      versions_held[1] = expected_output(rewritten, rewritten_lines, run);
      versions = versions_held;
    }
    const auto mismatch = [&] {
      std::string text =
          "a command printed " + describe(got) + "; the model says " + describe(versions[0]);
      if (versions.size() > 1) {
        text += ", or after the change " + describe(versions[1]);
      }
      return text + "\n" + describe_run(run);
    };
    if (run.output_room && got.error == output_full) {
      require(got.bytes.size() == *run.output_room &&
                  std::ranges::any_of(versions,
                                      [&](const Printed& version) {
                                        return version.bytes.size() > got.bytes.size() &&
                                               version.bytes.starts_with(got.bytes);
                                      }),
              mismatch);
      return;
    }
    if (std::ranges::any_of(versions, [&](const Printed& version) {
          return got.bytes == version.bytes && got.error == version.error;
        })) {
      return;
    }
    // A run that met the change ends early, after whole lines.
    require(got.error && change_met(run, *got.error) &&
                (got.bytes.empty() || got.bytes.back() == '\n') &&
                std::ranges::any_of(
                    versions,
                    [&](const Printed& version) { return version.bytes.starts_with(got.bytes); }),
            mismatch);
  }

 private:
  std::string_view text_of(const LineBounds& line) const {
    return content_.substr(line.begin, line.end - line.begin);
  }

  /// Returns what `run`'s command printed, and its failure, as the tool reports them: the lines
  /// held go out before the outcome, and a failure to write them is the one reported.
  Printed printed_by(const CommandRun& run, std::size_t& reads) const {
    auto owned_file = std::make_unique<FuzzedFile>(content_, max_per_read_, nullptr);
    owned_file->change_after(run.change_after_read, run.change, run.change_at, run.rewritten_to);
    const FuzzedFile& file = *owned_file;
    auto reader = TovikReader::from_file_with_chunk_len(std::move(owned_file), fuzzed_bits,
                                                        chunk_len_, window_);
    require(reader.has_value(), [] { return "a non-empty file did not open"; });
    MemoryConsole console;
    console.output_kind = run.output_kind;
    if (run.output_room) {
      console.output_failure = output_full;
      console.output_room = *run.output_room;
    }
    IoResult<void> outcome;
    {
      LineOutput out(console);
      switch (run.command) {
        case Command::Start:
          outcome = run_start(*reader, std::to_string(run.count), out);
          break;
        case Command::End:
          outcome = run_end(*reader, "x", out);
          break;
        case Command::Search:
          outcome = run_search(*reader, run.prefix, out);
          break;
      }
      if (IoResult<void> flushed = out.flush(); !flushed) {
        outcome = flushed;
      }
    }
    reads = file.reads();
    return {std::move(console.output),
            outcome ? std::nullopt : std::optional<IoError>(outcome.error())};
  }

  /// Checks a run over a file rewritten whole or shifted after one of its reads. Every byte a read
  /// gives after the change differs from the one before it at its offset, and every read after
  /// the first repeats bytes held: a run that read the file again after the change (`met`) ends
  /// in the changed-file report after the first lines of the file before it, and one that did not
  /// gives that file's whole output. A full output ends the run first, after what fit.
  void whole_change(const CommandRun& run, const Printed& got, bool met) const {
    const Printed before = expected_output(content_, lines_, run);
    const auto mismatch = [&] {
      return "a command printed " + describe(got) + "; before the change the model says " +
             describe(before) + (met ? ", and a read met the change" : ", and no read met it") +
             "\n" + describe_run(run);
    };
    const bool lines_before = before.bytes.starts_with(got.bytes);
    if (run.output_room && got.error == output_full) {
      require(got.bytes.size() == *run.output_room && before.bytes.size() > got.bytes.size() &&
                  lines_before,
              mismatch);
      return;
    }
    if (!met) {
      require(got.bytes == before.bytes && got.error == before.error, mismatch);
      return;
    }
    unsigned long long first = 0;
    unsigned long long second = 0;
    const std::string message = got.error ? got.error->message() : std::string();
    require(
        got.error &&
            std::sscanf(message.c_str(), "The line starting at byte: %llu and ending at byte: %llu",
                        &first, &second) == 2 &&
            *got.error == changed_while_read(first, second) && lines_before &&
            (got.bytes.empty() || got.bytes.back() == '\n'),
        mismatch);
  }

  /// Returns the run's every setting and the content, for a mismatch to be made again in a test.
  std::string describe_run(const CommandRun& run) const {
    static constexpr std::array commands{"start", "end", "search"};
    static constexpr std::array changes{
        "none",       "shorten", "grow", "write line feed", "erase line feed",
        "fail reads", "rewrite", "shift"};
    std::string text = std::string(commands[static_cast<std::size_t>(run.command)]) + " count " +
                       std::to_string(run.count) + " prefix «" + shown(run.prefix) +
                       "», output kind " + std::to_string(static_cast<int>(run.output_kind)) +
                       " room " + (run.output_room ? std::to_string(*run.output_room) : "all") +
                       ", change " + changes[static_cast<std::size_t>(run.change)] +
                       " after read " + std::to_string(run.change_after_read) + " at " +
                       std::to_string(run.change_at) + ", chunk " + std::to_string(chunk_len_) +
                       ", per read " +
                       (max_per_read_ ? std::to_string(*max_per_read_) : std::string("all"));
    if (window_) {
      text += ", window " + std::to_string(window_->align) + "/" +
              std::to_string(window_->first_fill_len) + "/" + std::to_string(window_->window_len);
    }
    return text + ", content «" + shown(content_) + "»";
  }

  /// Returns true when `error` is how a run may end that met `run`'s change of the file.
  bool change_met(const CommandRun& run, const IoError& error) const {
    const std::string message = error.message();
    unsigned long long first = 0;
    unsigned long long second = 0;
    switch (run.change) {
      case FileChange::None:
      case FileChange::Grow:
        return false;
      case FileChange::Shorten:
        // The read that meets the new end names where it started, at or past the cut.
        return std::sscanf(message.c_str(), "A read at byte: %llu", &first) == 1 &&
               first >= run.change_at && first < content_.size() &&
               error == ends_before_length(first, content_.size());
      case FileChange::WriteLineFeed:
      case FileChange::EraseLineFeed:
        return std::sscanf(message.c_str(),
                           "The line starting at byte: %llu and ending at byte: %llu", &first,
                           &second) == 2 &&
               first <= second && second <= content_.size() &&
               error == changed_while_read(first, second);
      case FileChange::FailReads:
        return error == read_failure;
      case FileChange::Rewrite:
      case FileChange::Shift:
        return false;
    }
    return false;
  }

  const std::optional<Utf8Error>& failure_of(std::size_t index) const {
    Model::Verdict& verdict = model.verdicts[index];
    if (!verdict.settled) {
      const auto valid = check_utf8(text_of(lines_[index]));
      verdict = {.settled = true, .failure = valid ? std::nullopt : std::optional(valid.error())};
    }
    return verdict.failure;
  }

  /// The last line a backward walk gives: not the empty one after a final separator.
  std::size_t last_line_backward() const {
    return content_.back() == '\n' ? lines_.size() - 2 : lines_.size() - 1;
  }

  /// The input's own bytes, in place: they outlive the check.
  std::string_view content_;
  LineApi api_;
  const std::vector<LineBounds>& lines_;
  std::size_t chunk_len_;
  std::optional<std::size_t> max_per_read_;
  std::optional<WindowSizes> window_;
  /// The string that LineApi::Into steps read into, its storage kept from step to step, and that
  /// holds a LineApi::Copy step's line.
  std::string line_;
};

}  // namespace
}  // namespace tovik::testing

// An input allocates a few tens of KiB, so a quarantine of 16 MiB still keeps the memory freed by
// hundreds of inputs from being reused, and a use after free within an input is caught as before;
// the default quarantine of 256 MiB made most of a run's time the system's, faulting in fresh
// pages.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

namespace tovik::testing {
namespace {

/// Returns the run of the command that `walk` names, as the input shapes it: start's count, the
/// output and whether it fills up, and how the file changes and after which read. Its place in
/// the file and its prefix are set by aim().
CommandRun command_run(FuzzedDataProvider& in, Walk walk) {
  CommandRun run;
  run.command = walk == Walk::StartCommand ? Command::Start
                : walk == Walk::EndCommand ? Command::End
                                           : Command::Search;
  // Counts past the lines of any input, the largest among them, are as one.
  const auto count = in.ConsumeIntegral<std::uint8_t>();
  run.count = count == 255 ? UINT32_MAX : count;
  constexpr std::array kinds{StreamKind::Terminal, StreamKind::Pipe, StreamKind::File,
                             StreamKind::Other};
  run.output_kind = in.PickValueInArray(kinds);
  if (in.ConsumeBool()) {
    run.output_room = in.ConsumeIntegral<std::uint16_t>();
  }
  run.change = in.ConsumeEnum<FileChange>();
  run.change_after_read = in.ConsumeIntegral<std::uint8_t>();
  return run;
}

/// Fits `run` to the content: the room of a full output to its size, and the change to the place
/// `at`, where the file is cut or a byte rewritten; and gives it the prefix to search for. A line
/// feed written beside a separator, or one erased before another, may pass for a carriage return
/// where no window holds the byte: a reader whose scans read around its windows (it has none, or
/// its chunks are half a window or more) trusts its scans there, as it reads only what they read;
/// so does one whose chunks are longer than its first fill, as one chunk's read may then replace
/// the window that held the byte. Such a reader is the scans' tests' own, never the tool's, so it
/// meets no rewritten file here.
void aim(CommandRun& run, std::string_view content, std::uint64_t at, std::string prefix,
         bool scans_through_windows, bool reads_repeat) {
  run.prefix = std::move(prefix);
  if (run.output_room) {
    *run.output_room %= content.size() + 16;
  }
  run.change_at = at;
  if (run.change == FileChange::WriteLineFeed) {
    // A line feed written into a line; a separator rewritten as a line feed is no change of lines.
    run.rewritten_to = '\n';
    if (content[at] == '\n' || content[at] == '\r') {
      run.change = FileChange::None;
    }
  } else if (run.change == FileChange::EraseLineFeed) {
    // The line feed at or after `at`, else the last before it, joins its two lines.
    run.rewritten_to = ' ';
    std::size_t line_feed = content.find('\n', at);
    if (line_feed == std::string_view::npos) {
      line_feed = content.rfind('\n', at);
    }
    if (line_feed == std::string_view::npos) {
      run.change = FileChange::None;
    } else {
      run.change_at = line_feed;
    }
  }
  if (!scans_through_windows &&
      (run.change == FileChange::WriteLineFeed || run.change == FileChange::EraseLineFeed)) {
    run.change = FileChange::None;
  }
  // A rewrite or a shift is seen where every read after the first repeats bytes held, which only
  // windows like the tool's make sure of; a shift, where no two neighbouring bytes are the same,
  // so that every byte it moves differs from the one it replaces.
  if ((run.change == FileChange::Rewrite || run.change == FileChange::Shift) && !reads_repeat) {
    run.change = FileChange::None;
  }
  if (run.change == FileChange::Shift && std::ranges::adjacent_find(content) != content.end()) {
    run.change = FileChange::None;
  }
}

/// A search's second thread that never runs its work: the search reads every slot itself, in file
/// order, so that a cut after a given read lands in the same place every run.
std::unique_ptr<tovik::Thread> idle_thread(tovik::ThreadWork /*work*/, std::size_t /*stack_len*/) {
  return std::make_unique<tovik::Thread>();
}

/// Returns true when every fill of `window` after a walk's first goes on from a window held and
/// repeats some of its bytes, as the tool's windows do: whole reads, chunks no longer than the
/// first fill and shorter than half a window, and later fills of two blocks (of 64 bytes, or the
/// alignment where that is less) and a chunk and two blocks at least.
bool reads_repeat_held_bytes(const std::optional<tovik::WindowSizes>& window, std::size_t chunk_len,
                             bool whole_reads) {
  if (!window || !whole_reads) {
    return false;
  }
  const std::size_t later_fill = std::min(2 * window->first_fill_len, window->window_len);
  const std::size_t block = std::min<std::size_t>(64, window->align);
  return chunk_len <= window->first_fill_len && chunk_len < window->window_len / 2 &&
         later_fill >= 2 * block && later_fill >= chunk_len + 2 * block;
}

}  // namespace
}  // namespace tovik::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovik::testing;
  FuzzedDataProvider in(data, size);
  const auto walk = in.ConsumeEnum<Walk>();
  const auto api = in.ConsumeEnum<LineApi>();
  const auto chunk_len = in.ConsumeIntegralInRange<std::size_t>(1, 300);
  const auto per_read = in.ConsumeIntegralInRange<std::size_t>(0, 64);
  // The high bit asks for a window; the low six bits make its sizes, powers of two in order; the
  // next asks for a search read ahead in slots from the first byte, of 64 to 512 bytes.
  const auto window_bits = in.ConsumeIntegral<std::uint8_t>();
  std::optional<tovik::WindowSizes> window;
  if (window_bits & 0x80) {
    const std::size_t align = std::size_t{1} << (window_bits & 3);
    const std::size_t first_fill_len = align << ((window_bits >> 2) & 3);
    window = tovik::WindowSizes{.align = align,
                                .first_fill_len = first_fill_len,
                                .window_len = first_fill_len << ((window_bits >> 4) & 3)};
    if (window_bits & 0x40) {
      window->search_ahead_from = 0;
      window->search_slot_len = std::size_t{64} << (window_bits & 3);
      window->start_thread = &idle_thread;
    }
  }
  std::array<std::uint64_t, 8> probe_values{};
  const std::span<std::uint64_t> probes(probe_values.data(),
                                        in.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::uint64_t& probe : probes) {
    probe = in.ConsumeIntegral<std::uint64_t>();
  }
  const auto seed = in.ConsumeIntegral<std::uint64_t>();
  const auto cut = in.ConsumeIntegral<std::uint64_t>();
  const auto moves_len = in.ConsumeIntegralInRange<std::size_t>(0, 32);
  const bool runs_command =
      walk == Walk::StartCommand || walk == Walk::EndCommand || walk == Walk::SearchCommand;
  CommandRun run = runs_command ? command_run(in, walk) : CommandRun{};
  // The provider takes every number above from the end of the input, so the bytes it has not
  // taken are the input's first ones: the moves, then the content, used in place.
  const std::size_t unused = in.remaining_bytes();
  const std::span<const std::uint8_t> moves(data, std::min(moves_len, unused));
  const std::string_view content(reinterpret_cast<const char*>(data) + moves.size(),
                                 unused - moves.size());

  if (content.empty()) {
    bool closed = false;
    const auto reader = tovik::TovikReader::from_file_with_chunk_len(
        std::make_unique<FuzzedFile>("", std::nullopt, &closed), fuzzed_bits, chunk_len);
    require(!reader.has_value() &&
                reader.error() ==
                    tovik::IoError::custom(tovik::ErrorKind::UnexpectedEof, "Empty file") &&
                closed,
            [] { return "an empty file did not fail with a closed \"Empty file\""; });
    return 0;
  }
  const std::uint64_t file_len = content.size();
  ReaderCheck check(content, api, chunk_len,
                    per_read == 0 ? std::nullopt : std::optional<std::size_t>(per_read), window);
  switch (walk) {
    case Walk::Forward:
      check.forward_walk();
      break;
    case Walk::Backward:
      check.backward_walk();
      break;
    case Walk::RandomOffsets:
      check.random_offsets(probes);
      break;
    case Walk::StepMix:
      check.step_mix(moves, seed);
      break;
    case Walk::ForwardOverShortened:
      check.forward_walk_shortened_to(cut % file_len);
      break;
    case Walk::Search:
      check.search(moves, seed);
      break;
    case Walk::StartCommand:
    case Walk::EndCommand:
    case Walk::SearchCommand:
      aim(run, content, cut % file_len, check.prefix_from(moves, seed),
          window && chunk_len < window->window_len / 2 && chunk_len <= window->first_fill_len,
          reads_repeat_held_bytes(window, chunk_len, per_read == 0));
      check.command(run);
      break;
  }
  return 0;
}
