// WindowedFile: the reader's one way to its file's bytes, serving small reads from blocks in
// memory.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "error/io_error.h"
#include "platform/file.h"
#include "platform/thread.h"
#include "reader/search_ahead.h"

namespace tovik {

/// How a WindowedFile places and sizes its blocks. Fills start and end on multiples of `align`
/// (clipped to the file), except that one that goes on from a window held starts or ends inside
/// it, on a 64-byte block (or `align`, when smaller); the first is `first_fill_len` bytes and each
/// later one twice the one before, up to `window_len`. Reads repeat held bytes, as the tool's do,
/// where chunks are no longer than the first fill and later fills hold two blocks and a chunk. A
/// backward walk asks the file for up to `read_ahead_len` bytes below its window before it reads
/// them (see WindowedFile). A search over a file of `search_ahead_from` bytes or more, whose file
/// reads from threads, is read ahead in slots of `search_slot_len` on a thread that
/// `start_thread` gives (see SearchAhead); tests make both small, and stand in a failing start.
struct WindowSizes {
  std::size_t align = 4096;
  std::size_t first_fill_len = 4096;
  std::size_t window_len = std::size_t{64} * 1024;
  std::size_t read_ahead_len = std::size_t{8} << 20;
  std::uint64_t search_ahead_from = std::uint64_t{2} << 20;
  std::size_t search_slot_len = std::size_t{256} * 1024;
  StartThread start_thread = &tovik::start_thread;

  /// Returns true when the sizes are powers of two, align <= first_fill_len <= window_len, and a
  /// slot holds at least 64 bytes, which the placing of fills and slots relies on.
  [[nodiscard]] constexpr bool valid() const {
    return std::has_single_bit(align) && std::has_single_bit(first_fill_len) &&
           std::has_single_bit(window_len) && align <= first_fill_len &&
           first_fill_len <= window_len && std::has_single_bit(search_slot_len) &&
           search_slot_len >= 64;
  }
};

/// Owns the reader's file and gives the bytes at an offset, either from two windows of the file
/// held in memory or, without windows, straight from the file as asked. A read that falls outside
/// both windows replaces the one farther from it (in a walk, the older one) with one positioned
/// read of the file, from the read on (walking forwards) or ending just past it (walking
/// backwards); a window that a short read left incomplete is completed where it stopped, never
/// read again from its start. A fill that goes on from the window kept repeats the edge of that
/// window's bytes: from the line feed before the line that crosses the edge, or seam_len bytes of
/// a line longer than the fill; a long read that goes on from what the windows hold of its start
/// repeats seam_len bytes of it. Every byte read again that a window holds is compared with it, and
/// one that differs marks the file changed(): a line shorter than a fill then comes from one read
/// with the separator before it, and a longer one from reads that agree where they meet. Reads of
/// half a window or more that no window holds go straight to the file. The bytes come from the file
/// as it was when their window was read. The system reads ahead only forwards, so a walk backwards
/// that has come down more than a window tells the file which bytes below it it will read next: as
/// far below it as it has come, up to read_ahead_len, asked again each time the walk has passed
/// half of what it asked for. The system reads ahead of a walk forwards by itself; once such a walk
/// has come more than a window, the file is told that it is read in order, so that the system
/// reads further ahead.
class WindowedFile {
 public:
  /// A window over `file`, measured at `file_len` bytes, with blocks of `sizes`, or none: then
  /// every read goes to the file as asked. Sizes that are not valid() end the process.
  WindowedFile(std::unique_ptr<RandomAccessFile> file, std::uint64_t file_len,
               std::optional<WindowSizes> sizes);

  /// The bytes of one window: those from offset `begin` on.
  struct WindowBytes {
    std::uint64_t begin = 0;
    std::span<const char> bytes;
    std::uint64_t end() const { return begin + bytes.size(); }
  };

  /// The bytes a read repeats of those held before it where it goes on from them without a line
  /// feed to start at: a line longer than a fill, the rest of a long read.
  static constexpr std::size_t seam_len = 64;

  /// Returns the window that holds `offset`, the newer first where both do (it holds more of
  /// the walk's way on), or nothing when none does; its bytes are valid until the next call into
  /// the window. It never reads the file.
  [[nodiscard]] std::optional<WindowBytes> window_at(std::uint64_t offset) const {
    for (const Window& window : windows_) {
      if (window.holds(offset)) {
        return WindowBytes{window.begin, {window.data(), window.len}};
      }
    }
    return std::nullopt;
  }

  /// Returns the `len` bytes at `offset` in place when one window holds them all, else nothing;
  /// they are valid until the next call into the window. It never reads the file.
  [[nodiscard]] std::optional<std::span<const char>> held_bytes(std::uint64_t offset,
                                                                std::size_t len) const {
    // Where windows overlap, the one that holds `offset` may end before the bytes do.
    for (const Window& window : windows_) {
      if (window.holds(offset) && len <= window.len - (offset - window.begin)) {
        return std::span<const char>(window.data() + (offset - window.begin), len);
      }
    }
    return std::nullopt;
  }

  /// Returns the `len` bytes at `offset`, fewer only when the file delivers no more first (it
  /// ends before them): in place as held_bytes gives them, else copied into `scratch`, which has
  /// room for `len`. Fails with the file's error.
  IoResult<std::span<const char>> bytes_at(std::uint64_t offset, std::size_t len,
                                           std::span<char> scratch) {
    if (const std::optional<std::span<const char>> held = held_bytes(offset, len)) [[likely]] {
      return *held;
    }
    return bytes_outside_windows(offset, len, scratch);
  }

  /// A run of whole lines: from just after a window's first line feed through its last.
  struct ValidRun {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };

  /// Returns the run of whole lines of the window that holds `offset` when it is valid UTF-8, so
  /// that every line inside it is; nothing when no window holds `offset`, its run is not valid or
  /// it has none. The run is checked once per fill, at the first ask. Reads nothing.
  [[nodiscard]] std::optional<ValidRun> valid_lines_at(std::uint64_t offset);

  /// A line's bytes held in place, and whether they lie inside the valid run of whole lines of
  /// their window, so that they need no check of their own.
  struct HeldLine {
    std::span<const char> bytes;
    bool among_valid_lines = false;
  };

  /// Returns the `len` bytes of the line at `offset` as held_bytes gives them, with their verdict;
  /// nothing when no window holds them all. Reads nothing.
  [[nodiscard]] std::optional<HeldLine> held_line(std::uint64_t offset, std::size_t len);

  /// Returns true when reads are served from windows, false when every read goes to the file.
  [[nodiscard]] bool windowed() const { return windowed_; }

  /// Returns how many reads of the file have been asked for so far: bytes served while it stays
  /// the same all come from windows held all along, each as one read of the file gave them.
  [[nodiscard]] std::uint64_t reads() const { return reads_; }

  /// Returns the slots of a search for `needle` (a line feed and the prefix) from `from` on, read
  /// ahead on a second thread; null where the file is not windowed, shorter than the sizes'
  /// search_ahead_from, does not read from threads, or no thread can be had.
  [[nodiscard]] std::unique_ptr<SearchAhead> search_ahead(std::string_view needle,
                                                          std::uint64_t from);

  /// Marks the file changed when `bytes`, read at `offset` apart from the windows, differ from
  /// what a window or `other` holds at the same offsets.
  void compare_read(std::uint64_t offset, std::span<const char> bytes,
                    const SearchAhead::Slot* other);

  /// Returns true once a read has given other bytes than an earlier read gave at the same offsets
  /// and a window still held: the file was rewritten in between, and bytes from the two reads may
  /// belong to different versions of it. It stays true.
  [[nodiscard]] bool changed() const { return changed_; }

 private:
  struct AlignedDelete {
    void operator()(char* bytes) const;
  };
  struct Window {
    std::uint64_t begin = 0;
    /// The bytes it holds, from begin on.
    std::size_t len = 0;
    /// The bytes its fill asked for: more than len when the file gave fewer (short reads), and
    /// the rest is asked for where they stopped.
    std::size_t planned = 0;
    /// The window's run of whole lines, [lines_begin, lines_end), when it is known to be valid
    /// UTF-8; empty when it is not, or the window holds no such run.
    std::uint64_t lines_begin = 0;
    std::uint64_t lines_end = 0;
    bool lines_checked = false;
    /// Made at the window's first fill, so that a run that fills one window makes one; a page
    /// longer than a window.
    std::unique_ptr<char, AlignedDelete> storage;
    /// Where in the storage the bytes start: the window's begin's offset in its page, so that
    /// each page of the file lies on a page of the storage, as the system copies it fastest.
    std::size_t skew = 0;
    char* data() const { return storage.get() + skew; }
    bool holds(std::uint64_t offset) const { return offset - begin < len; }
    bool plans(std::uint64_t offset) const { return offset - begin < planned; }
  };

  static std::uint64_t distance(const Window& window, std::uint64_t offset);
  /// Checks the window's run of whole lines as UTF-8 when that is not yet done for its fill.
  static void check_lines(Window& window);
  /// bytes_at for bytes no one window holds whole: what the windows hold, and fills for the rest.
  IoResult<std::span<const char>> bytes_outside_windows(std::uint64_t offset, std::size_t len,
                                                        std::span<char> scratch);
  /// Reads into `into` from `offset` until it is full or a read delivers nothing; returns how many
  /// bytes arrived. Fails with the file's error.
  IoResult<std::size_t> read_from_file(std::uint64_t offset, std::span<char> into);
  /// As read_from_file, for a long read whose first `held` bytes of `into` were copied from the
  /// windows: it starts seam_len bytes back into them, and every byte it gives that a window holds
  /// is compared. Returns how many bytes `into` holds.
  IoResult<std::size_t> read_on_from_held(std::uint64_t offset, std::span<char> into,
                                          std::size_t held);
  /// Returns the window that holds `offset`, filling one first when none does; null when the file
  /// delivers nothing there. Fails with the file's error.
  IoResult<const Window*> window_holding(std::uint64_t offset, std::size_t wanted);
  /// Places `window` for a read of `wanted` bytes at `offset`, against the window `kept`.
  void place(Window& window, const Window& kept, std::uint64_t offset, std::size_t wanted);
  /// Returns where a fill of `fill_len` that goes on forward from `kept`, which ends at `offset`,
  /// begins: at the block of the line feed before the line that crosses kept's end, or seam_len
  /// bytes before that end where the line feed lies more than half a fill back; at `offset`, so
  /// repeating nothing, where no block fits in half a fill.
  std::uint64_t seam_begin(const Window& kept, std::uint64_t offset, std::uint64_t fill_len) const;
  /// Returns where a fill of `fill_len` that goes on backward from `kept` ends: past the block of
  /// kept's first line feed, or seam_len bytes into kept where that lies more than half a fill in
  /// or past `limit`, the farthest end that still holds the read.
  std::uint64_t seam_end(const Window& kept, std::uint64_t limit, std::uint64_t fill_len) const;
  /// Reads into `window` what its fill planned until it holds `offset` or the file gives no more.
  IoResult<void> complete(Window& window, std::uint64_t offset);
  /// After `filled` has been placed against `kept`: where it is a step of a backward walk, asks
  /// the file for the bytes below it that the walk will read next, when it is time to ask again;
  /// any other fill starts a new walk.
  void ask_ahead(const Window& filled, const Window& kept);
  /// After `filled` has been placed against `kept`: where it goes on forward from kept and the
  /// forward walk it belongs to has come more than a window by its steps, tells the file, once,
  /// that it is read in order; any other fill starts a new forward walk.
  void tell_reading_in_order(const Window& filled, const Window& kept);
  /// Marks the file changed when `bytes`, just read at `offset`, differ from those `window` holds
  /// at the same offsets.
  void compare_with_held(const Window& window, std::uint64_t offset, std::span<const char> bytes);
  /// Brings `window` to the front of windows_, so that the newer one serves first, and returns it.
  const Window* make_newest(Window& window);

  std::unique_ptr<RandomAccessFile> file_;
  std::uint64_t file_len_;
  /// Whether reads are served from windows; without, sizes_ is unused.
  bool windowed_;
  WindowSizes sizes_;
  std::array<Window, 2> windows_;
  std::size_t next_fill_len_ = 0;
  std::uint64_t reads_ = 0;
  /// Where the backward walk now under way started (the start of the last fill that was no step
  /// down), and the lowest offset it has asked the file for so far.
  std::uint64_t walk_from_ = 0;
  std::uint64_t asked_from_ = 0;
  /// Where the forward walk now under way started (the end of the last fill that was no step
  /// forward), and whether the file has been told that it is
  /// read in order, which holds for the rest of its reads.
  std::uint64_t forward_from_ = 0;
  bool told_in_order_ = false;
  bool changed_ = false;
};

}  // namespace tovik
