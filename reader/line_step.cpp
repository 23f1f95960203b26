// read_line: one step of the reader's current line, from the windows or by the scans and then
// checked, and the check of the line's text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bytes/byte_find.h"
#include "bytes/line_feeds.h"
#include "bytes/separator.h"
#include "error/try.h"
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
  // An empty prefix matches the first line read, so only a longer one goes on.
  if (const std::optional<bool> ended = TRY(search_step(prefix, line))) {
    return *ended;
  }
  // A line that begins with the prefix follows a line feed that the prefix follows.
  std::string needle(1, line_feed);
  needle += prefix;
  // Over a large file a second thread reads and checks the stretches ahead, started once the
  // first line has not matched, so that a search that ends there starts none.
  if (std::unique_ptr<SearchAhead> ahead =
          steps_from_windows() ? file.search_ahead(needle, line_end) : nullptr) {
    if (const std::optional<bool> found = TRY(find_through_slots(prefix, needle, *ahead, line))) {
      return *found;
    }
  }
  return find_in_windows(prefix, needle, line);
}

IoResult<std::optional<bool>> TovikReader::search_step(std::string_view prefix,
                                                       std::string_view& line) {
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
    return std::nullopt;
  }
  TRY(current_line(line_buffer, reads_before_step, line));
  if (line.starts_with(prefix)) {
    return true;
  }
  return std::nullopt;
}

IoResult<bool> TovikReader::find_in_windows(std::string_view prefix, std::string_view needle,
                                            std::string_view& line) {
  while (true) {
    skip_to_candidate(needle);
    if (const std::optional<bool> ended = TRY(search_step(prefix, line))) {
      return *ended;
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
    if (const std::optional<bool> ended = TRY(search_step(prefix, line))) {
      return *ended;
    }
  }
  return std::nullopt;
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
  if (const std::optional<WindowedFile::HeldLine> held = file.held_line(line_begin, size)) {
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
