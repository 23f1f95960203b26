// The buffer of standard output.
#include "tool/line_output.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "error/try.h"
#include "reader/byte_find.h"

namespace tovik {

std::size_t LineOutput::capacity_for(StreamKind kind) {
  switch (kind) {
    case StreamKind::Terminal:
      return 1024;
    case StreamKind::File:
      // Into a file, walks written in blocks of 64 KiB and 256 KiB took the same time, with a
      // quarter of the writes for the larger; blocks of 1 MiB were slower, as a block that size
      // and the read window no longer stay in a core's cache while the block is copied out.
      return std::size_t{256} * 1024;
    case StreamKind::Pipe:
      // A Linux pipe holds 64 KiB: a block of that size fills an empty pipe in one write. Into
      // `cat`, walks written in pieces of 4 KiB took 1.5 to 1.9 times as long, each piece
      // waking the reader, and blocks of 128 KiB or more were slower too.
    case StreamKind::Other:
      break;
  }
  return std::size_t{64} * 1024;
}

LineOutput::LineOutput(Console& console)
    : console_(console),
      flush_each_line_(console.kind(StandardStream::Output) == StreamKind::Terminal),
      capacity_(capacity_for(console.kind(StandardStream::Output))),
      // Left uninitialised: a run that prints little touches few of its pages.
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

IoResult<void> LineOutput::write_line(std::string_view text) {
  // Most lines fit what is left of the buffer: one copy, and the line feed after it.
  if (text.size() < capacity_ - used_) {
    // copy_n, not memcpy: an empty line that no window held has no storage at all.
    std::copy_n(text.data(), text.size(), buffer_.get() + used_);
    used_ += text.size();
    buffer_[used_++] = '\n';
  } else {
    TRY(put(text));
    TRY(put("\n"));
  }
  return flush_each_line_ || used_ == capacity_ ? flush() : IoResult<void>();
}

IoResult<void> LineOutput::write_lines(std::string_view lines) {
  if (flush_each_line_) {
    // On a terminal each line still goes out as it ends.
    while (!lines.empty()) {
      const std::size_t separator = lines.find('\n');
      std::string_view line = lines.substr(0, separator);
      if (separator != std::string_view::npos && line.ends_with('\r')) {
        line.remove_suffix(1);
      }
      TRY(write_line(line));
      lines.remove_prefix(separator != std::string_view::npos ? separator + 1 : lines.size());
    }
    return {};
  }
  const bool last_ends = lines.empty() || lines.ends_with('\n');
  // The bytes between carriage returns go out as they stand; a carriage return is left out only
  // where a line feed follows it, as it is then its line's separator.
  while (const auto* found = lines.empty() ? nullptr
                                           : static_cast<const char*>(
                                                 std::memchr(lines.data(), '\r', lines.size()))) {
    const auto at = static_cast<std::size_t>(found - lines.data());
    const bool separator = at + 1 < lines.size() && lines[at + 1] == '\n';
    TRY(put(lines.substr(0, separator ? at : at + 1)));
    lines.remove_prefix(at + 1);
  }
  TRY(put(lines));
  return last_ends ? IoResult<void>() : put("\n");
}

IoResult<void> LineOutput::write_lines_last_first(std::string_view lines) {
  // Each line ends at a line feed and starts after the one before it, or at the run's start.
  const std::span<const char> bytes(lines);
  std::size_t end = bytes.size();
  while (end > 0) {
    const std::size_t separator = end - 1;
    const char* before = find_last(bytes.data(), separator, '\n');
    const std::size_t start =
        before != nullptr ? static_cast<std::size_t>(before - bytes.data()) + 1 : 0;
    std::string_view line = lines.substr(start, separator - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    TRY(write_line(line));
    end = start;
  }
  return {};
}

IoResult<void> LineOutput::put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == 0 && bytes.size() >= capacity_) {
      return console_.write(StandardStream::Output, bytes);
    }
    const std::size_t taken = std::min(bytes.size(), capacity_ - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), taken);
    used_ += taken;
    bytes.remove_prefix(taken);
    if (used_ == capacity_) {
      TRY(flush());
    }
  }
  return {};
}

IoResult<void> LineOutput::flush() {
  if (used_ == 0) {
    return {};
  }
  const std::string_view held(buffer_.get(), used_);
  // Once a write has failed the run ends with its error; dropping the bytes keeps a later flush
  // from writing them again and reporting the failure twice.
  used_ = 0;
  return console_.write(StandardStream::Output, held);
}

}  // namespace tovik
