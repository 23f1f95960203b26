// The reader's boundary scans: reading bytes at an offset, and finding where lines start and end
// by reading the file a chunk at a time.
#include <algorithm>
#include <cstring>
#include <string>

#include "bytes/byte_find.h"
#include "bytes/separator.h"
#include "error/try.h"
#include "reader/chunk_buffer.h"
#include "reader/tovik_reader.h"

namespace tovik {
namespace {

// Returns the first line feed in `bytes`, or null. A forward step starts on the separator of the
// line it leaves, so the line feed is nearly always the first or second byte: those are looked at
// before memchr is called.
const char* find_separator_line_feed(std::span<const char> bytes) {
  const std::size_t looked_at_first = std::min<std::size_t>(2, bytes.size());
  for (std::size_t i = 0; i < looked_at_first; ++i) {
    if (bytes[i] == line_feed) {
      return bytes.data() + i;
    }
  }
  return static_cast<const char*>(
      std::memchr(bytes.data() + looked_at_first, line_feed, bytes.size() - looked_at_first));
}

// `at` is where the read got no byte: the file ends there or before, not necessarily there.
IoError ends_before_length(std::uint64_t at, std::uint64_t file_len) {
  return IoError::custom(ErrorKind::UnexpectedEof,
                         "A read at byte: {} found the end of the file, before the length of {} "
                         "bytes measured when it was opened",
                         at, file_len);
}

}  // namespace

IoResult<std::span<const char>> TovikReader::bytes_before_length(std::uint64_t offset,
                                                                 std::size_t len,
                                                                 std::span<char> scratch) {
  const std::span<const char> bytes = TRY(file.bytes_at(offset, len, scratch));
  // The file measured file_len bytes when it was opened; another process has shortened it
  // since, or it never held them. The bytes it does not have are not made up.
  if (bytes.size() < len) {
    return std::unexpected(ends_before_length(offset + bytes.size(), file_len));
  }
  return bytes;
}

IoResult<void> TovikReader::read_bytes(std::uint64_t offset, std::span<char> into) {
  // Nothing past file_len is ever looked at, so asking only for the bytes before it lets a full
  // read take one system call instead of a second one that reports the end.
  const std::uint64_t available = offset < file_len ? file_len - offset : 0;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), available));
  // An empty line asks the file for nothing, so the windows held stay held.
  if (wanted > 0) {
    const std::span<const char> bytes = TRY(bytes_before_length(offset, wanted, into));
    if (bytes.data() != into.data()) {
      std::memcpy(into.data(), bytes.data(), wanted);
    }
  }
  // Nearly every read lies wholly before file_len; the call is saved for them.
  if (wanted < into.size()) {
    std::memset(into.data() + wanted, 0, into.size() - wanted);
  }
  return {};
}

IoResult<std::uint64_t> TovikReader::find_end_line() {
  std::uint64_t end = line_begin;
  if (end == file_len) {
    return end;
  }
  ChunkBuffer chunk(chunk_len);
  while (true) {
    const std::size_t scan =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk_len, file_len - end));
    // A line feed that has arrived ends the line, whatever the file lacks after it.
    const std::span<const char> bytes = TRY(file.bytes_at(end, scan, chunk.first(scan)));
    const std::size_t filled = bytes.size();
    if (const auto* found =
            static_cast<const char*>(std::memchr(bytes.data(), line_feed, filled))) {
      const std::size_t i = static_cast<std::size_t>(found - bytes.data());
      if (i > 0) {
        return end_before_separator(end + i, bytes[i - 1]);
      }
      // A line feed at the line's start ends an empty line there, whatever the byte before it
      // holds: it is no part of this line, and looking at it could put the end before the start.
      if (end == line_begin) {
        return end;
      }
      // The line feed opens a later chunk, so a carriage return before it ended the previous
      // one, which is no longer held: look one byte behind.
      char before = 0;
      TRY(read_bytes(end - 1, std::span(&before, 1)));
      return end_before_separator(end, before);
    }
    if (filled < scan) {
      return std::unexpected(ends_before_length(end + filled, file_len));
    }
    end += scan;
    if (end == file_len) {
      return end;
    }
  }
}

IoResult<std::uint64_t> TovikReader::find_start_line(LineStep step) {
  // Offset 0 starts the first line for every step, except a Forward step from the first line
  // itself when that line is empty and so also ends at 0.
  if (line_begin == 0 && !(step == LineStep::Forward && on_first_line)) {
    return 0;
  }
  return step == LineStep::Forward ? find_start_forward() : find_start_backward(step);
}

// line_begin lies on the separator of the line just left: the next line starts after the first
// line feed from there, and the bytes after that line feed need not be there. The walk stops at
// file_len, which only another process rewriting the file can make it reach.
IoResult<std::uint64_t> TovikReader::find_start_forward() {
  std::uint64_t pos = line_begin;
  ChunkBuffer chunk(chunk_len);
  while (pos < file_len) {
    const std::size_t scan =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk_len, file_len - pos));
    const std::span<const char> bytes = TRY(file.bytes_at(pos, scan, chunk.first(scan)));
    const std::size_t filled = bytes.size();
    if (const char* found = find_separator_line_feed(bytes)) {
      return pos + static_cast<std::uint64_t>(found - bytes.data()) + 1;
    }
    if (filled < scan) {
      return std::unexpected(ends_before_length(pos + filled, file_len));
    }
    pos += scan;
  }
  return file_len;
}

// Walks back from line_begin, a chunk of the bytes before pos at a time, to the nearest line
// feed. A Backward step first passes over the byte just before line_begin: the separator that
// ends the previous line, or the file's last byte when stepping back from the end. A Random step
// passes over nothing, so an offset on a separator belongs to the line the separator ends.
IoResult<std::uint64_t> TovikReader::find_start_backward(LineStep step) {
  std::uint64_t pos = line_begin;
  bool pass_over = step == LineStep::Backward;
  ChunkBuffer chunk(chunk_len);
  while (pos > 0) {
    const std::uint64_t read_offset = pos >= chunk_len ? pos - chunk_len : 0;
    std::size_t scan = static_cast<std::size_t>(pos - read_offset);
    const std::span<const char> bytes = TRY(file.bytes_at(read_offset, scan, chunk.first(scan)));
    // The chunk lies before line_begin, so before file_len: all of it must arrive.
    if (bytes.size() < scan) {
      return std::unexpected(ends_before_length(read_offset + bytes.size(), file_len));
    }
    if (pass_over) {
      pass_over = false;
      --scan;
    }
    if (const auto* found = find_last(bytes.data(), scan, line_feed)) {
      return read_offset + static_cast<std::uint64_t>(found - bytes.data()) + 1;
    }
    pos = read_offset;
  }
  return 0;
}

}  // namespace tovik
