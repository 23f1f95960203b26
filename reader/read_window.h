// ReadWindow: a file that serves small reads from blocks of the file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "error/io_error.h"
#include "platform/file.h"

namespace tovik {

/// How a ReadWindow places and sizes its blocks. Fills start and end on multiples of `align`
/// (clipped to the file), the first is `first_fill_len` bytes and each later one twice the one
/// before, up to `window_len`. All three are powers of two, align <= first_fill_len <= window_len.
struct WindowSizes {
  std::size_t align = 4096;
  std::size_t first_fill_len = 4096;
  std::size_t window_len = std::size_t{64} * 1024;
};

/// Wraps a file and serves each read_at from one of two windows of it held in memory; a read
/// that falls outside both replaces the window farther from it (in a walk, the older one) with
/// one positioned read of the file, from the read on (walking forwards) or ending just past it
/// (walking backwards). Only the measured length is ever asked for: the window learns it from
/// seek_to_end, and until then reads go straight to the file. Reads of half a window or more
/// also go straight to the file, into the caller's buffer. The bytes come from the file as it
/// was when their window was read.
class ReadWindow final : public RandomAccessFile {
 public:
  explicit ReadWindow(std::unique_ptr<RandomAccessFile> file, WindowSizes sizes = {});

  /// Returns the wrapped file's length and bounds every fill by it. Fails as the wrapped file.
  IoResult<std::uint64_t> seek_to_end() override;

  /// Copies into `into` the bytes at `offset` that the window holding `offset` has, filling one
  /// first when none does; returns how many, 0 when the file ends at or before `offset`. Fails
  /// with the wrapped file's error.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override;

  /// Returns the window that holds `offset`, filling one first when none does, as read_at would,
  /// when it holds all `len` bytes from there; returns none when it does not (they cross its
  /// edge, or the file ends before them), and for reads that read_at sends straight to the file.
  /// The window's bytes are valid until the next call into the window. Fails with the wrapped
  /// file's error.
  IoResult<HeldBytes> view_at(std::uint64_t offset, std::size_t len) override;

 private:
  struct AlignedDelete {
    void operator()(char* bytes) const;
  };
  struct Window {
    std::uint64_t begin = 0;
    std::size_t len = 0;
    /// Made at the window's first fill, so that a run that fills one window makes one.
    std::unique_ptr<char, AlignedDelete> bytes;
    bool holds(std::uint64_t offset) const { return offset >= begin && offset - begin < len; }
  };

  static std::uint64_t distance(const Window& window, std::uint64_t offset);
  /// Copies the bytes at `offset` that `window` holds into `into`; returns how many.
  static std::size_t copy_from(const Window& window, std::uint64_t offset, std::span<char> into);
  /// Returns `window` if it holds all `len` bytes at `offset`, else nothing.
  static HeldBytes held_whole(const Window& window, std::uint64_t offset, std::size_t len) {
    const HeldBytes held{window.begin, {window.bytes.get(), window.len}};
    return held.find(offset, len).empty() ? HeldBytes{} : held;
  }
  /// Returns true when a read of `len` bytes at `offset` of the file's measured `file_len` is
  /// for the windows to serve: it is short and starts before the end.
  bool windowed(std::uint64_t offset, std::size_t len, std::uint64_t file_len) const;
  /// read_at for a read that no window serves: it fills one, or goes straight to the file.
  IoResult<std::size_t> read_outside_windows(std::uint64_t offset, std::span<char> into);
  /// Replaces the window farther from `offset`, which neither holds, with a fill for a read of
  /// `wanted` bytes there from the first `file_len`; returns the window filled. Fails as fill.
  IoResult<const Window*> fill_for(std::uint64_t offset, std::size_t wanted,
                                   std::uint64_t file_len);
  /// Fills `window` with a block of the file's first `file_len` bytes that holds `offset`, placed
  /// against `kept`.
  IoResult<void> fill(Window& window, const Window& kept, std::uint64_t offset, std::size_t wanted,
                      std::uint64_t file_len);

  std::unique_ptr<RandomAccessFile> file_;
  WindowSizes sizes_;
  std::optional<std::uint64_t> file_len_;
  Window windows_[2];
  std::size_t next_fill_len_;
};

}  // namespace tovik
