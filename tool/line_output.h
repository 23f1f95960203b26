// Standard output as the tool writes it: whole lines, each ending in one line feed.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "error/io_error.h"
#include "tool/console.h"

namespace tovik {

/// The buffer of the console's standard output. On a terminal it is a line buffer of 1024 bytes,
/// flushed at every line feed, so that each line appears as it ends. Elsewhere (a file, a pipe)
/// it is a block buffer of 64 KiB, written when it is full and at flush, so that a walk over a
/// large file costs one write per block rather than one per line; the owner flushes it before
/// anything goes to standard error and at the end of the run.
class LineOutput {
 public:
  explicit LineOutput(Console& console);
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  /// Writes `text` and a line feed to the buffer, and out as the buffer fills; a line too long
  /// for an empty buffer goes out as it stands, without a copy. Fails with the console's error,
  /// after which what the buffer held is dropped.
  [[nodiscard]] IoResult<void> write_line(std::string_view text);

  /// Writes out what the buffer holds. Fails with the console's error, after which what the
  /// buffer held is dropped.
  [[nodiscard]] IoResult<void> flush();

 private:
  static constexpr std::size_t line_capacity = 1024;
  static constexpr std::size_t block_capacity = std::size_t{64} * 1024;

  IoResult<void> put(std::string_view bytes);

  Console& console_;
  bool flush_each_line_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::array<char, block_capacity> buffer_;
};

}  // namespace tovik
