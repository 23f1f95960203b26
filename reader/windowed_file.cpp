// The windowed file: the reader's file with two blocks of it in memory, refilled one positioned
// read at a time.
#include "reader/windowed_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "bytes/byte_find.h"
#include "bytes/separator.h"
#include "error/try.h"
#include "text/utf8.h"

namespace tovik {
namespace {

// Copies into a buffer a few bytes off a 64-byte boundary run far slower than into an aligned
// one; a page boundary serves every CPU.
constexpr std::align_val_t buffer_alignment{4096};

std::uint64_t align_down(std::uint64_t offset, std::size_t align) {
  return offset & ~static_cast<std::uint64_t>(align - 1);
}

std::uint64_t align_up(std::uint64_t offset, std::size_t align) {
  return align_down(offset + align - 1, align);
}

// A fill that starts or ends on a seam starts or ends on a multiple of this, or of the windows'
// alignment when that is smaller: the file's bytes then lie as aligned as the window's buffer,
// which a copy into it needs to run at full speed.
constexpr std::size_t seam_align = 64;

// Returns true when `bytes` at `offset` and `held` at `held_begin` differ where both lie.
bool differ_where_they_meet(std::uint64_t held_begin, std::span<const char> held,
                            std::uint64_t offset, std::span<const char> bytes) {
  const std::uint64_t from = std::max(offset, held_begin);
  const std::uint64_t to = std::min(offset + bytes.size(), held_begin + held.size());
  return from < to && std::memcmp(bytes.data() + (from - offset), held.data() + (from - held_begin),
                                  static_cast<std::size_t>(to - from)) != 0;
}

}  // namespace

static_assert(WindowSizes{}.valid(), "the tool's window sizes must be valid");

// How far `offset`, which the window does not hold, lies from it; an empty window is the
// farthest.
std::uint64_t WindowedFile::distance(const Window& window, std::uint64_t offset) {
  if (window.len == 0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return offset < window.begin ? window.begin - offset : offset - (window.begin + window.len);
}

void WindowedFile::AlignedDelete::operator()(char* bytes) const {
  ::operator delete(bytes, buffer_alignment);
}

WindowedFile::WindowedFile(std::unique_ptr<RandomAccessFile> file, std::uint64_t file_len,
                           std::optional<WindowSizes> sizes)
    : file_(std::move(file)),
      file_len_(file_len),
      windowed_(sizes.has_value()),
      sizes_(sizes.value_or(WindowSizes{})) {
  // The sizes are the program's own: sizes that break the placing of fills are a fault in it,
  // met at once rather than as wrong bytes later.
  if (windowed_) {
    if (!sizes_.valid()) {
      std::abort();
    }
    next_fill_len_ = sizes_.first_fill_len;
  }
}

void WindowedFile::compare_with_held(const Window& window, std::uint64_t offset,
                                     std::span<const char> bytes) {
  if (differ_where_they_meet(window.begin, {window.data(), window.len}, offset, bytes)) {
    changed_ = true;
  }
}

std::unique_ptr<SearchAhead> WindowedFile::search_ahead(std::string_view needle,
                                                        std::uint64_t from) {
  if (!windowed_ || file_len_ < sizes_.search_ahead_from || !file_->reads_from_threads()) {
    return nullptr;
  }
  // The slots read the rest of the file in order, a forward walk of its own.
  if (!told_in_order_) {
    file_->will_read_in_order();
    told_in_order_ = true;
  }
  return SearchAhead::start(*file_, file_len_, needle, sizes_.search_slot_len, from,
                            sizes_.start_thread);
}

void WindowedFile::compare_read(std::uint64_t offset, std::span<const char> bytes,
                                const SearchAhead::Slot* other) {
  for (const Window& window : windows_) {
    compare_with_held(window, offset, bytes);
  }
  if (other != nullptr && differ_where_they_meet(other->begin, other->bytes, offset, bytes)) {
    changed_ = true;
  }
}

IoResult<std::size_t> WindowedFile::read_on_from_held(std::uint64_t offset, std::span<char> into,
                                                      std::size_t held) {
  // The read starts back in what the windows gave of the start, so that every byte of it that a
  // window holds, there and wherever else the windows hold part of the read, is compared.
  const std::size_t from = held - std::min(held, seam_len);
  const std::size_t got = TRY(read_from_file(offset + from, into.subspan(from)));
  for (const Window& window : windows_) {
    compare_with_held(window, offset + from, into.subspan(from, got));
  }
  return std::max(held, from + got);
}

IoResult<std::size_t> WindowedFile::read_from_file(std::uint64_t offset, std::span<char> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    ++reads_;
    const std::size_t got = TRY(file_->read_at(offset + filled, into.subspan(filled)));
    if (got == 0) {
      break;
    }
    filled += got;
  }
  return filled;
}

IoResult<std::span<const char>> WindowedFile::bytes_outside_windows(std::uint64_t offset,
                                                                    std::size_t len,
                                                                    std::span<char> scratch) {
  // Windows hold only bytes before the measured length.
  if (!windowed_ || offset >= file_len_ || len > file_len_ - offset) {
    return std::span<const char>(scratch.first(TRY(read_from_file(offset, scratch.first(len)))));
  }
  std::size_t filled = 0;
  // A long read is not worth a fill: what the windows hold of its start (a backward walk's scan
  // has just read it) is copied, and the rest read from the file at once.
  if (len >= sizes_.window_len / 2) {
    while (const std::optional<WindowBytes> held = window_at(offset + filled)) {
      const auto at = static_cast<std::size_t>(offset + filled - held->begin);
      const std::size_t count = std::min(len - filled, held->bytes.size() - at);
      std::memcpy(scratch.data() + filled, held->bytes.data() + at, count);
      filled += count;
      if (filled == len) {
        return std::span<const char>(scratch.first(len));
      }
    }
    filled = TRY(read_on_from_held(offset, scratch.first(len), filled));
    return std::span<const char>(scratch.first(filled));
  }
  while (filled < len) {
    const Window* window = TRY(window_holding(offset + filled, len - filled));
    if (window == nullptr) {
      break;
    }
    const auto at = static_cast<std::size_t>(offset + filled - window->begin);
    const std::size_t count = std::min(len - filled, window->len - at);
    // A fill that holds all the bytes gives them in place, as if it had been there before.
    if (count == len) {
      return std::span<const char>(window->data() + at, len);
    }
    std::memcpy(scratch.data() + filled, window->data() + at, count);
    filled += count;
  }
  return std::span<const char>(scratch.first(filled));
}

IoResult<const WindowedFile::Window*> WindowedFile::window_holding(std::uint64_t offset,
                                                                   std::size_t wanted) {
  for (const Window& window : windows_) {
    if (window.holds(offset)) {
      return &window;
    }
  }
  // Windows overlap only where both hold the bytes: at most one planned to hold `offset`, and it
  // is completed from where the file stopped giving, so that short reads are never read twice.
  for (Window& window : windows_) {
    if (window.plans(offset)) {
      TRY(complete(window, offset));
      return window.holds(offset) ? make_newest(window) : nullptr;
    }
  }
  // The window farther from the read is replaced: in a walk, the one the walk has left behind.
  // Replacing the one filled longer ago instead would, where a read crosses from one window into
  // the other, drop the window the rest of that read is in.
  const std::size_t kept = distance(windows_[0], offset) <= distance(windows_[1], offset) ? 0 : 1;
  Window& replaced = windows_[1 - kept];
  place(replaced, windows_[kept], offset, wanted);
  ask_ahead(replaced, windows_[kept]);
  tell_reading_in_order(replaced, windows_[kept]);
  TRY(complete(replaced, offset));
  return replaced.holds(offset) ? make_newest(replaced) : nullptr;
}

const WindowedFile::Window* WindowedFile::make_newest(Window& window) {
  if (&window != windows_.data()) {
    std::swap(windows_[0], windows_[1]);
  }
  return windows_.data();
}

void WindowedFile::place(Window& window, const Window& kept, std::uint64_t offset,
                         std::size_t wanted) {
  const WindowSizes& sizes = sizes_;
  const std::uint64_t fill_len = next_fill_len_;
  next_fill_len_ = std::min(2 * next_fill_len_, sizes.window_len);
  // A read below the window kept is a step of a backward walk: the new window ends just past the
  // read, or where the kept one begins, so that the walk's next reads fall in it too. Any other
  // read starts one.
  std::uint64_t begin = align_down(offset, sizes.align);
  std::uint64_t end = std::min(begin + fill_len, file_len_);
  if (kept.planned > 0 && offset < kept.begin) {
    end = std::min(kept.begin, align_up(offset + wanted, sizes.align));
    // The farthest end that holds the read, on a seam's alignment.
    const std::uint64_t limit = align_down(offset, std::min(seam_align, sizes.align)) + fill_len;
    if (end == kept.begin && kept.len > 0 && limit > kept.begin) {
      // The read reaches the window kept: the fill goes on into it, over the line that crosses
      // its start, and what the two reads share is compared.
      end = seam_end(kept, limit, fill_len);
      begin = end > fill_len ? end - fill_len : 0;
    } else {
      begin = std::min(begin, end > fill_len ? end - fill_len : 0);
      // The page of `offset` and the page past the read may be more than a fill apart; the
      // window holds `offset` either way.
      end = std::min(end, begin + fill_len);
    }
  } else if (kept.planned > 0) {
    begin = std::max(begin, kept.begin + kept.planned);
    // A read just past the window kept goes on from it: the fill starts back in it, at the line
    // that crosses its end, and what the two reads share is compared.
    if (offset == kept.begin + kept.len && kept.len == kept.planned) {
      begin = seam_begin(kept, offset, fill_len);
    }
    end = std::min(begin + fill_len, file_len_);
  }
  window.begin = begin;
  window.skew = static_cast<std::size_t>(begin - align_down(begin, sizes.align));
  window.len = 0;
  window.lines_checked = false;
  window.planned = static_cast<std::size_t>(end - begin);
}

void WindowedFile::ask_ahead(const Window& filled, const Window& kept) {
  // A step down is a fill that starts below the window kept and reaches it; a jump below it, as a
  // read straight from the file leaves behind, starts a walk of its own.
  if (kept.planned == 0 || filled.begin >= kept.begin ||
      filled.begin + filled.planned < kept.begin) {
    walk_from_ = filled.begin;
    asked_from_ = walk_from_;
    return;
  }
  // A walk asks as far ahead as it has come, once that is more than a window: a step that reads
  // back a window or less (rand's, or a search's for the start of a line) asks nothing, and a
  // walk that stops soon after (rand's over a long line) has been read ahead at most as far as it
  // came.
  const std::uint64_t ahead =
      std::min<std::uint64_t>(walk_from_ - filled.begin, sizes_.read_ahead_len);
  const std::uint64_t still_asked = filled.begin > asked_from_ ? filled.begin - asked_from_ : 0;
  if (ahead <= sizes_.window_len || still_asked > ahead / 2) {
    return;
  }
  const std::uint64_t from = filled.begin > ahead ? filled.begin - ahead : 0;
  const std::uint64_t to = std::min(asked_from_, filled.begin);
  if (from < to) {
    file_->will_need(from, to - from);
  }
  asked_from_ = std::min(asked_from_, from);
}

void WindowedFile::tell_reading_in_order(const Window& filled, const Window& kept) {
  if (told_in_order_) {
    return;
  }
  // A step forward starts in the window kept or just past it; any other fill, as rand's jump to a
  // line elsewhere or a step down, starts a walk of its own from its end.
  if (kept.planned == 0 || filled.begin < kept.begin || filled.begin > kept.begin + kept.planned) {
    forward_from_ = filled.begin + filled.planned;
    return;
  }
  // As backward, only a walk whose steps have come more than a window tells: start's first lines
  // and rand's steps over a line say nothing.
  if (filled.begin + filled.planned > forward_from_ + sizes_.window_len) {
    file_->will_read_in_order();
    told_in_order_ = true;
  }
}

std::uint64_t WindowedFile::seam_begin(const Window& kept, std::uint64_t offset,
                                       std::uint64_t fill_len) const {
  const std::size_t align = std::min(seam_align, sizes_.align);
  // The fill goes on at least half its length past `offset`, and starts no earlier than kept:
  // bytes before it are held by no window, and repeating them would prove nothing.
  const std::uint64_t lowest =
      std::max(kept.begin, offset > fill_len / 2 ? offset - fill_len / 2 : 0);
  // Only a line feed at or after `lowest` can start the fill; one whose block lies out of reach
  // starts a line about as long as half the fill, taken as a longer one.
  const auto skipped = static_cast<std::size_t>(lowest - kept.begin);
  const char* bytes = kept.data();
  if (const char* last = find_last(bytes + skipped, kept.len - skipped, line_feed)) {
    const std::uint64_t begin =
        align_down(kept.begin + static_cast<std::uint64_t>(last - bytes), align);
    if (begin >= lowest) {
      return begin;
    }
  }
  // The last seam_len bytes, or as many as lie in reach; fills too short for a block to fit in
  // half of one repeat nothing.
  const std::uint64_t at = std::max(lowest, offset - std::min<std::uint64_t>(seam_len, kept.len));
  if (align_down(at, align) >= lowest) {
    return align_down(at, align);
  }
  return align_up(lowest, align) < offset ? align_up(lowest, align) : offset;
}

std::uint64_t WindowedFile::seam_end(const Window& kept, std::uint64_t limit,
                                     std::uint64_t fill_len) const {
  const std::size_t align = std::min(seam_align, sizes_.align);
  // The fill goes on at least half its length below kept.
  const std::uint64_t reach = std::min({limit, kept.begin + kept.len, kept.begin + fill_len / 2});
  if (reach <= kept.begin) {
    return kept.begin;
  }
  // The fill ends on the last block it reaches, or, where it reaches none (a window shorter than
  // a block, at the end of the file), where it reaches.
  const std::uint64_t highest =
      align_down(reach, align) > kept.begin ? align_down(reach, align) : reach;
  const auto on_block = [&](std::uint64_t at) { return std::min(align_up(at, align), highest); };
  // Only a line feed before `highest` can end the fill.
  const char* bytes = kept.data();
  const auto searched = static_cast<std::size_t>(highest - kept.begin);
  if (const auto* first = static_cast<const char*>(std::memchr(bytes, line_feed, searched))) {
    return on_block(kept.begin + static_cast<std::uint64_t>(first - bytes) + 1);
  }
  return on_block(kept.begin + seam_len);
}

IoResult<void> WindowedFile::complete(Window& window, std::uint64_t offset) {
  if (!window.storage) {
    window.storage.reset(
        static_cast<char*>(::operator new(sizes_.window_len + sizes_.align, buffer_alignment)));
  }
  const Window& other = &window == windows_.data() ? windows_[1] : windows_[0];
  // One read fills the window. A short one that reaches `offset` is enough for now, as it would
  // have been for the caller; the rest is asked for when a read reaches it.
  while (window.len < window.planned && !window.holds(offset)) {
    ++reads_;
    const std::span<char> into(window.data() + window.len, window.planned - window.len);
    const std::size_t got = TRY(file_->read_at(window.begin + window.len, into));
    if (got == 0) {
      break;
    }
    compare_with_held(other, window.begin + window.len, into.first(got));
    window.len += got;
    window.lines_checked = false;
  }
  return {};
}

void WindowedFile::check_lines(Window& window) {
  if (window.lines_checked) {
    return;
  }
  window.lines_checked = true;
  window.lines_begin = 0;
  window.lines_end = 0;
  const char* bytes = window.data();
  const auto* first = static_cast<const char*>(std::memchr(bytes, line_feed, window.len));
  const char* last = find_last(bytes, window.len, line_feed);
  // Line feeds are ASCII, so the run is valid exactly when each of its lines is.
  if (first != last &&
      check_utf8(std::string_view(first + 1, static_cast<std::size_t>(last - first)))) {
    window.lines_begin = window.begin + static_cast<std::uint64_t>(first - bytes) + 1;
    window.lines_end = window.begin + static_cast<std::uint64_t>(last - bytes) + 1;
  }
}

std::optional<WindowedFile::ValidRun> WindowedFile::valid_lines_at(std::uint64_t offset) {
  for (Window& window : windows_) {
    if (window.holds(offset)) {
      check_lines(window);
      if (window.lines_end == 0) {
        return std::nullopt;
      }
      return ValidRun{window.lines_begin, window.lines_end};
    }
  }
  return std::nullopt;
}

std::optional<WindowedFile::HeldLine> WindowedFile::held_line(std::uint64_t offset,
                                                              std::size_t len) {
  for (Window& window : windows_) {
    const std::uint64_t at = offset - window.begin;
    if (at < window.len && len <= window.len - at) {
      check_lines(window);
      return HeldLine{{window.data() + at, len},
                      offset >= window.lines_begin && offset + len < window.lines_end};
    }
  }
  return std::nullopt;
}

}  // namespace tovik
