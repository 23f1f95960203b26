// The read window: two blocks of the file in memory, refilled one positioned read at a time.
#include "reader/read_window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "error/try.h"

namespace tovik {
namespace {

// Copies into a buffer a few bytes off a 64-byte boundary run far slower than into an aligned
// one; a page boundary serves every CPU.
constexpr std::align_val_t buffer_alignment{4096};

std::uint64_t align_down(std::uint64_t offset, std::size_t align) {
  return offset & ~static_cast<std::uint64_t>(align - 1);
}

}  // namespace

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

ReadWindow::ReadWindow(std::unique_ptr<RandomAccessFile> file, WindowSizes sizes)
    : file_(std::move(file)), sizes_(sizes), next_fill_len_(sizes.first_fill_len) {}

IoResult<std::uint64_t> ReadWindow::seek_to_end() {
  file_len_ = TRY(file_->seek_to_end());
  windows_[0].len = 0;
  windows_[1].len = 0;
  return *file_len_;
}

IoResult<std::size_t> ReadWindow::read_at(std::uint64_t offset, std::span<char> into) {
  // Nearly every read is a hit: it is kept apart from the rest, which the compiler may then leave
  // out of line.
  if (into.size() < sizes_.window_len / 2) {
    for (const Window& window : windows_) {
      if (window.holds(offset)) {
        return copy_from(window, offset, into);
      }
    }
  }
  return read_outside_windows(offset, into);
}

std::size_t ReadWindow::copy_from(const Window& window, std::uint64_t offset,
                                  std::span<char> into) {
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(into.size(), window.begin + window.len - offset));
  std::memcpy(into.data(), window.bytes.get() + (offset - window.begin), count);
  return count;
}

bool ReadWindow::windowed(std::uint64_t offset, std::size_t len, std::uint64_t file_len) const {
  return offset < file_len && len > 0 && len < sizes_.window_len / 2;
}

IoResult<std::size_t> ReadWindow::read_outside_windows(std::uint64_t offset, std::span<char> into) {
  if (!file_len_ || !windowed(offset, into.size(), *file_len_)) {
    return file_->read_at(offset, into);
  }
  const Window* filled = TRY(fill_for(offset, into.size(), *file_len_));
  // The file now ends at or before `offset`: the reader hears of it as from the file itself.
  if (!filled->holds(offset)) {
    return 0;
  }
  return copy_from(*filled, offset, into);
}

IoResult<HeldBytes> ReadWindow::view_at(std::uint64_t offset, std::size_t len) {
  // As in read_at, a hit is kept apart from the rest. A window that holds `offset` but not all
  // the bytes leaves them to read_at, which takes what it holds and fills for the rest, so that a
  // view changes none of the fills. Windows hold only bytes before the measured length.
  for (const Window& window : windows_) {
    if (window.holds(offset)) {
      return len < sizes_.window_len / 2 ? held_whole(window, offset, len) : HeldBytes{};
    }
  }
  if (!file_len_ || !windowed(offset, len, *file_len_)) {
    return HeldBytes{};
  }
  const Window* filled = TRY(fill_for(offset, len, *file_len_));
  return held_whole(*filled, offset, len);
}

IoResult<const ReadWindow::Window*> ReadWindow::fill_for(std::uint64_t offset, std::size_t wanted,
                                                         std::uint64_t file_len) {
  // The window farther from the read is replaced: in a walk, the one the walk has left behind.
  // Replacing the one filled longer ago instead would, where a read crosses from one window into
  // the other, drop the window the rest of that read is in.
  const std::size_t kept = distance(windows_[0], offset) <= distance(windows_[1], offset) ? 0 : 1;
  Window& replaced = windows_[1 - kept];
  TRY(fill(replaced, windows_[kept], offset, wanted, file_len));
  return &replaced;
}

IoResult<void> ReadWindow::fill(Window& window, const Window& kept, std::uint64_t offset,
                                std::size_t wanted, std::uint64_t file_len) {
  if (!window.bytes) {
    window.bytes.reset(static_cast<char*>(::operator new(sizes_.window_len, buffer_alignment)));
  }
  const std::uint64_t fill_len = next_fill_len_;
  next_fill_len_ = std::min(2 * next_fill_len_, sizes_.window_len);
  // A read below the window kept is a step of a backward walk: the new window ends just past the
  // read, or where the kept one begins, so that the walk's next reads fall in it too. Any other
  // read starts one.
  std::uint64_t begin = align_down(offset, sizes_.align);
  std::uint64_t end = std::min(begin + fill_len, file_len);
  if (kept.len > 0 && offset < kept.begin) {
    end = std::min(kept.begin, align_down(offset + wanted + sizes_.align - 1, sizes_.align));
    begin = std::min(begin, end > fill_len ? end - fill_len : 0);
    // The page of `offset` and the page past the read may be more than a fill apart; the window
    // holds `offset` either way.
    end = std::min(end, begin + fill_len);
  }
  const auto len = static_cast<std::size_t>(end - begin);
  window.begin = begin;
  window.len = 0;
  // One read fills the window. A short one that reaches `offset` is enough, as it would have
  // been for the caller; the caller's loop asks for the rest.
  while (window.len < len && !window.holds(offset)) {
    const std::size_t got = TRY(file_->read_at(
        begin + window.len, std::span(window.bytes.get() + window.len, len - window.len)));
    if (got == 0) {
      break;
    }
    window.len += got;
  }
  return {};
}

}  // namespace tovik
