// Standard output as the tool writes it: whole lines, each ending in one line feed.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "error/io_error.h"
#include "reader/line_run.h"
#include "tool/console.h"

namespace tovik {

/// The buffer of the console's standard output, sized for what the output leads to. On a
/// terminal it is a line buffer, flushed at every line feed, so that each line appears as it
/// ends. Elsewhere it is a block buffer, written when it is full and at flush, so that a walk over
/// a large file costs one write per block rather than one per line; the owner flushes it before
/// anything goes to standard error and at the end of the run. The buffer is on the heap, so that a
/// run needs little stack.
class LineOutput {
 public:
  /// The room the buffer asks of a pipe it writes to, so that the reader takes one block while
  /// the next is made.
  static constexpr std::size_t pipe_room_wanted = std::size_t{1} << 20;

  /// Returns the bytes the buffer holds for output of `kind`; into a pipe or a socket, into one
  /// that holds `room` bytes (0 when that is not known).
  static std::size_t capacity_for(StreamKind kind, std::size_t room = 0);

  /// Makes the buffer for what the console's standard output leads to. The block is sized when
  /// the first line comes: into a pipe, the pipe is then asked for pipe_room_wanted, so that a run
  /// that prints nothing leaves the pipe as it was. Fails with bad_alloc.
  explicit LineOutput(Console& console);

  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  /// Writes `text` and a line feed to the buffer, and out as the buffer fills; a line too long
  /// for an empty buffer goes out as it stands, without a copy. Fails with the console's error,
  /// after which what the buffer held is dropped.
  [[nodiscard]] IoResult<void> write_line(std::string_view text);

  /// Writes the lines of `lines` in order, as write_line writes each of them without its
  /// separator: every line ends in one line feed, the last too where it lacks one. Fails as
  /// write_line.
  [[nodiscard]] IoResult<void> write_lines(LineRun lines);

  /// Writes the lines of `run`, whose last ends in a line feed, from the last to the first, as
  /// write_line writes each of them without its separator. Fails as write_line.
  [[nodiscard]] IoResult<void> write_lines_last_first(LineRun run);

  /// Writes out what the buffer holds. Fails with the console's error, after which what the
  /// buffer held is dropped.
  [[nodiscard]] IoResult<void> flush();

 private:
  LineOutput(Console& console, StreamKind kind);
  /// Sizes the block for the output's kind at the first line, asking a pipe for room first.
  void size_block_once() {
    if (capacity_ == 0) [[unlikely]] {
      size_block();
    }
  }
  void size_block();
  /// As write_lines_last_first, each line by write_line.
  IoResult<void> write_each_line_last_first(LineRun run);
  IoResult<void> put(std::string_view bytes);

  Console& console_;
  StreamKind kind_;
  bool flush_each_line_;
  /// 0 until the first line sizes the block.
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace tovik
