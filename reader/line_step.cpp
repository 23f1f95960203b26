// read_line: one step of the reader's current line, and the check of the line's text.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "error/try.h"
#include "reader/byte_find.h"
#include "reader/chunk_buffer.h"
#include "reader/line_feeds.h"
#include "reader/tovik_reader.h"
#include "reader/uniform_random.h"
#include "text/utf8.h"

namespace tovik {
namespace {

// A line too large to hold is the file's doing, reported with the line's offsets, while any
// allocation that fails ends the run in the tool's report of memory running out, without coming
// back. So a line larger than all else the tool holds (about 1 MiB) first asks for its storage
// where a failure does come back; a smaller line that cannot be had means memory ran out.
constexpr std::uint64_t large_line = std::uint64_t{1} << 20;

bool can_hold(std::uint64_t length, const std::string& text) {
  if (length > text.max_size()) {
    return false;
  }
  if (length < large_line) {
    return true;
  }
  // The string asks for one byte more than its length, for the terminating null.
  void* storage = std::malloc(static_cast<std::size_t>(length) + 1);
  std::free(storage);
  return storage != nullptr;
}

IoError line_does_not_fit(std::uint64_t begin, std::uint64_t end) {
  return IoError::custom(ErrorKind::Other,
                         "The line starting at byte: {} and ending at byte: {} does not fit in "
                         "memory",
                         begin, end);
}

// The conversion error's words name the maximal subpart's length and where it starts, or that the
// line ends inside a sequence; they are part of the message's fixed text, so that building the
// error allocates nothing.
IoError line_is_not_utf8(std::uint64_t begin, std::uint64_t end, const Utf8Error& error) {
  if (error.error_len == 0) {
    return IoError::custom(ErrorKind::Other,
                           "The line starting at byte: {} and ending at byte: {} is not valid "
                           "UTF-8. Conversion error: incomplete utf-8 byte sequence from index {}",
                           begin, end, error.valid_up_to);
  }
  return IoError::custom(
      ErrorKind::Other,
      "The line starting at byte: {} and ending at byte: {} is not valid "
      "UTF-8. Conversion error: invalid utf-8 sequence of {} bytes from index {}",
      begin, end, error.error_len, error.valid_up_to);
}

// A line whose bytes do not agree with the scans that found it: another process wrote to the file
// between the reads of its parts.
IoError changed_while_read(std::uint64_t begin, std::uint64_t end) {
  return IoError::custom(ErrorKind::Other,
                         "The line starting at byte: {} and ending at byte: {} could not be read "
                         "whole: the file changed while it was read",
                         begin, end);
}

// Returns the offset of the first line feed that `held` holds at or after `offset`, which it
// holds.
std::optional<std::uint64_t> first_line_feed(const ReadWindow::WindowBytes& held,
                                             std::uint64_t offset) {
  const char* from = held.bytes.data() + (offset - held.begin);
  const auto* found = static_cast<const char*>(
      std::memchr(from, line_feed, static_cast<std::size_t>(held.end() - offset)));
  if (found == nullptr) {
    return std::nullopt;
  }
  return offset + static_cast<std::uint64_t>(found - from);
}

// Returns the offset in `held` where the line from `start` to the line feed at `separator`, both
// in its bytes, ends: at the separator, or at the carriage return just before it when that lies in
// the line.
std::uint64_t end_before_separator(const ReadWindow::WindowBytes& held, const char* start,
                                   const char* separator) {
  const bool after_return = separator > start && separator[-1] == carriage_return;
  return held.begin + static_cast<std::uint64_t>(separator - held.bytes.data()) -
         (after_return ? 1 : 0);
}

}  // namespace

IoResult<std::optional<std::string>> TovikReader::read_line(LineStep step) {
  std::string line;
  if (!TRY(read_line_into(step, line))) {
    return std::nullopt;
  }
  return line;
}

IoResult<bool> TovikReader::read_line_into(LineStep step, std::string& line) {
  const std::uint64_t reads_before_step = file.reads();
  if (!TRY(step_to(step))) {
    return false;
  }
  std::string_view text;
  IoResult<void> found = current_line(line, reads_before_step, text);
  // A line found in a window is copied from there.
  if (found && text.data() != line.data()) {
    if (const IoResult<std::span<char>> storage = line_storage(line, text.size())) {
      std::ranges::copy(text, storage->begin());
    } else {
      found = std::unexpected(storage.error());
    }
  }
  if (!found) {
    line.clear();
    return std::unexpected(found.error());
  }
  return true;
}

IoResult<bool> TovikReader::read_line_view(LineStep step, std::string_view& line) {
  const std::uint64_t reads_before_step = file.reads();
  if (!TRY(step_to(step))) {
    return false;
  }
  TRY(current_line(line_buffer, reads_before_step, line));
  return true;
}

IoResult<bool> TovikReader::find_forward(std::string_view prefix, std::string_view& line) {
  // A line that begins with the prefix follows a line feed that the prefix follows.
  std::string needle = "\n";
  needle += prefix;
  while (true) {
    const std::uint64_t reads_before_step = file.reads();
    TextWalk walk(prefix);
    if (!TRY(step_forward(&walk))) {
      return false;
    }
    // A line that its first bytes show cannot match, whose walk to its end found it valid UTF-8
    // in the windows, is passed over without being read whole: the search would fail on it only
    // where it could not be held.
    if (walk.passed_over(line_end) && !file.changed()) {
      TRY(room_for_line(line_buffer, static_cast<std::size_t>(line_end - line_begin)));
    } else {
      TRY(current_line(line_buffer, reads_before_step, line));
      if (line.starts_with(prefix)) {
        return true;
      }
    }
    // An empty prefix matches the first line read, so only a longer one gets here.
    skip_to_candidate(needle);
  }
}

std::uint64_t TovikReader::take_valid_lines_forward(std::uint64_t most, std::string_view& lines) {
  // After a read that disagreed with one before it, the next step reports the change.
  if (most == 0 || line_end == file_len || file.changed()) {
    return 0;
  }
  // The next line starts where a Forward step would find it in the windows; the first line never
  // starts inside a run, which begins after a line feed.
  const std::optional<std::uint64_t> next = next_start_in_window(line_end);
  const std::optional<ReadWindow::WindowBytes> held = next ? step_window(*next) : std::nullopt;
  const std::optional<ReadWindow::ValidRun> run = held ? file.valid_lines_at(*next) : std::nullopt;
  if (!next || !held || !run || *next < run->begin || *next >= run->end) {
    return 0;
  }
  const std::uint64_t from = *next;
  const char* bytes = held->bytes.data();
  const char* begin = bytes + (from - held->begin);
  // Every line of the run ends in a line feed.
  const LeadingLines taken = leading_lines(begin, bytes + (run->end - held->begin), most);
  const char* end = taken.end;
  const char* separator = end - 1;
  const char* before = find_last(begin, static_cast<std::size_t>(separator - begin), line_feed);
  const char* start = before != nullptr ? before + 1 : begin;
  line_begin = held->begin + static_cast<std::uint64_t>(start - bytes);
  line_end = end_before_separator(*held, start, separator);
  on_first_line = false;
  seen_separator = {line_end, held->begin + static_cast<std::uint64_t>(end - bytes), file.reads()};
  lines = std::string_view(begin, static_cast<std::size_t>(end - begin));
  return taken.count;
}

std::string_view TovikReader::take_valid_lines_backward() {
  const std::uint64_t from_begin = line_begin;
  // After a read that disagreed with one before it, the next step reports the change.
  if (from_begin == 0 || file.changed()) {
    return {};
  }
  const std::optional<ReadWindow::WindowBytes> held = step_window(from_begin - 1);
  const std::optional<ReadWindow::ValidRun> run =
      held ? file.valid_lines_at(from_begin - 1) : std::nullopt;
  if (!held || !run || from_begin <= run->begin || from_begin > run->end) {
    return {};
  }
  const char* bytes = held->bytes.data();
  const char* begin = bytes + (run->begin - held->begin);
  const char* end = bytes + (from_begin - held->begin);
  // Inside the run a line starts after a line feed; a current line that does not was found in a
  // file that changed since, and the step reports that.
  if (end[-1] != line_feed) {
    return {};
  }
  const auto* separator = static_cast<const char*>(
      std::memchr(begin, line_feed, static_cast<std::size_t>(end - begin)));
  line_begin = run->begin;
  line_end = end_before_separator(*held, begin, separator);
  on_first_line = false;
  return {begin, static_cast<std::size_t>(end - begin)};
}

void TovikReader::skip_to_candidate(std::string_view needle) {
  const std::optional<ReadWindow::WindowBytes> held = step_window(line_end);
  // The lines passed over are those after the current line's separator, which lies at or after
  // the window's first line feed: they are inside its run of whole lines when that is valid.
  if (!held || !file.valid_lines_at(line_end)) {
    return;
  }
  const char* bytes = held->bytes.data();
  const char* from = bytes + (line_end - held->begin);
  const char* end = bytes + held->bytes.size();
  const char* found = find_text(from, end, needle);
  // Without a candidate here, the lines up to the window's last line feed are passed over, and
  // the line after it, which may go on in the next window, is stepped to as ever.
  const char* separator =
      found != end ? found : find_last(from, static_cast<std::size_t>(end - from), line_feed);
  if (separator == nullptr) {
    return;
  }
  // The line that ends at `separator` starts after the line feed before it; with none since the
  // current line's end, `separator` is the current line's own.
  const char* before = find_last(from, static_cast<std::size_t>(separator - from), line_feed);
  if (before == nullptr) {
    return;
  }
  const char* start = before + 1;
  line_begin = held->begin + static_cast<std::uint64_t>(start - bytes);
  line_end = end_before_separator(*held, start, separator);
  on_first_line = false;
}

IoResult<bool> TovikReader::step_to(LineStep step) {
  switch (step) {
    case LineStep::Backward:
      return step_backward();
    case LineStep::Forward:
      return step_forward(nullptr);
    case LineStep::Random:
      return step_random();
  }
  return false;
}

// Each step stores an offset as soon as it is known, so that a failed scan leaves what came
// before. Each takes its answer from the windows where they hold it, and from the scans where
// they do not, and then checks what the file may have changed between them.

IoResult<bool> TovikReader::step_backward() {
  if (line_begin == 0) {
    return false;
  }
  const std::uint64_t from_begin = line_begin;
  line_end = line_begin;
  if (const std::optional<PassedSeparator> passed = TRY(separator_in_window(from_begin))) {
    line_begin = TRY(start_through_windows(from_begin));
    line_end = end_at(*passed, from_begin);
  } else {
    line_begin = TRY(find_start_line(LineStep::Backward));
    line_end = TRY(find_end_line());
    if (!ends_at_passed_byte(from_begin)) {
      return std::unexpected(changed_while_read(line_begin, line_end));
    }
  }
  on_first_line = line_begin == 0;
  return true;
}

IoResult<bool> TovikReader::step_forward(TextWalk* walk) {
  if (line_end == file_len) {
    return false;
  }
  const std::uint64_t from_end = line_end;
  line_begin = line_end;
  // Whether the scan's start follows the separator left is asked before the search for the end
  // moves the windows, and reported once the end is known.
  bool separator_kept = true;
  if (!start_forward_in_window()) {
    line_begin = TRY(find_start_line(LineStep::Forward));
    separator_kept = starts_after_separator(from_end);
  }
  if (!end_in_window()) {
    line_end = TRY(end_through_windows(walk));
  }
  if (!separator_kept) {
    return std::unexpected(changed_while_read(line_begin, line_end));
  }
  on_first_line = line_begin == 0;
  return true;
}

IoResult<bool> TovikReader::step_random() {
  line_begin = TRY(uniform_below(file_len, *random));
  line_begin = TRY(find_start_line(LineStep::Random));
  if (!end_in_window()) {
    line_end = TRY(find_end_line());
  }
  on_first_line = line_begin == 0;
  return true;
}

IoResult<std::optional<ReadWindow::WindowBytes>> TovikReader::step_window_filled(
    std::uint64_t offset, std::uint64_t chunk_begin, std::size_t chunk_size, bool whole) {
  if (std::optional<ReadWindow::WindowBytes> held = step_window(offset)) {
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
  std::optional<ReadWindow::WindowBytes> held = step_window(from_begin - 1);
  if (!held && from_begin != file_len) {
    const auto scan = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_len, from_begin));
    held = TRY(step_window_filled(from_begin - 1, from_begin - scan, scan, true));
  }
  if (!held) {
    return std::nullopt;
  }
  return separator_before(from_begin, *held);
}

// The steps below find in one search of a window what the scans find chunk by chunk, and give up
// where the window ends before the answer, leaving the offsets as they were for the scans to
// carry on. Where the window holds the answer, it is the scans' own.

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
  const std::optional<ReadWindow::WindowBytes> held = step_window(from_end);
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

bool TovikReader::starts_after_separator(std::uint64_t from_end) const {
  // Before the first line, the file's first byte starts it.
  if (from_end == 0 && line_begin == 0) {
    return true;
  }
  if (line_begin == from_end + 1) {
    return true;
  }
  if (line_begin != from_end + 2) {
    return false;
  }
  // A carriage return before the line feed, or a line feed erased there with an empty line's
  // line feed after it.
  return may_be_carriage_return(from_end);
}

bool TovikReader::end_in_window() {
  if (line_begin == file_len) {
    line_end = file_len;
    return true;
  }
  const std::optional<ReadWindow::WindowBytes> held = step_window(line_begin);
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
  const bool after_return =
      *found > line_begin && held->bytes[*found - 1 - held->begin] == carriage_return;
  line_end = *found - (after_return ? 1 : 0);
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
  std::optional<ReadWindow::WindowBytes> held =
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
      walk->take(*held, line_begin, found.value_or(held->end()));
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
      return *found - (before == carriage_return ? 1 : 0);
    }
    from = held->end();
  }
  return file_len;
}

void TovikReader::TextWalk::take(const ReadWindow::WindowBytes& held, std::uint64_t line_begin,
                                 std::uint64_t to) {
  if (state == State::Candidate || state == State::Unknown) {
    return;
  }
  if (state == State::Undecided) {
    checked_to = line_begin;
  }
  // The piece starts where the last one's check stopped: a character cut by a window's end is
  // checked whole from the next window, which starts back before that end.
  if (checked_to < held.begin) {
    state = State::Unknown;
    return;
  }
  const std::string_view piece(held.bytes.data() + (checked_to - held.begin),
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
  if (const auto checked = check_utf8(piece)) {
    checked_to = to;
  } else if (checked.error().error_len == 0) {
    checked_to += checked.error().valid_up_to;
  } else {
    // The line is not valid UTF-8: it is read whole, and its check reports where it breaks.
    state = State::Unknown;
  }
}

std::optional<TovikReader::PassedSeparator> TovikReader::separator_before(
    std::uint64_t from_begin, const ReadWindow::WindowBytes& held) const {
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

bool TovikReader::ends_at_passed_byte(std::uint64_t from_begin) const {
  // The scan for the line's start passed over the byte before `from_begin`: the line feed that ends
  // the line, a carriage return before it being part of the separator, or the file's last byte when
  // the step left the end of the file. An end anywhere else was read from a file rewritten
  // between the two scans: one before it is a line feed that the scan for the start did not see,
  // so that the line would come out in pieces, and one after it lost the separator passed over.
  if (line_end + 1 == from_begin) {
    return true;
  }
  if (line_end == from_begin) {
    return from_begin == file_len;
  }
  if (line_end + 2 != from_begin) {
    return false;
  }
  // Two bytes before: a carriage return before the line feed, or a line feed written there.
  return may_be_carriage_return(line_end);
}

bool TovikReader::may_be_carriage_return(std::uint64_t offset) const {
  // The window that holds the byte, as the scan read it, tells a carriage return from a line
  // feed. None holds it only where the scans' reads go around the windows, as only the scans' own
  // tests make them (no windows, or chunks of half a window or more): the scan is trusted there,
  // so that such a reader reads only what its scans read.
  const std::optional<std::span<const char>> held = file.held_bytes(offset, 1);
  return !held || held->front() == carriage_return;
}

IoResult<std::uint64_t> TovikReader::start_through_windows(std::uint64_t from_begin) {
  // The bytes from `below` on hold no line feed of the line's, or are the separator passed over.
  std::uint64_t below = from_begin - 1;
  ChunkBuffer chunk(chunk_len);
  while (below > 0) {
    if (const std::optional<ReadWindow::WindowBytes> held = file.window_at(below - 1)) {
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

IoResult<void> TovikReader::room_for_line(std::string& storage, std::size_t size) const {
  // Storage too small for the line is let go before the line's is taken, so that only one line
  // is ever held, as when each line has a string of its own.
  if (size > storage.capacity()) {
    storage = std::string();
    if (!can_hold(size, storage)) {
      return std::unexpected(line_does_not_fit(line_begin, line_end));
    }
  }
  return {};
}

IoResult<std::span<char>> TovikReader::line_storage(std::string& storage, std::size_t size) const {
  TRY(room_for_line(storage, size));
  // The bytes are written by the caller; the size argument is not relied on, as some library
  // versions pass the capacity there.
  storage.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
  return std::span(storage);
}

IoResult<void> TovikReader::current_line(std::string& storage, std::uint64_t reads_before_step,
                                         std::string_view& text) {
  // A read that disagreed with one before it: the line's bytes and the scans that found it may
  // come from two versions of the file, and whatever they hold is not to be trusted.
  if (file.changed()) {
    return std::unexpected(changed_while_read(line_begin, line_end));
  }
  const auto size = static_cast<std::size_t>(line_end - line_begin);
  std::span<const char> bytes;
  bool among_valid_lines = false;
  if (const std::optional<ReadWindow::HeldLine> held = file.held_line(line_begin, size)) {
    bytes = held->bytes;
    among_valid_lines = held->among_valid_lines;
  } else if (size > 0) {
    bytes = TRY(bytes_before_length(line_begin, size, TRY(line_storage(storage, size))));
  }
  // Where the step read nothing from the file, the line and its scans came from the same windows.
  // Otherwise another process may have written to the file between two reads: the reads of the
  // line's own bytes disagreed with those held, or a line feed was written into the line.
  if (file.reads() != reads_before_step &&
      (file.changed() ||
       (!bytes.empty() && std::memchr(bytes.data(), line_feed, bytes.size()) != nullptr))) {
    return std::unexpected(changed_while_read(line_begin, line_end));
  }
  const std::string_view found(bytes.data(), bytes.size());
  if (!among_valid_lines) {
    if (const auto checked = check_utf8(found); !checked) {
      return std::unexpected(line_is_not_utf8(line_begin, line_end, checked.error()));
    }
  }
  // Handed out through a reference, not in the result: a view returned inside it went through
  // memory in two halves and was read back whole, which the processor cannot forward.
  text = found;
  return {};
}

}  // namespace tovik
