// The output block as lines written last-first fill it, a short line or a long one at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "bytes/separator.h"
#include "reader/line_run.h"

namespace tovik {

/// Where the next line goes in the output block, and where the block's capacity ends. It is kept
/// apart from the buffer's fields, so that both stay in registers while lines are copied in: each
/// copy is a store through a char pointer, which may alias any field.
class LineBlock {
 public:
  /// Short lines are copied in pieces of this many bytes, read from the run and written to the
  /// block, the last of which may carry up to short_copy_len - 1 bytes past the line: the run must
  /// hold them after the line's separator, and the block room for them.
  static constexpr std::size_t short_copy_len = 32;
  /// The room past the block's capacity that copies into it may write: what a short line's copy
  /// carries past it, and the byte that a piece of a run in order, its carriage return and line
  /// feed kept together, may write.
  static constexpr std::size_t room_past_capacity = short_copy_len;
  /// A short line, the empty lines just below it and what their copies carry past them take less
  /// than this: the lines lie within short_line_len, and a copy carries less than short_copy_len.
  /// Where the block has more room, they go in with no other test, and leave it not yet full.
  static constexpr std::size_t short_lines_room = LinesLastFirst::short_line_len + short_copy_len;

  LineBlock(char* next, char* capacity_end) : next_(next), capacity_end_(capacity_end) {}

  /// Returns where the next line goes.
  char* next() const { return next_; }
  /// Returns the room left before the block's capacity.
  std::size_t room() const { return static_cast<std::size_t>(capacity_end_ - next_); }

  /// Puts the text of a short line, shorter than LinesLastFirst::short_line_len, and a line feed,
  /// in pieces of short_copy_len.
  void put_short(std::string_view text) {
    std::size_t done = 0;
    do {
      std::memcpy(next_ + done, text.data() + done, short_copy_len);
      done += short_copy_len;
    } while (done < text.size());
    end_line(text.size());
  }

  /// Puts a long line's text and a line feed, by memcpy, which copies it faster.
  void put_long(std::string_view text) {
    std::memcpy(next_, text.data(), text.size());
    end_line(text.size());
  }

  /// Puts `count` line feeds, at most a stretch of them, each an empty line, in one store that
  /// fits the room a short line is known to have.
  void put_empty_lines(std::size_t count) {
    if (count == 0) {
      return;
    }
    std::memcpy(next_, line_feeds.data(), short_copy_len);
    if (count > short_copy_len) [[unlikely]] {
      std::memcpy(next_, line_feeds.data(), count);
    }
    next_ += count;
  }

 private:
  void end_line(std::size_t text_len) {
    next_[text_len] = line_feed;
    next_ += text_len + 1;
  }

  static constexpr std::array<char, LinesLastFirst::stretch_len> line_feeds = [] {
    std::array<char, LinesLastFirst::stretch_len> block{};
    block.fill(line_feed);
    return block;
  }();

  char* next_;
  char* capacity_end_;
};

}  // namespace tovik
