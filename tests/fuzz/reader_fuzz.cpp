// Fuzz target: the line reader over any file content, chunk length and read size, stepping
// forwards, backwards, from random offsets and in any mix, compared with the line model; and
// forwards over the file shortened after it was measured. Each input makes one of these walks,
// through a read window of the fuzzer's sizes or none.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reader/read_window.h"
#include "reader/tovik_reader.h"
#include "reader/uniform_random.h"
#include "tests/support/line_model.h"
#include "tests/support/memory_file.h"
#include "tests/support/reader_peer.h"
#include "text/utf8.h"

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
// instead of all five.
enum class Walk {
  Forward,
  Backward,
  RandomOffsets,
  StepMix,
  ForwardOverShortened,
  kMaxValue = ForwardOverShortened
};

std::string offsets(std::uint64_t begin, std::uint64_t end) {
  return std::to_string(begin) + ".." + std::to_string(end);
}

class ReaderCheck {
 public:
  ReaderCheck(std::string content, std::size_t chunk_len, std::optional<std::size_t> max_per_read,
              std::optional<WindowSizes> window)
      : content_(std::move(content)),
        lines_(model_lines(content_)),
        chunk_len_(chunk_len),
        max_per_read_(max_per_read),
        window_(window) {
    // Each line's UTF-8 verdict is the same at every visit: settle it once.
    failures_.reserve(lines_.size());
    for (const ModelLine& line : lines_) {
      const auto valid = check_utf8(line.text);
      failures_.push_back(
          valid ? std::nullopt
                : std::optional<std::string>(
                      "The line starting at byte: " + std::to_string(line.begin) +
                      " and ending at byte: " + std::to_string(line.end) +
                      " is not valid UTF-8. Conversion error: " + valid.error().describe()));
    }
  }

  /// Returns a reader over the content, standing before its first line.
  TovikReader open() const {
    auto [file, log] = memory_file(content_);
    log->max_per_read = max_per_read_;
    log->record_reads = false;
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

  /// Checks a step's result and the reader's fields against model line `index`: its text, or the
  /// UTF-8 failure its bytes call for. A failed line leaves its offsets in the fields, so a walk
  /// goes on from it.
  void check_line(const TovikReader& reader, const IoResult<std::optional<std::string>>& result,
                  std::size_t index, const char* step) const {
    const ModelLine& line = lines_[index];
    const auto where = [&] {
      return std::string(step) + " to model line " + std::to_string(index) + " at " +
             offsets(line.begin, line.end);
    };
    check_invariants(reader, step);
    const std::uint64_t begin = ReaderPeer::line_begin(reader);
    const std::uint64_t end = ReaderPeer::line_end(reader);
    require(begin == line.begin && end == line.end,
            [&] { return where() + ": the reader stands at " + offsets(begin, end); });
    const std::optional<std::string>& failure = failures_[index];
    if (!failure) {
      require(result.has_value() && result->has_value() && **result == line.text,
              [&] { return where() + ": wrong text or no line"; });
      return;
    }
    require(!result.has_value() && result.error().kind() == ErrorKind::Other &&
                result.error().message() == *failure,
            [&] { return where() + ": expected the error «" + *failure + "»"; });
  }

  void check_no_line(const TovikReader& reader, const IoResult<std::optional<std::string>>& result,
                     std::uint64_t begin, std::uint64_t end, const char* step) const {
    require(result.has_value() && !result->has_value(),
            [&] { return std::string(step) + " at the edge gave a line or an error"; });
    require(ReaderPeer::line_begin(reader) == begin && ReaderPeer::line_end(reader) == end,
            [&] { return std::string(step) + " at the edge moved the reader"; });
  }

  void forward_walk() const {
    TovikReader reader = open();
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      const auto result = reader.read_line(LineStep::Forward);
      check_line(reader, result, index, "Forward");
    }
    const auto after_last = reader.read_line(LineStep::Forward);
    check_no_line(reader, after_last, lines_.back().begin, lines_.back().end, "Forward");
  }

  /// A forward walk over the file shortened to `cut` bytes after it was measured: each line whose
  /// line feed lies before the cut is the model's, and the step that reaches the cut fails there,
  /// naming it and the measured length.
  void forward_walk_shortened_to(std::uint64_t cut) const {
    auto [file, log] = memory_file(content_);
    log->max_per_read = max_per_read_;
    log->record_reads = false;
    // Through a window too: a fill cut short by the new end gives fewer bytes, and the scans find
    // the end where the file itself would.
    auto reader =
        TovikReader::from_file_with_chunk_len(std::move(file), fuzzed_bits, chunk_len_, window_);
    require(reader.has_value(), [] { return "a non-empty file did not open"; });
    log->content.resize(cut);
    const std::string ends = "A read at byte: " + std::to_string(cut) +
                             " found the end of the file, before the length of " +
                             std::to_string(content_.size()) + " bytes measured when it was opened";
    for (std::size_t index = 0; index < lines_.size(); ++index) {
      const auto result = reader->read_line(LineStep::Forward);
      if (!result.has_value() && result.error().kind() == ErrorKind::UnexpectedEof) {
        require(result.error().message() == ends, [&] {
          return "a file shortened to " + std::to_string(cut) + " failed with «" +
                 std::string(result.error().message()) + "», not «" + ends + "»";
        });
        return;
      }
      const ModelLine& line = lines_[index];
      const std::uint64_t line_feed = content_[line.end] == '\n' ? line.end : line.end + 1;
      require(line.end < content_.size() && line_feed < cut, [&] {
        return "line " + offsets(line.begin, line.end) + " came out of a file shortened to " +
               std::to_string(cut);
      });
      check_line(*reader, result, index, "Forward over a shortened file");
    }
    report_mismatch("a forward walk went past a file shortened to " + std::to_string(cut));
  }

  void backward_walk() const {
    TovikReader reader = open();
    reader.move_to_end();
    const std::size_t last = content_.back() == '\n' ? lines_.size() - 2 : lines_.size() - 1;
    for (std::size_t index = last + 1; index-- > 0;) {
      const auto result = reader.read_line(LineStep::Backward);
      check_line(reader, result, index, "Backward");
    }
    const auto before_first = reader.read_line(LineStep::Backward);
    check_no_line(reader, before_first, 0, lines_.front().end, "Backward");
  }

  /// The scans alone from each offset: the line that holds it, its separator included. One
  /// reader serves every offset, as the scans change none of its fields.
  void random_offsets(const std::vector<std::uint64_t>& probes) const {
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
      const ModelLine& line = lines_[index];
      require(*start == line.begin && *end == line.end, [&] {
        return "offset " + std::to_string(offset) + " gave the line " + offsets(*start, *end) +
               ", not model line " + std::to_string(index) + " at " + offsets(line.begin, line.end);
      });
    }
  }

  /// A mix of steps and moves, each checked against the model's idea of where the reader is.
  void step_mix(const std::vector<std::uint8_t>& moves, std::uint64_t seed) const {
    enum class At { BeforeFirst, AfterLast, Line };
    TovikReader reader = open();
    fuzzed_bits.reseed(seed);
    At at = At::BeforeFirst;
    std::size_t index = 0;
    const std::size_t last = content_.back() == '\n' ? lines_.size() - 2 : lines_.size() - 1;
    for (const std::uint8_t move : moves) {
      const std::uint64_t begin = ReaderPeer::line_begin(reader);
      const std::uint64_t end = ReaderPeer::line_end(reader);
      switch (move % 5) {
        case 0: {
          const auto result = reader.read_line(LineStep::Forward);
          const bool edge = at == At::AfterLast || (at == At::Line && index + 1 == lines_.size());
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
          const auto result = reader.read_line(LineStep::Backward);
          const bool edge = at == At::BeforeFirst || (at == At::Line && index == 0);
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
          const auto result = reader.read_line(LineStep::Random);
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
      }
    }
  }

 private:
  std::string content_;
  std::vector<ModelLine> lines_;
  /// For each model line, the message of its UTF-8 failure, or nothing when it is valid.
  std::vector<std::optional<std::string>> failures_;
  std::size_t chunk_len_;
  std::optional<std::size_t> max_per_read_;
  std::optional<WindowSizes> window_;
};

}  // namespace
}  // namespace tovik::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovik::testing;
  FuzzedDataProvider in(data, size);
  const auto walk = in.ConsumeEnum<Walk>();
  const auto chunk_len = in.ConsumeIntegralInRange<std::size_t>(1, 300);
  const auto per_read = in.ConsumeIntegralInRange<std::size_t>(0, 64);
  // The high bit asks for a window; the low six bits make its sizes, powers of two in order.
  const auto window_bits = in.ConsumeIntegral<std::uint8_t>();
  std::optional<tovik::WindowSizes> window;
  if (window_bits & 0x80) {
    const std::size_t align = std::size_t{1} << (window_bits & 3);
    const std::size_t first_fill_len = align << ((window_bits >> 2) & 3);
    window = tovik::WindowSizes{.align = align,
                                .first_fill_len = first_fill_len,
                                .window_len = first_fill_len << ((window_bits >> 4) & 3)};
  }
  std::vector<std::uint64_t> probes(in.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::uint64_t& probe : probes) {
    probe = in.ConsumeIntegral<std::uint64_t>();
  }
  const auto seed = in.ConsumeIntegral<std::uint64_t>();
  const auto cut = in.ConsumeIntegral<std::uint64_t>();
  const std::vector<std::uint8_t> moves =
      in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 32));
  std::string content = in.ConsumeRemainingBytesAsString();

  if (content.empty()) {
    auto [file, log] = memory_file("");
    const auto reader =
        tovik::TovikReader::from_file_with_chunk_len(std::move(file), fuzzed_bits, chunk_len);
    require(!reader.has_value() && reader.error().kind() == tovik::ErrorKind::UnexpectedEof &&
                reader.error().message() == "Empty file" && log->closed,
            [] { return "an empty file did not fail with a closed \"Empty file\""; });
    return 0;
  }
  const std::uint64_t file_len = content.size();
  const ReaderCheck check(std::move(content), chunk_len,
                          per_read == 0 ? std::nullopt : std::optional<std::size_t>(per_read),
                          window);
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
  }
  return 0;
}
