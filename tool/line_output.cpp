// The buffer of standard output.
#include "tool/line_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "error/try.h"
#include "reader/byte_find.h"
#include "bytes/byte_mask.h"
#include "reader/line_feeds.h"

namespace tovik {
namespace {

// Short lines are copied in blocks of copy_block bytes, which may carry up to copy_block - 1
// bytes past the line: the buffer has that much room past its capacity, and the run as much past
// the line's separator. Long lines take memcpy, which copies them faster.
constexpr std::size_t copy_block = 32;

// Returns `line`, the bytes before a line feed, without the carriage return that belongs to that
// separator.
std::string_view without_separator_return(std::string_view line) {
  if (line.ends_with(carriage_return)) {
    line.remove_suffix(1);
  }
  return line;
}

// Line feeds to write a stretch's empty lines from.
constexpr std::array<char, byte_mask_len> line_feed_block = [] {
  std::array<char, byte_mask_len> block{};
  block.fill(line_feed);
  return block;
}();

}  // namespace

std::size_t LineOutput::capacity_for(StreamKind kind, std::size_t room) {
  constexpr std::size_t least_block = std::size_t{64} * 1024;
  constexpr std::size_t file_block = std::size_t{256} * 1024;
  switch (kind) {
    case StreamKind::Terminal:
      return 1024;
    case StreamKind::File:
      // Into a file on tmpfs, walks written in blocks of 64 KiB, 256 KiB, 512 KiB and 1 MiB took
      // the same time within 5%. 256 KiB makes a quarter of the writes of 64 KiB, and a block that
      // size and the read window stay in a core's cache while the block is copied out.
      return file_block;
    case StreamKind::Socket:
      // A block larger than the socket's send buffer (208 KiB for a local socket on Linux unless
      // set) makes writer and reader take turns as a full pipe does: into a socketpair, walks in
      // blocks of 256 KiB took 1.2 to 1.5 times as long as in blocks of 64 to 192 KiB. Half the
      // buffer, 104 KiB there, took 0.89 to 1.01 times as long as 64 KiB, and into a socket whose
      // buffer holds 2 MiB, 256 KiB blocks 0.86 to 0.93 times. The buffer is not widened, as a
      // pipe is: a size set on a network socket stops the system from sizing it to the link.
      return std::clamp(room / 2, least_block, file_block);
    case StreamKind::Pipe:
      // A block that fills the pipe makes writer and reader take turns, each waiting for the
      // other, which costs most where a wake-up is dear (on a virtual machine) or the cores are
      // busy. Into `cat`, walks over 1 GiB in 64 KiB blocks into a pipe of 64 KiB switched
      // between the processes eight times as often as in 512 KiB blocks into a pipe of 1 MiB,
      // and took 1.1 to 1.9 times as long. Into a pipe of 1 MiB, blocks of 256 KiB were up to
      // 1.2 times as slow and blocks of 1 MiB 1.1 times; pieces of 4 and 16 KiB were slower
      // still, each waking the reader. A pipe of 64 KiB takes 64 KiB blocks, as a larger block
      // only waits for room.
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
          capacity_for(kind, std::numeric_limits<std::size_t>::max()) + copy_block)) {}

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
    buffer_[used_++] = '\n';
  } else {
    TRY(put(text));
    TRY(put("\n"));
  }
  return flush_each_line_ || used_ == capacity_ ? flush() : IoResult<void>();
}

IoResult<void> LineOutput::write_lines(std::string_view lines) {
  size_block_once();
  if (flush_each_line_) {
    // On a terminal each line still goes out as it ends.
    while (!lines.empty()) {
      const std::size_t separator = lines.find('\n');
      const std::string_view line = lines.substr(0, separator);
      TRY(write_line(separator != std::string_view::npos ? without_separator_return(line) : line));
      lines.remove_prefix(separator != std::string_view::npos ? separator + 1 : lines.size());
    }
    return {};
  }
  const bool last_ends = lines.empty() || lines.ends_with('\n');
  // The run is copied into the block in pieces that fit what the block has room for, each
  // without the carriage returns of its separators: a carriage return is left out only where a
  // line feed follows it.
  while (!lines.empty()) {
    std::size_t piece = std::min(lines.size(), capacity_ - used_);
    // A carriage return goes with the line feed after it, into the same piece: the piece then
    // still fits, as the carriage return is left out, though its copy may write a byte into the
    // buffer's room past its capacity.
    if (piece < lines.size() && lines[piece - 1] == '\r' && lines[piece] == '\n') {
      ++piece;
    }
    char* const block = buffer_.get();
    used_ = static_cast<std::size_t>(
        copy_without_separator_carriage_returns(lines.substr(0, piece), block + used_) - block);
    lines.remove_prefix(piece);
    if (used_ == capacity_) {
      TRY(flush());
    }
  }
  return last_ends ? IoResult<void>() : put("\n");
}

IoResult<void> LineOutput::write_lines_last_first(std::string_view lines) {
  size_block_once();
  // The lines that end in the run's last copy_block bytes go first, one at a time, so that the
  // copies of all the others, which carry bytes past their lines, read nothing past the run.
  const char* const bytes = lines.data();
  const char* const guarded = flush_each_line_ || lines.size() <= copy_block
                                  ? nullptr
                                  : find_last(bytes, lines.size() - copy_block, line_feed);
  if (guarded == nullptr) {
    return write_lines_last_first_one_at_a_time(lines);
  }
  const auto guarded_end = static_cast<std::size_t>(guarded - bytes) + 1;
  TRY(write_lines_last_first_one_at_a_time(lines.substr(guarded_end)));
  // The block's end is kept here rather than in used_, so that it stays in a register: each line
  // copied into the block is a store through a char pointer, which may alias any field.
  char* const block = buffer_.get();
  char* const block_end = block + capacity_;
  char* out = block + used_;
  // Copies the line from `start`, just after a line feed, to the line feed at `separator` into
  // the block as write_line writes it, when the block has room for it and more; returns whether
  // it did. A short line goes in blocks of copy_block, a long one by memcpy.
  const auto copied = [&]<bool short_line, bool room_known>(std::size_t start,
                                                            std::size_t separator) {
    // The byte before the separator is the line's last, or for an empty line the line feed that
    // ends the line before, which is in the run as `start` lies after it.
    const std::size_t len = separator - start - (bytes[separator - 1] == carriage_return ? 1 : 0);
    if (!room_known && len + 1 >= static_cast<std::size_t>(block_end - out)) {
      return false;
    }
    const char* const from = bytes + start;
    if constexpr (short_line) {
      std::size_t done = 0;
      do {
        std::memcpy(out + done, from + done, copy_block);
        done += copy_block;
      } while (done < len);
    } else {
      std::memcpy(out, from, len);
    }
    out[len] = line_feed;
    out += len + 1;
    return true;
  };
  // Writes the line as write_line does, where it does not fit the block's room.
  const auto written = [&](std::size_t start, std::size_t separator) {
    used_ = static_cast<std::size_t>(out - block);
    IoResult<void> result =
        write_line(without_separator_return(lines.substr(start, separator - start)));
    out = block + used_;
    return result;
  };
  // One pass from the guarded lines down: the line feeds of each stretch of byte_mask_len bytes
  // as bits, taken from the highest. A line ends at the line feed above it and starts after the
  // one below.
  std::size_t separator = guarded_end - 1;
  for (std::size_t stretch_end = separator; stretch_end > 0;) {
    const std::size_t stretch = stretch_end >= byte_mask_len ? stretch_end - byte_mask_len : 0;
    std::uint64_t line_feeds = stretch_end >= byte_mask_len
                                   ? byte_mask(bytes + stretch, line_feed)
                                   : byte_mask_of_first(bytes, stretch_end, line_feed);
    if (line_feeds == 0 && stretch > 0) {
      // A long line: memrchr finds its start sooner than stretch by stretch.
      const char* before = find_last(bytes, stretch, line_feed);
      if (before == nullptr) {
        break;
      }
      const auto at = static_cast<std::size_t>(before - bytes);
      if (!copied.operator()<false, false>(at + 1, separator)) {
        TRY(written(at + 1, separator));
      }
      separator = at;
      stretch_end = at;
      continue;
    }
    // The lines that start here end in this stretch or the one above, as a stretch with no line
    // feed is passed by memrchr: together, with what their copies carry past them, they take
    // less than short_lines_room, and where the block has that room they need no other test.
    constexpr std::size_t short_lines_room = 2 * byte_mask_len + copy_block;
    const bool room_known = static_cast<std::size_t>(block_end - out) > short_lines_room;
    while (line_feeds != 0) {
      const auto place =
          static_cast<std::size_t>((byte_mask_len - 1) ^ std::countl_zero(line_feeds));
      line_feeds &= ~(std::uint64_t{1} << place);
      const std::size_t before = stretch + place;
      if (room_known) {
        copied.operator()<true, true>(before + 1, separator);
        // The line feeds just below this one end empty lines, as do CRLF separators just below
        // it each after a line feed: they go out as a line feed each, the stretch's run of them
        // at once, in a store that also fits the room the stretch's lines are known to have.
        separator = before;
        const std::uint64_t under = (line_feeds << 1) << (byte_mask_len - 1 - place);
        std::size_t empty = 0;
        std::size_t passed = 0;
        if (static_cast<std::int64_t>(under) < 0) {
          empty = static_cast<std::size_t>(std::countl_one(under));
          passed = empty;
        } else if ((under & (std::uint64_t{1} << (byte_mask_len - 2))) != 0 &&
                   bytes[before - 1] == carriage_return) {
          // Below the line feed, carriage returns and line feeds by turns.
          const std::uint64_t returns =
              stretch_end - stretch == byte_mask_len
                  ? byte_mask(bytes + stretch, carriage_return)
                  : byte_mask_of_first(bytes + stretch, stretch_end - stretch, carriage_return);
          constexpr std::uint64_t even_places = 0x5555555555555555;
          const std::uint64_t return_places = place % 2 == 1 ? even_places : ~even_places;
          const std::uint64_t turns = (returns & return_places) | (line_feeds & ~return_places);
          empty = static_cast<std::size_t>(
                      std::countl_one((turns << 1) << (byte_mask_len - 1 - place))) /
                  2;
          passed = 2 * empty;
        }
        if (passed != 0) {
          std::memcpy(out, line_feed_block.data(), copy_block);
          if (empty > copy_block) [[unlikely]] {
            std::memcpy(out, line_feed_block.data(), empty);
          }
          out += empty;
          separator = before - passed;
          line_feeds &= (std::uint64_t{1} << (place - passed)) - 1;
        }
        continue;
      }
      if (!copied.operator()<true, false>(before + 1, separator)) {
        TRY(written(before + 1, separator));
      }
      separator = before;
    }
    stretch_end = stretch;
  }
  used_ = static_cast<std::size_t>(out - block);
  // The run's first line starts at its first byte.
  return write_line(without_separator_return(lines.substr(0, separator)));
}

IoResult<void> LineOutput::write_lines_last_first_one_at_a_time(std::string_view lines) {
  // Each line ends at a line feed and starts after the one before it, or at the run's start.
  const std::span<const char> bytes(lines);
  std::size_t end = bytes.size();
  while (end > 0) {
    const std::size_t separator = end - 1;
    const char* before = find_last(bytes.data(), separator, '\n');
    const std::size_t start =
        before != nullptr ? static_cast<std::size_t>(before - bytes.data()) + 1 : 0;
    TRY(write_line(without_separator_return(lines.substr(start, separator - start))));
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
