// Standard output as the tool writes it: whole lines, each ending in one line feed.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "error/io_error.h"

namespace tovik {

/// Where the lines' bytes go: standard output in the tool, a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all of `bytes`. Fails with the system's error.
  virtual IoResult<void> write(std::string_view bytes) = 0;
};

/// A line buffer of 1024 bytes, flushed at every line feed, so that each line is out before
/// anything the tool writes after it, an error report on standard error included.
class LineOutput {
 public:
  explicit LineOutput(ByteSink& sink) : sink_(sink) {}

  /// Writes `text` and a line feed: in one write when both fit the buffer, else the text first
  /// and the line feed after it. Fails with the sink's error.
  IoResult<void> write_line(std::string_view text);

 private:
  static constexpr std::size_t capacity = 1024;

  ByteSink& sink_;
  std::array<char, capacity> buffer_;
};

}  // namespace tovik
