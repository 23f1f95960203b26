// A run of whole lines as the reader hands it out in place, and its lines from the last to the
// first.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "bytes/byte_find.h"
#include "bytes/byte_mask.h"
#include "bytes/separator.h"

namespace tovik {

/// Whole lines in place, each with its separator, but the last, which may end at the run's end
/// without one. It holds none of their bytes: it is valid while the bytes it views are.
class LineRun {
 public:
  constexpr LineRun() = default;
  constexpr explicit LineRun(std::string_view bytes) : bytes_(bytes) {}

  /// Returns the run's bytes, separators and all.
  constexpr std::string_view bytes() const { return bytes_; }
  constexpr bool empty() const { return bytes_.empty(); }
  /// Returns true when the run is empty or its last line ends in a line feed.
  constexpr bool ends_in_separator() const { return bytes_.empty() || bytes_.ends_with(line_feed); }

  /// Takes the first line off the run, which is not empty, and returns its text without its
  /// separator.
  constexpr std::string_view take_first_line() {
    const std::size_t separator = bytes_.find(line_feed);
    if (separator == std::string_view::npos) {
      return std::exchange(bytes_, {});
    }
    const std::string_view line = without_separator_return(bytes_.substr(0, separator));
    bytes_.remove_prefix(separator + 1);
    return line;
  }

  /// Takes up to `most` bytes (at least one) off the front of the run and returns them: one more
  /// where the last would be a carriage return whose line feed follows it, so that no separator
  /// is cut in two and what is left is a run again.
  constexpr std::string_view take_front(std::size_t most) {
    std::size_t len = std::min(most, bytes_.size());
    if (len < bytes_.size() && bytes_[len - 1] == carriage_return && bytes_[len] == line_feed) {
      ++len;
    }
    const std::string_view front = bytes_.substr(0, len);
    bytes_.remove_prefix(len);
    return front;
  }

  /// Returns the run cut in two after the last line feed that at least `len` of its bytes follow:
  /// the lines before the cut, after each of whose separators the run holds `len` bytes more, and
  /// the lines after it, all of them where there is no such line feed.
  std::pair<LineRun, LineRun> split_before_last_bytes(std::size_t len) const {
    const char* found =
        bytes_.size() > len ? find_last(bytes_.data(), bytes_.size() - len, line_feed) : nullptr;
    const std::size_t cut =
        found != nullptr ? static_cast<std::size_t>(found - bytes_.data()) + 1 : 0;
    return {LineRun(bytes_.substr(0, cut)), LineRun(bytes_.substr(cut))};
  }

 private:
  std::string_view bytes_;
};

/// The lines of a run that ends in a line feed, from the last to the second: found as the bits of
/// masks of its line feeds, a stretch of stretch_len bytes at a time from the top, and across a
/// stretch that holds none by a search for the last line feed before it. The first line, which no
/// line feed starts, is left to first_line.
class LinesLastFirst {
 public:
  /// The bytes one mask of line feeds covers.
  static constexpr std::size_t stretch_len = byte_mask_len;
  /// A line found among a stretch's line feeds starts in that stretch and ends in it or the one
  /// above: its text and line feed take less than this.
  static constexpr std::size_t short_line_len = 2 * stretch_len;

  /// How next found a line: none, where the line before is the run's first; a short line, among
  /// a stretch's line feeds; or a line that goes on across a stretch with none.
  enum Found : std::uint8_t { none = 0, short_line, long_line };

  /// Stands after the last line of `run`, which is not empty and ends in a line feed.
  explicit LinesLastFirst(LineRun run)
      : bytes_(run.bytes().data()),
        below_(run.bytes().size() - 1),
        stretch_(run.bytes().size() - 1) {}

  /// Steps to the line before the current one, puts its text, without its separator, in `text`
  /// and returns how it was found; returns none, leaving `text` as it was, where that line is the
  /// run's first.
  Found next(std::string_view& text) {
    const std::size_t separator = below_;
    Found found = short_line;
    if (line_feeds_ == 0 && !mask_stretch_below()) {
      if (stretch_ == 0 || !pass_long_line()) {
        return none;
      }
      found = long_line;
    } else {
      const auto place =
          static_cast<std::size_t>((stretch_len - 1) ^ std::countl_zero(line_feeds_));
      line_feeds_ &= ~(std::uint64_t{1} << place);
      below_ = stretch_ + place;
    }
    // The byte before the line feed is the line's last, or for an empty line the line feed
    // before it, which is in the run.
    const char* start = bytes_ + below_ + 1;
    const char* end = end_before_separator(bytes_ + separator, bytes_[separator - 1]);
    text = {start, static_cast<std::size_t>(end - start)};
    return found;
  }

  /// Passes over the empty lines just below the current one in its stretch, their separators
  /// line feeds one after another or carriage returns and line feeds by turns, and returns how
  /// many there were: each goes out as a line feed. A lone carriage return is a line's text and
  /// ends them. Only a short line has them to pass.
  std::size_t pass_empty_lines_below() {
    const std::size_t place = below_ - stretch_;
    const std::uint64_t under = (line_feeds_ << 1) << (stretch_len - 1 - place);
    std::size_t empty = 0;
    std::size_t passed = 0;
    if (static_cast<std::int64_t>(under) < 0) {
      empty = static_cast<std::size_t>(std::countl_one(under));
      passed = empty;
    } else if ((under & (std::uint64_t{1} << (stretch_len - 2))) != 0 &&
               bytes_[below_ - 1] == carriage_return) {
      // Only the places below the current line count: in the run's first stretch, which may be
      // shorter than a mask, the bytes up to the line are masked alone.
      const std::uint64_t returns = stretch_ != 0
                                        ? byte_mask(bytes_ + stretch_, carriage_return)
                                        : byte_mask_of_first(bytes_, place, carriage_return);
      constexpr std::uint64_t even_places = 0x5555555555555555;
      const std::uint64_t return_places = place % 2 == 1 ? even_places : ~even_places;
      const std::uint64_t turns = (returns & return_places) | (line_feeds_ & ~return_places);
      empty =
          static_cast<std::size_t>(std::countl_one((turns << 1) << (stretch_len - 1 - place))) / 2;
      passed = 2 * empty;
    }
    if (passed != 0) {
      below_ -= passed;
      line_feeds_ &= (std::uint64_t{1} << (place - passed)) - 1;
    }
    return empty;
  }

  /// Returns the text of the run's first line, without its separator, once next has returned
  /// false.
  std::string_view first_line() const { return without_separator_return({bytes_, below_}); }

 private:
  /// Masks the line feeds of the stretch below the current one; returns false when it holds none.
  bool mask_stretch_below() {
    const std::size_t stretch_end = stretch_;
    stretch_ = stretch_end >= stretch_len ? stretch_end - stretch_len : 0;
    line_feeds_ = stretch_end >= stretch_len ? byte_mask(bytes_ + stretch_, line_feed)
                                             : byte_mask_of_first(bytes_, stretch_end, line_feed);
    return line_feeds_ != 0;
  }

  /// Steps over a stretch with no line feed to the line that goes on across it, whose start
  /// memrchr finds sooner than stretch by stretch; returns false where that is the first line.
  bool pass_long_line() {
    const char* before = find_last(bytes_, stretch_, line_feed);
    if (before == nullptr) {
      return false;
    }
    below_ = static_cast<std::size_t>(before - bytes_);
    stretch_ = below_;
    return true;
  }

  const char* bytes_;
  /// The line feed just below the current line, which ends the line before it.
  std::size_t below_;
  /// The start of the stretch whose line feeds line_feeds_ holds.
  std::size_t stretch_;
  /// The stretch's line feeds below the current line, as bits.
  std::uint64_t line_feeds_ = 0;
};

}  // namespace tovik
