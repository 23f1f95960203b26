// The takes of a window's whole run: many lines stepped over at once where they lie whole in the
// run of whole lines of a window that has been checked as UTF-8.
#include <cstring>

#include "bytes/byte_find.h"
#include "bytes/line_feeds.h"
#include "bytes/separator.h"
#include "reader/tovik_reader.h"

namespace tovik {
namespace {

// Returns the offset in `held` where the line from `start` to the line feed at `separator`, both
// in its bytes, ends: the byte before the separator is looked at only when it lies in the line.
std::uint64_t end_before_separator(const WindowedFile::WindowBytes& held, const char* start,
                                   const char* separator) {
  const char* end =
      separator > start ? tovik::end_before_separator(separator, separator[-1]) : separator;
  return held.begin + static_cast<std::uint64_t>(end - held.bytes.data());
}

}  // namespace

std::uint64_t TovikReader::take_valid_lines_forward(std::uint64_t most, LineRun& lines) {
  // After a read that disagreed with one before it, the next step reports the change.
  if (most == 0 || line_end == file_len || file.changed()) {
    return 0;
  }
  // The next line starts where a Forward step would find it in the windows; the first line never
  // starts inside a run, which begins after a line feed.
  const std::optional<std::uint64_t> next = next_start_in_window(line_end);
  const std::optional<WindowedFile::WindowBytes> held = next ? step_window(*next) : std::nullopt;
  const std::optional<WindowedFile::ValidRun> run =
      held ? file.valid_lines_at(*next) : std::nullopt;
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
  lines = LineRun({begin, static_cast<std::size_t>(end - begin)});
  return taken.count;
}

LineRun TovikReader::take_valid_lines_backward() {
  const std::uint64_t from_begin = line_begin;
  // After a read that disagreed with one before it, the next step reports the change.
  if (from_begin == 0 || file.changed()) {
    return {};
  }
  const std::optional<WindowedFile::WindowBytes> held = step_window(from_begin - 1);
  const std::optional<WindowedFile::ValidRun> run =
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
  return LineRun({begin, static_cast<std::size_t>(end - begin)});
}

void TovikReader::skip_to_candidate(std::string_view needle) {
  const std::optional<WindowedFile::WindowBytes> held = step_window(line_end);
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

bool TovikReader::skip_checked_slot(SearchAhead& ahead) {
  // After a read that disagreed with one before it, the next step reports the change.
  if (line_end == file_len || file.changed()) {
    return false;
  }
  const SearchAhead::Slot* slot = ahead.slot_for(line_end);
  if (slot == nullptr) {
    return false;
  }
  const WindowedFile::WindowBytes held{slot->begin, slot->bytes};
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

}  // namespace tovik
