// Standard output as the tool writes it: whole lines, each ending in one line feed.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "error/io_error.h"
#include "tool/console.h"

namespace tovik {

/// A line buffer of 1024 bytes on the console's standard output, flushed at every line feed, so
/// that each line is out before anything the tool writes after it, an error report included.
class LineOutput {
 public:
  explicit LineOutput(Console& console) : console_(console) {}

  /// Writes `text` and a line feed: in one write when both fit the buffer, else the text first
  /// and the line feed after it. Fails with the console's error.
  IoResult<void> write_line(std::string_view text);

 private:
  static constexpr std::size_t capacity = 1024;

  Console& console_;
  std::array<char, capacity> buffer_;
};

}  // namespace tovik
