// read_line: one step of the reader's current line, and the check of the line's text.
#include <new>

#include "error/try.h"
#include "reader/tovik_reader.h"
#include "reader/uniform_random.h"
#include "text/utf8.h"

namespace tovik {
namespace {

std::string line_offsets(std::uint64_t begin, std::uint64_t end) {
  return "The line starting at byte: " + std::to_string(begin) +
         " and ending at byte: " + std::to_string(end);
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
  line_end = TRY(find_end_line());
  on_first_line = line_begin == 0;
  if (IoResult<void> read = read_current_line(line); !read) {
    line.clear();
    return std::unexpected(std::move(read).error());
  }
  return true;
}

IoResult<void> TovikReader::read_current_line(std::string& text) const {
  const std::uint64_t length = line_end - line_begin;
  // Storage too small for the line is let go before the line's is taken, so that only one line
  // is ever held, as when each line has a string of its own.
  if (length > text.capacity()) {
    text = std::string();
  }
  IoResult<void> read;
  // Only the line itself can be too large to hold; the tool reports that like any failure.
  try {
    const auto size = static_cast<std::size_t>(length);
    // The operation is handed the new size's storage; its size argument is not relied on, as
    // some library versions pass the capacity there.
    text.resize_and_overwrite(size, [&](char* bytes, std::size_t) {
      read = read_bytes(line_begin, std::span(bytes, size));
      return size;
    });
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError::custom(
        ErrorKind::Other, line_offsets(line_begin, line_end) + " does not fit in memory"));
  } catch (const std::length_error&) {
    return std::unexpected(IoError::custom(
        ErrorKind::Other, line_offsets(line_begin, line_end) + " does not fit in memory"));
  }
  TRY(std::move(read));
  if (const auto checked = check_utf8(text); !checked) {
    return std::unexpected(IoError::custom(
        ErrorKind::Other,
        line_offsets(line_begin, line_end) +
            " is not valid UTF-8. Conversion error: " + checked.error().describe()));
  }
  return {};
}

}  // namespace tovik
