// The steps served from a window: a step's start or end found in one search of the windows that
// hold it, where the scans would find it a chunk at a time.
#include <algorithm>
#include <cstring>

#include "bytes/byte_find.h"
#include "bytes/separator.h"
#include "error/try.h"
#include "reader/chunk_buffer.h"
#include "reader/tovik_reader.h"
#include "text/utf8.h"

namespace tovik {
namespace {

// Returns the offset of the first line feed that `held` holds at or after `offset`, which it
// holds.
std::optional<std::uint64_t> first_line_feed(const WindowedFile::WindowBytes& held,
                                             std::uint64_t offset) {
  const char* from = held.bytes.data() + (offset - held.begin);
  const auto* found = static_cast<const char*>(
      std::memchr(from, line_feed, static_cast<std::size_t>(held.end() - offset)));
  if (found == nullptr) {
    return std::nullopt;
  }
  return offset + static_cast<std::uint64_t>(found - from);
}

}  // namespace

// Every answer here is the scans' own: one search of a window finds what the scans find a chunk
// at a time. The parts named in_window give up where the window ends before the answer, leaving
// the offsets as they were for the scans to carry on; those named through_windows go on into the
// next window, reading the chunk the scan would read where no window holds the next bytes.

IoResult<std::optional<WindowedFile::WindowBytes>> TovikReader::step_window_filled(
    std::uint64_t offset, std::uint64_t chunk_begin, std::size_t chunk_size, bool whole) {
  if (std::optional<WindowedFile::WindowBytes> held = step_window(offset)) {
    return held;
  }
  if (!steps_from_windows()) {
    return std::nullopt;
  }
  ChunkBuffer chunk(chunk_size);
  if (whole) {
    TRY(bytes_before_length(chunk_begin, chunk_size, chunk.first(chunk_size)));
  } else {
    TRY(file.bytes_at(chunk_begin, chunk_size, chunk.first(chunk_size)));
  }
  return step_window(offset);
}

IoResult<std::optional<TovikReader::PassedSeparator>> TovikReader::separator_in_window(
    std::uint64_t from_begin) {
  // The separator the step passes over ends its line, read before the search for the line's
  // start moves the windows away from it. A step after one that the scans walked, or after a line
  // read from the file, finds the windows away from the separator that the step before found:
  // the scan's first chunk fills the window that holds it again, so that the walk goes on by
  // windows. The step from the end of the file scans for the last line's end as ever.
  std::optional<WindowedFile::WindowBytes> held = step_window(from_begin - 1);
  if (!held && from_begin != file_len) {
    const auto scan = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_len, from_begin));
    held = TRY(step_window_filled(from_begin - 1, from_begin - scan, scan, true));
  }
  if (!held) {
    return std::nullopt;
  }
  return separator_before(from_begin, *held);
}

bool TovikReader::start_forward_in_window() {
  const std::optional<std::uint64_t> next = next_start_in_window(line_begin);
  if (!next) {
    return false;
  }
  line_begin = *next;
  return true;
}

std::optional<std::uint64_t> TovikReader::next_start_in_window(std::uint64_t from_end) const {
  // Offset 0 starts the first line, unless the current line is the first and is empty.
  if (from_end == 0 && !on_first_line) {
    return 0;
  }
  // The search that ended the line just left found the line feed after it, in the same window.
  if (from_end == seen_separator.line_end && file.reads() == seen_separator.reads) {
    return seen_separator.next_start;
  }
  const std::optional<WindowedFile::WindowBytes> held = step_window(from_end);
  const std::optional<std::uint64_t> found = held ? first_line_feed(*held, from_end) : std::nullopt;
  // The line feed that ends the line left lies at its end, or after a carriage return there. One
  // farther on is read from a file rewritten since that end was found: the scan finds it too,
  // and the step reports it.
  if (!found || (*found != from_end && (*found != from_end + 1 ||
                                        held->bytes[from_end - held->begin] != carriage_return))) {
    return std::nullopt;
  }
  return *found + 1;
}

bool TovikReader::end_in_window() {
  if (line_begin == file_len) {
    line_end = file_len;
    return true;
  }
  const std::optional<WindowedFile::WindowBytes> held = step_window(line_begin);
  if (!held) {
    return false;
  }
  const std::optional<std::uint64_t> found = first_line_feed(*held, line_begin);
  if (!found) {
    // Windows end at file_len at most: a window that reaches it ends the last line.
    if (held->end() != file_len) {
      return false;
    }
    line_end = file_len;
    return true;
  }
  line_end = *found > line_begin
                 ? end_before_separator(*found, held->bytes[*found - 1 - held->begin])
                 : *found;
  seen_separator = {line_end, *found + 1, file.reads()};
  return true;
}

IoResult<std::uint64_t> TovikReader::end_through_windows(TextWalk* walk) {
  // Where no window holds the line's start, the scan's first chunk fills the one that does;
  // what the file lacks there is reported by the search below, where the scan would report it.
  // Where that fills none, the scan reads as ever: a reader without windows reads only what its
  // scans read.
  const auto scan =
      static_cast<std::size_t>(std::min<std::uint64_t>(chunk_len, file_len - line_begin));
  std::optional<WindowedFile::WindowBytes> held =
      TRY(step_window_filled(line_begin, line_begin, scan, false));
  if (!held) {
    return find_end_line();
  }
  std::uint64_t from = line_begin;
  while (from < file_len) {
    if (from != line_begin) {
      held = file.window_at(from);
    }
    if (!held) {
      // A read of the byte fills the window that holds it, as the scan's next chunk would.
      char byte = 0;
      TRY(bytes_before_length(from, 1, std::span(&byte, 1)));
      held = file.window_at(from);
      if (!held) {
        return find_end_line();
      }
    }
    const std::optional<std::uint64_t> found = first_line_feed(*held, from);
    if (walk != nullptr) {
      // The window whose line feed ends the line has its run of whole lines checked once, for
      // the search that goes on from there: the line may lie inside it.
      walk->take(*held, line_begin, found.value_or(held->end()),
                 found ? file.valid_lines_at(from) : std::nullopt);
    }
    if (found) {
      if (*found == line_begin) {
        return *found;
      }
      // The carriage return before the line feed lies in this window, or ended the one before.
      char before = 0;
      if (*found > from) {
        before = held->bytes[*found - 1 - held->begin];
      } else {
        TRY(read_bytes(*found - 1, std::span(&before, 1)));
      }
      return end_before_separator(*found, before);
    }
    from = held->end();
  }
  return file_len;
}

void TovikReader::TextWalk::take(const WindowedFile::WindowBytes& held, std::uint64_t line_start,
                                 std::uint64_t to, std::optional<WindowedFile::ValidRun> valid) {
  if (state == State::Candidate || state == State::Unknown) {
    return;
  }
  if (state == State::Undecided) {
    checked_to = line_start;
  }
  // The piece starts where the last one's check stopped: a character cut by a window's end is
  // checked whole from the next window, which starts back before that end.
  if (checked_to < held.begin) {
    state = State::Unknown;
    return;
  }
  std::string_view piece(held.bytes.data() + (checked_to - held.begin),
                         static_cast<std::size_t>(to - checked_to));
  if (state == State::Undecided) {
    // The first piece holds the line's first bytes: a line that differs from the prefix in them
    // cannot match, and one that does not is a candidate, read whole as ever.
    const std::size_t compared = std::min(prefix.size(), piece.size());
    if (piece.substr(0, compared) == prefix.substr(0, compared)) {
      state = State::Candidate;
      return;
    }
    state = State::Checking;
  }
  if (valid && checked_to >= valid->begin && to <= valid->end) {
    checked_to = to;
    return;
  }
  // The check stops before a character that the window's end cuts, rather than have the check
  // that fails walk the whole piece to find where: the next piece starts with it.
  piece = piece.substr(0, before_cut_sequence(piece));
  if (check_utf8(piece)) {
    checked_to += piece.size();
  } else {
    // The line is not valid UTF-8: it is read whole, and its check reports where it breaks.
    state = State::Unknown;
  }
}

std::optional<TovikReader::PassedSeparator> TovikReader::separator_before(
    std::uint64_t from_begin, const WindowedFile::WindowBytes& held) const {
  const auto at = static_cast<std::size_t>(from_begin - 1 - held.begin);
  const bool line_feed_ends = held.bytes[at] == line_feed;
  // Only the file's last byte may be another: elsewhere it ended the line the step leaves, and the
  // scans report a file rewritten since.
  if (!line_feed_ends && from_begin != file_len) {
    return std::nullopt;
  }
  if (!line_feed_ends || from_begin < 2) {
    return PassedSeparator{line_feed_ends, false};
  }
  if (at > 0) {
    return PassedSeparator{true, held.bytes[at - 1] == carriage_return};
  }
  const std::optional<std::span<const char>> before = file.held_bytes(from_begin - 2, 1);
  if (!before) {
    return std::nullopt;
  }
  return PassedSeparator{true, before->front() == carriage_return};
}

std::uint64_t TovikReader::end_at(PassedSeparator passed, std::uint64_t from_begin) const {
  if (!passed.line_feed) {
    return file_len;
  }
  // A carriage return before the line feed belongs to the separator when it is in the line.
  return passed.carriage_return_before && from_begin - 1 > line_begin ? from_begin - 2
                                                                      : from_begin - 1;
}

IoResult<std::uint64_t> TovikReader::start_through_windows(std::uint64_t from_begin) {
  // The bytes from `below` on hold no line feed of the line's, or are the separator passed over.
  std::uint64_t below = from_begin - 1;
  ChunkBuffer chunk(chunk_len);
  while (below > 0) {
    if (const std::optional<WindowedFile::WindowBytes> held = file.window_at(below - 1)) {
      const char* bytes = held->bytes.data();
      if (const char* found =
              find_last(bytes, static_cast<std::size_t>(below - held->begin), line_feed)) {
        return held->begin + static_cast<std::uint64_t>(found - bytes) + 1;
      }
      below = held->begin;
      continue;
    }
    // No window holds the byte below: the scan's chunk that holds it is read as the scan reads it,
    // filling the window below as the scan would, and failing where the scan would.
    const std::uint64_t chunk_end = from_begin - (from_begin - below) / chunk_len * chunk_len;
    const std::uint64_t read_offset = chunk_end >= chunk_len ? chunk_end - chunk_len : 0;
    const auto scan = static_cast<std::size_t>(chunk_end - read_offset);
    const std::span<const char> bytes =
        TRY(bytes_before_length(read_offset, scan, chunk.first(scan)));
    if (const char* found =
            find_last(bytes.data(), static_cast<std::size_t>(below - read_offset), line_feed)) {
      return read_offset + static_cast<std::uint64_t>(found - bytes.data()) + 1;
    }
    below = read_offset;
  }
  return 0;
}

}  // namespace tovik
