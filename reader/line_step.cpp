// read_line: one step of the reader's current line, and the check of the line's text.
#include <cstdlib>
#include <cstring>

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

// The conversion error's words are Utf8Error::describe()'s, written into the message's format so
// that building the error allocates nothing.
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
  // Each offset is stored as soon as it is known, so a failed scan leaves what came before.
  switch (step) {
    case LineStep::Backward:
      if (line_begin == 0) {
        return false;
      }
      line_end = line_begin;
      line_begin = TRY(find_start_line(LineStep::Backward));
      break;
    case LineStep::Forward:
      if (line_end == file_len) {
        return false;
      }
      line_begin = line_end;
      line_begin = TRY(find_start_line(LineStep::Forward));
      break;
    case LineStep::Random:
      line_begin = TRY(uniform_below(file_len, *random));
      line_begin = TRY(find_start_line(LineStep::Random));
      break;
  }
  // For a Backward step, the start of the line it left.
  const std::uint64_t left = line_end;
  line_end = TRY(find_end_line());
  // A backward step's line ends at the separator its scan passed over, just before the line it
  // left, unless it left the end of the file: an end past that separator was read from a file
  // rewritten between the two scans.
  if (step == LineStep::Backward && left < file_len && line_end >= left) {
    return std::unexpected(changed_while_read(line_begin, line_end));
  }
  on_first_line = line_begin == 0;
  if (IoResult<void> read = read_current_line(line, reads_before_step); !read) {
    line.clear();
    return std::unexpected(std::move(read).error());
  }
  return true;
}

IoResult<void> TovikReader::read_current_line(std::string& text, std::uint64_t reads_before_step) {
  const std::uint64_t length = line_end - line_begin;
  // Storage too small for the line is let go before the line's is taken, so that only one line
  // is ever held, as when each line has a string of its own.
  if (length > text.capacity()) {
    text = std::string();
    if (!can_hold(length, text)) {
      return std::unexpected(line_does_not_fit(line_begin, line_end));
    }
  }
  const auto size = static_cast<std::size_t>(length);
  IoResult<void> read;
  // The operation is handed the new size's storage; its size argument is not relied on, as some
  // library versions pass the capacity there.
  text.resize_and_overwrite(size, [&](char* bytes, std::size_t) {
    read = copy_current_line(std::span(bytes, size), reads_before_step);
    return size;
  });
  TRY(std::move(read));
  if (const auto checked = check_utf8(text); !checked) {
    return std::unexpected(line_is_not_utf8(line_begin, line_end, checked.error()));
  }
  return {};
}

IoResult<void> TovikReader::copy_current_line(std::span<char> into,
                                              std::uint64_t reads_before_step) {
  if (into.empty()) {
    return {};
  }
  const std::span<const char> bytes = TRY(bytes_before_length(line_begin, into.size(), into));
  if (bytes.data() != into.data()) {
    std::memcpy(into.data(), bytes.data(), bytes.size());
  }
  // Where the step read nothing from the file, the line and its scans came from the same windows.
  // Otherwise another process may have written a line feed into the line between two reads.
  if (file.reads() != reads_before_step && std::memchr(into.data(), '\n', into.size()) != nullptr) {
    return std::unexpected(changed_while_read(line_begin, line_end));
  }
  return {};
}

}  // namespace tovik
