// The read window: two blocks of the file in memory, refilled one positioned read at a time.
#include "reader/read_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "error/try.h"
#include "reader/byte_find.h"
#include "text/utf8.h"

namespace tovik {
namespace {

// Copies into a buffer a few bytes off a 64-byte boundary run far slower than into an aligned
// one; a page boundary serves every CPU.
constexpr std::align_val_t buffer_alignment{4096};

std::uint64_t align_down(std::uint64_t offset, std::size_t align) {
  return offset & ~static_cast<std::uint64_t>(align - 1);
}

}  // namespace

static_assert(WindowSizes{}.valid(), "the tool's window sizes must be valid");

// How far `offset`, which the window does not hold, lies from it; an empty window is the
// farthest.
std::uint64_t ReadWindow::distance(const Window& window, std::uint64_t offset) {
  if (window.len == 0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return offset < window.begin ? window.begin - offset : offset - (window.begin + window.len);
}

void ReadWindow::AlignedDelete::operator()(char* bytes) const {
  ::operator delete(bytes, buffer_alignment);
}

ReadWindow::ReadWindow(std::unique_ptr<RandomAccessFile> file, std::uint64_t file_len,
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

IoResult<std::size_t> ReadWindow::read_from_file(std::uint64_t offset, std::span<char> into) {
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

IoResult<std::span<const char>> ReadWindow::bytes_outside_windows(std::uint64_t offset,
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
    while (const std::optional<Held> held = window_at(offset + filled)) {
      const auto at = static_cast<std::size_t>(offset + filled - held->begin);
      const std::size_t count = std::min(len - filled, held->bytes.size() - at);
      std::memcpy(scratch.data() + filled, held->bytes.data() + at, count);
      filled += count;
      if (filled == len) {
        return std::span<const char>(scratch.first(len));
      }
    }
    filled += TRY(read_from_file(offset + filled, scratch.subspan(filled, len - filled)));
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
      return std::span<const char>(window->bytes.get() + at, len);
    }
    std::memcpy(scratch.data() + filled, window->bytes.get() + at, count);
    filled += count;
  }
  return std::span<const char>(scratch.first(filled));
}

IoResult<const ReadWindow::Window*> ReadWindow::window_holding(std::uint64_t offset,
                                                               std::size_t wanted) {
  for (const Window& window : windows_) {
    if (window.holds(offset)) {
      return &window;
    }
  }
  // Windows never overlap: at most one planned to hold `offset`, and it is completed from where
  // the file stopped giving, so that short reads are never read twice.
  for (Window& window : windows_) {
    if (window.plans(offset)) {
      TRY(complete(window, offset));
      return window.holds(offset) ? &window : nullptr;
    }
  }
  // The window farther from the read is replaced: in a walk, the one the walk has left behind.
  // Replacing the one filled longer ago instead would, where a read crosses from one window into
  // the other, drop the window the rest of that read is in.
  const std::size_t kept = distance(windows_[0], offset) <= distance(windows_[1], offset) ? 0 : 1;
  Window& replaced = windows_[1 - kept];
  place(replaced, windows_[kept], offset, wanted);
  ask_ahead(replaced, windows_[kept]);
  TRY(complete(replaced, offset));
  return replaced.holds(offset) ? &replaced : nullptr;
}

void ReadWindow::place(Window& window, const Window& kept, std::uint64_t offset,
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
    end = std::min(kept.begin, align_down(offset + wanted + sizes.align - 1, sizes.align));
    begin = std::min(begin, end > fill_len ? end - fill_len : 0);
    // The page of `offset` and the page past the read may be more than a fill apart; the window
    // holds `offset` either way.
    end = std::min(end, begin + fill_len);
  } else if (kept.planned > 0) {
    // Windows never overlap, so that each byte held comes from one read of the file: a line
    // served from the windows alone holds the bytes its scans saw.
    begin = std::max(begin, kept.begin + kept.planned);
    end = std::min(begin + fill_len, file_len_);
  }
  window.begin = begin;
  window.len = 0;
  window.lines_checked = false;
  window.planned = static_cast<std::size_t>(end - begin);
}

void ReadWindow::ask_ahead(const Window& filled, const Window& kept) {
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

IoResult<void> ReadWindow::complete(Window& window, std::uint64_t offset) {
  if (!window.bytes) {
    window.bytes.reset(static_cast<char*>(::operator new(sizes_.window_len, buffer_alignment)));
  }
  // One read fills the window. A short one that reaches `offset` is enough for now, as it would
  // have been for the caller; the rest is asked for when a read reaches it.
  while (window.len < window.planned && !window.holds(offset)) {
    ++reads_;
    const std::size_t got =
        TRY(file_->read_at(window.begin + window.len, std::span(window.bytes.get() + window.len,
                                                                window.planned - window.len)));
    if (got == 0) {
      break;
    }
    window.len += got;
    window.lines_checked = false;
  }
  return {};
}

void ReadWindow::check_lines(Window& window) {
  if (window.lines_checked) {
    return;
  }
  window.lines_checked = true;
  window.lines_begin = 0;
  window.lines_end = 0;
  const char* bytes = window.bytes.get();
  const auto* first = static_cast<const char*>(std::memchr(bytes, line_feed, window.len));
  const char* last = find_last(bytes, window.len, line_feed);
  // Line feeds are ASCII, so the run is valid exactly when each of its lines is.
  if (first != last &&
      check_utf8(std::string_view(first + 1, static_cast<std::size_t>(last - first)))) {
    window.lines_begin = window.begin + static_cast<std::uint64_t>(first - bytes) + 1;
    window.lines_end = window.begin + static_cast<std::uint64_t>(last - bytes) + 1;
  }
}

std::optional<ReadWindow::Lines> ReadWindow::valid_lines_at(std::uint64_t offset) {
  for (Window& window : windows_) {
    if (window.holds(offset)) {
      check_lines(window);
      if (window.lines_end == 0) {
        return std::nullopt;
      }
      return Lines{window.lines_begin, window.lines_end};
    }
  }
  return std::nullopt;
}

std::optional<ReadWindow::HeldLine> ReadWindow::held_line(std::uint64_t offset, std::size_t len) {
  for (Window& window : windows_) {
    const std::uint64_t at = offset - window.begin;
    if (at < window.len && len <= window.len - at) {
      check_lines(window);
      return HeldLine{{window.bytes.get() + at, len},
                      offset >= window.lines_begin && offset + len < window.lines_end};
    }
  }
  return std::nullopt;
}

}  // namespace tovik
