// read_line: one step of the reader's current line, and the check of the line's text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "error/try.h"
#include "reader/byte_find.h"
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
std::optional<std::uint64_t> first_line_feed(const ReadWindow::Held& held, std::uint64_t offset) {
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
std::uint64_t end_before_separator(const ReadWindow::Held& held, const char* start,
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
  if (!TRY(read_line_view(LineStep::Forward, line))) {
    return false;
  }
  // An empty prefix matches the first line read, so only a longer one goes on.
  if (line.starts_with(prefix)) {
    return true;
  }
  // A line that begins with the prefix follows a line feed that the prefix follows.
  std::string needle = "\n";
  needle += prefix;
  // Over a large file a second thread reads and checks the stretches ahead, started once the
  // first line has not matched, so that a search that ends there starts none.
  if (std::unique_ptr<SearchAhead> ahead =
          steps_in_windows ? file.search_ahead(needle, line_end) : nullptr) {
    if (const std::optional<bool> found = TRY(find_through_slots(prefix, needle, *ahead, line))) {
      return *found;
    }
  }
  return find_in_windows(prefix, needle, line);
}

IoResult<bool> TovikReader::find_in_windows(std::string_view prefix, std::string_view needle,
                                            std::string_view& line) {
  while (true) {
    if (steps_in_windows) {
      skip_to_candidate(needle);
    }
    if (!TRY(read_line_view(LineStep::Forward, line))) {
      return false;
    }
    if (line.starts_with(prefix)) {
      return true;
    }
  }
}

IoResult<std::optional<bool>> TovikReader::find_through_slots(std::string_view prefix,
                                                              std::string_view needle,
                                                              SearchAhead& ahead,
                                                              std::string_view& line) {
  while (ahead.worth_it()) {
    // Slot after slot, while the last whole line of each crosses into the next.
    bool skipped = false;
    while (skip_checked_slot(ahead)) {
      skipped = true;
    }
    if (!skipped) {
      skip_to_candidate(needle);
    }
    if (!TRY(read_line_view(LineStep::Forward, line))) {
      return false;
    }
    if (line.starts_with(prefix)) {
      return true;
    }
  }
  return std::nullopt;
}

bool TovikReader::skip_checked_slot(SearchAhead& ahead) {
  // After a read that disagreed with one before it, the next step reports the change.
  if (line_end == file_len || file.changed()) {
    return false;
  }
  const SearchAhead::Slot* slot = ahead.slot_for(line_end);
  if (slot == nullptr) {
    return false;
  }
  const ReadWindow::Held held{slot->begin, slot->bytes};
  const auto at = static_cast<std::size_t>(line_end - held.begin);
  const char* bytes = held.bytes.data();
  if (at >= held.bytes.size()) {
    return false;
  }
  // The current line's separator: a line feed at its end, or after a carriage return there.
  std::uint64_t separator = line_end;
  if (bytes[at] != line_feed) {
    if (bytes[at] != carriage_return || at + 1 == held.bytes.size() || bytes[at + 1] != line_feed) {
      return false;
    }
    separator = line_end + 1;
  }
  if (separator < slot->first_line_feed || separator >= slot->stop) {
    return false;
  }
  // The slot was read apart from the windows and the slot before it, which found the current
  // line: where they hold the same bytes, they must agree, or the lines passed over may come from
  // another version of the file than the current line.
  file.compare_read(held.begin, held.bytes, ahead.slot_before());
  if (file.changed()) {
    return false;
  }
  const char* from = bytes + (separator + 1 - held.begin);
  const char* stop = bytes + (slot->stop - held.begin);
  const char* before = find_last(from, static_cast<std::size_t>(stop - from), line_feed);
  const char* start = before != nullptr ? before + 1 : from;
  line_begin = held.begin + static_cast<std::uint64_t>(start - bytes);
  line_end = end_before_separator(held, start, stop);
  on_first_line = false;
  return true;
}

std::uint64_t TovikReader::take_valid_lines_forward(std::uint64_t most, std::string_view& lines) {
  // After a read that disagreed with one before it, the next step reports the change.
  if (most == 0 || !steps_in_windows || line_end == file_len || file.changed()) {
    return 0;
  }
  // The next line starts where a Forward step would find it in the windows; the first line never
  // starts inside a run, which begins after a line feed.
  const std::optional<std::uint64_t> next = next_start_in_window(line_end);
  const std::optional<ReadWindow::Held> held = next ? file.window_at(*next) : std::nullopt;
  const std::optional<ReadWindow::Lines> run = held ? file.valid_lines_at(*next) : std::nullopt;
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
  const std::uint64_t left = line_begin;
  // After a read that disagreed with one before it, the next step reports the change.
  if (!steps_in_windows || left == 0 || file.changed()) {
    return {};
  }
  const std::optional<ReadWindow::Held> held = file.window_at(left - 1);
  const std::optional<ReadWindow::Lines> run = held ? file.valid_lines_at(left - 1) : std::nullopt;
  if (!held || !run || left <= run->begin || left > run->end) {
    return {};
  }
  const char* bytes = held->bytes.data();
  const char* begin = bytes + (run->begin - held->begin);
  const char* end = bytes + (left - held->begin);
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
  const std::optional<ReadWindow::Held> held = file.window_at(line_end);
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
  // Each offset is stored as soon as it is known, so a failed scan leaves what came before.
  switch (step) {
    case LineStep::Backward: {
      if (line_begin == 0) {
        return false;
      }
      const std::uint64_t left = line_begin;
      line_end = line_begin;
      // The separator the step passes over ends its line, read before the scan moves the windows
      // away from it: a long line is then walked once, by the scan for its start.
      const std::optional<ReadWindow::Held> held =
          steps_in_windows ? file.window_at(left - 1) : std::nullopt;
      const std::optional<PassedSeparator> passed =
          held ? separator_before(left, *held) : std::nullopt;
      if (passed && step_backward_in_window(*passed, *held)) {
        break;
      }
      line_begin = TRY(find_start_line(LineStep::Backward));
      if (passed) {
        line_end = end_at(*passed, left);
        break;
      }
      line_end = TRY(find_end_line());
      if (!ends_at_passed_byte(left)) {
        return std::unexpected(changed_while_read(line_begin, line_end));
      }
      break;
    }
    case LineStep::Forward: {
      if (line_end == file_len) {
        return false;
      }
      const std::uint64_t left_end = line_end;
      line_begin = line_end;
      bool separator_moved = false;
      if (!steps_in_windows || !start_forward_in_window()) {
        line_begin = TRY(find_start_line(LineStep::Forward));
        separator_moved = !starts_after_separator(left_end);
      }
      if (!steps_in_windows || !end_in_window()) {
        line_end = TRY(steps_in_windows ? end_through_windows() : find_end_line());
      }
      if (separator_moved) {
        return std::unexpected(changed_while_read(line_begin, line_end));
      }
      break;
    }
    case LineStep::Random:
      line_begin = TRY(uniform_below(file_len, *random));
      line_begin = TRY(find_start_line(LineStep::Random));
      if (!steps_in_windows || !end_in_window()) {
        line_end = TRY(find_end_line());
      }
      break;
  }
  on_first_line = line_begin == 0;
  return true;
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

std::optional<std::uint64_t> TovikReader::next_start_in_window(std::uint64_t left_end) const {
  // Offset 0 starts the first line, unless the current line is the first and is empty.
  if (left_end == 0 && !on_first_line) {
    return 0;
  }
  // The search that ended the line just left found the line feed after it, in the same window.
  if (left_end == seen_separator.line_end && file.reads() == seen_separator.reads) {
    return seen_separator.next_start;
  }
  const std::optional<ReadWindow::Held> held = file.window_at(left_end);
  const std::optional<std::uint64_t> found = held ? first_line_feed(*held, left_end) : std::nullopt;
  // The line feed that ends the line left lies at its end, or after a carriage return there. One
  // farther on is read from a file rewritten since that end was found: the scan finds it too,
  // and the step reports it.
  if (!found || (*found != left_end && (*found != left_end + 1 ||
                                        held->bytes[left_end - held->begin] != carriage_return))) {
    return std::nullopt;
  }
  return *found + 1;
}

bool TovikReader::starts_after_separator(std::uint64_t left_end) const {
  // Before the first line, the file's first byte starts it.
  if (left_end == 0 && line_begin == 0) {
    return true;
  }
  if (line_begin == left_end + 1) {
    return true;
  }
  if (line_begin != left_end + 2) {
    return false;
  }
  // A carriage return before the line feed, or a line feed erased there with an empty line's
  // line feed after it.
  return carriage_return_unless_held_otherwise(left_end);
}

bool TovikReader::end_in_window() {
  if (line_begin == file_len) {
    line_end = file_len;
    return true;
  }
  const std::optional<ReadWindow::Held> held = file.window_at(line_begin);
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

IoResult<std::uint64_t> TovikReader::end_through_windows() {
  // Where no window holds the line's start, the scan reads as ever: a reader without windows
  // reads only what its scans read.
  std::optional<ReadWindow::Held> held = file.window_at(line_begin);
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
    if (const std::optional<std::uint64_t> found = first_line_feed(*held, from)) {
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

std::optional<TovikReader::PassedSeparator> TovikReader::separator_before(
    std::uint64_t left, const ReadWindow::Held& held) const {
  const auto at = static_cast<std::size_t>(left - 1 - held.begin);
  const bool line_feed_ends = held.bytes[at] == line_feed;
  // Only the file's last byte may be another: elsewhere it ended the line the step leaves, and the
  // scans report a file rewritten since.
  if (!line_feed_ends && left != file_len) {
    return std::nullopt;
  }
  if (!line_feed_ends || left < 2) {
    return PassedSeparator{line_feed_ends, false};
  }
  if (at > 0) {
    return PassedSeparator{true, held.bytes[at - 1] == carriage_return};
  }
  const std::optional<std::span<const char>> before = file.held_bytes(left - 2, 1);
  if (!before) {
    return std::nullopt;
  }
  return PassedSeparator{true, before->front() == carriage_return};
}

std::uint64_t TovikReader::end_at(PassedSeparator passed, std::uint64_t left) const {
  if (!passed.line_feed) {
    return file_len;
  }
  // A carriage return before the line feed belongs to the separator when it is in the line.
  return passed.carriage_return_before && left - 1 > line_begin ? left - 2 : left - 1;
}

bool TovikReader::ends_at_passed_byte(std::uint64_t left) const {
  // The scan for the line's start passed over the byte before `left`: the line feed that ends the
  // line, a carriage return before it being part of the separator, or the file's last byte when
  // the step left the end of the file. An end anywhere else was read from a file rewritten
  // between the two scans: one before it is a line feed that the scan for the start did not see,
  // so that the line would come out in pieces, and one after it lost the separator passed over.
  if (line_end + 1 == left) {
    return true;
  }
  if (line_end == left) {
    return left == file_len;
  }
  if (line_end + 2 != left) {
    return false;
  }
  // Two bytes before: a carriage return before the line feed, or a line feed written there.
  return carriage_return_unless_held_otherwise(line_end);
}

bool TovikReader::carriage_return_unless_held_otherwise(std::uint64_t offset) const {
  // The window that holds the byte, as the scan read it, tells a carriage return from a line
  // feed. None holds it only where the scans' reads go around the windows, as only the scans' own
  // tests make them (no windows, or chunks of half a window or more): the scan is trusted there,
  // so that such a reader reads only what its scans read.
  const std::optional<std::span<const char>> held = file.held_bytes(offset, 1);
  return !held || held->front() == carriage_return;
}

bool TovikReader::step_backward_in_window(PassedSeparator passed, const ReadWindow::Held& held) {
  const std::uint64_t left = line_begin;
  const char* bytes = held.bytes.data();
  const char* found = find_last(bytes, static_cast<std::size_t>(left - 1 - held.begin), line_feed);
  if (found == nullptr && held.begin != 0) {
    return false;
  }
  line_begin = found != nullptr ? held.begin + static_cast<std::uint64_t>(found - bytes) + 1 : 0;
  line_end = end_at(passed, left);
  return true;
}

IoResult<std::span<char>> TovikReader::line_storage(std::string& storage, std::size_t size) const {
  // Storage too small for the line is let go before the line's is taken, so that only one line
  // is ever held, as when each line has a string of its own.
  if (size > storage.capacity()) {
    storage = std::string();
    if (!can_hold(size, storage)) {
      return std::unexpected(line_does_not_fit(line_begin, line_end));
    }
  }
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
