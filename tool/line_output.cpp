// The buffer of standard output.
#include "tool/line_output.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bytes/separator.h"
#include "error/try.h"
#include "tool/line_block.h"

namespace tovik {

std::size_t LineOutput::capacity_for(StreamKind kind, std::size_t room) {
  constexpr std::size_t least_block = std::size_t{64} * 1024;
  constexpr std::size_t file_block = std::size_t{256} * 1024;
  switch (kind) {
    case StreamKind::Terminal:
      return 1024;
    case StreamKind::File:
      // Into a file, larger blocks gain little time (bench/findings.md, on the output blocks), and
      // a block of this size and the read window stay in a core's cache while it is copied out.
      return file_block;
    case StreamKind::Socket:
      // A block larger than the socket's send buffer makes writer and reader take turns, as a
      // full pipe does; half the buffer lets the reader take one block while the next is made.
      // The buffer is not widened, as a pipe is: a size set on a network socket stops the system
      // from sizing it to the link.
      return std::clamp(room / 2, least_block, file_block);
    case StreamKind::Pipe:
      // A block that fills the pipe makes writer and reader take turns, each waiting for the
      // other, which costs most where a wake-up is dear (on a virtual machine) or the cores are
      // busy: half the pipe lets the reader take one block while the next is made. A pipe of
      // 64 KiB takes 64 KiB blocks, as a larger block only waits for room.
      return std::clamp(room / 2, least_block, std::size_t{512} * 1024);
    case StreamKind::Other:
      break;
  }
  return least_block;
}

LineOutput::LineOutput(Console& console)
    : LineOutput(console, console.kind(StandardStream::Output)) {}

LineOutput::LineOutput(Console& console, StreamKind kind)
    : console_(console),
      kind_(kind),
      flush_each_line_(kind == StreamKind::Terminal),
      // As large as the kind's largest block, left uninitialised: a run that prints little, or
      // into a pipe that grants less, touches few of its pages.
      buffer_(std::make_unique_for_overwrite<char[]>(
          capacity_for(kind, std::numeric_limits<std::size_t>::max()) +
          LineBlock::room_past_capacity)) {}

void LineOutput::size_block() {
  std::size_t room = 0;
  if (kind_ == StreamKind::Pipe) {
    room = console_.widen_pipe(StandardStream::Output, pipe_room_wanted);
  } else if (kind_ == StreamKind::Socket) {
    room = console_.socket_room(StandardStream::Output);
  }
  capacity_ = capacity_for(kind_, room);
}

IoResult<void> LineOutput::write_line(std::string_view text) {
  size_block_once();
  // Most lines fit what is left of the buffer: one copy, and the line feed after it.
  if (text.size() < capacity_ - used_) {
    // copy_n, not memcpy: an empty line that no window held has no storage at all.
    std::copy_n(text.data(), text.size(), buffer_.get() + used_);
    used_ += text.size();
    buffer_[used_++] = line_feed;
  } else {
    TRY(put(text));
    TRY(put(std::string_view(&line_feed, 1)));
  }
  return flush_each_line_ || used_ == capacity_ ? flush() : IoResult<void>();
}

IoResult<void> LineOutput::write_lines(LineRun lines) {
  size_block_once();
  if (flush_each_line_) {
    // On a terminal each line still goes out as it ends.
    while (!lines.empty()) {
      TRY(write_line(lines.take_first_line()));
    }
    return {};
  }
  const bool last_ends = lines.ends_in_separator();
  // The run is copied into the block in pieces that fit what the block has room for, each
  // without the carriage returns of its separators. A piece that keeps a carriage return with the
  // line feed after it still fits, as the carriage return is left out, though its copy may write
  // a byte into the room past the block's capacity (LineBlock::room_past_capacity).
  while (!lines.empty()) {
    const std::string_view piece = lines.take_front(capacity_ - used_);
    char* const block = buffer_.get();
    used_ = static_cast<std::size_t>(copy_without_separator_carriage_returns(piece, block + used_) -
                                     block);
    if (used_ == capacity_) {
      TRY(flush());
    }
  }
  return last_ends ? IoResult<void>() : put(std::string_view(&line_feed, 1));
}

IoResult<void> LineOutput::write_lines_last_first(LineRun run) {
  size_block_once();
  if (flush_each_line_) {
    return write_each_line_last_first(run);
  }
  // A short line's copy reads past its separator: the lines that end in the run's last bytes go
  // first, each by write_line, so that the copies of all the others read nothing past the run.
  const auto [copied, last] = run.split_before_last_bytes(LineBlock::short_copy_len);
  TRY(write_each_line_last_first(last));
  if (copied.empty()) {
    return {};
  }
  char* const buffer = buffer_.get();
  LineBlock block(buffer + used_, buffer + capacity_);
  LinesLastFirst lines(copied);
  std::string_view text;
  while (const LinesLastFirst::Found found = lines.next(text)) {
    const bool short_line = found == LinesLastFirst::short_line;
    // With more room than a short line and the empty lines below it can take, they need no
    // other test: on a walk of short lines nearly every line goes that way.
    if (short_line && block.room() > LineBlock::short_lines_room) [[likely]] {
      block.put_short(text);
      block.put_empty_lines(lines.pass_empty_lines_below());
    } else if (text.size() + 1 < block.room()) {
      if (short_line) {
        block.put_short(text);
      } else {
        block.put_long(text);
      }
    } else {
      // A line that fills the block or more goes out as write_line sends it.
      used_ = static_cast<std::size_t>(block.next() - buffer);
      TRY(write_line(text));
      block = LineBlock(buffer + used_, buffer + capacity_);
    }
  }
  used_ = static_cast<std::size_t>(block.next() - buffer);
  return write_line(lines.first_line());
}

IoResult<void> LineOutput::write_each_line_last_first(LineRun run) {
  if (run.empty()) {
    return {};
  }
  LinesLastFirst lines(run);
  std::string_view text;
  while (lines.next(text)) {
    TRY(write_line(text));
  }
  return write_line(lines.first_line());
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
