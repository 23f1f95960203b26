// SearchAhead: a search's stretches of the file, read and checked on a second thread too.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/thread.h"

namespace tovik {

/// Reads a file in slots, slot i holding the bytes from i * slot_len - overlap_len (0 for the
/// first) to (i + 1) * slot_len, and checks each as a search would: its run of whole lines (from
/// just after its first line feed through its last) for valid UTF-8, and for a line that may
/// start with the prefix. Two threads take the slots in file order, the caller's and one of its
/// own, each reading and checking its slot whole, up to `ring_len` slots ahead of the one the
/// caller holds, the thread every other one. A slot answers only where all went well: a read that
/// fails or gives fewer bytes than it asked for, a run that is not valid UTF-8 and a slot without a
/// run answer nothing, so that the caller reads those bytes itself, in its own way, and reports
/// what it meets there.
class SearchAhead {
 public:
  /// How many slots may be read at once.
  static constexpr std::size_t ring_len = 8;
  /// The bytes of the thread's stack: it reads and checks, calling nothing deep.
  static constexpr std::size_t stack_len = std::size_t{64} * 1024;

  /// What a slot holds: its bytes as one read gave them, and the line feed at `first_line_feed`
  /// through the one at `stop`, between which every line is valid UTF-8 and none can start with
  /// the prefix; `stop` is the line feed before the first line that may, or the slot's last line
  /// feed. Where the slot answers nothing, stop is first_line_feed.
  struct Slot {
    std::uint64_t begin = 0;
    std::span<const char> bytes;
    std::uint64_t first_line_feed = 0;
    std::uint64_t stop = 0;
  };

  /// Returns the slots of `file`, measured at `file_len` bytes, for `needle` (a line feed and the
  /// prefix), from the slot that holds `from` on, with their thread started by `start`; null when
  /// no thread or no memory for the slots can be had, and the caller searches alone. `file` must
  /// read from threads and outlive the result.
  static std::unique_ptr<SearchAhead> start(RandomAccessFile& file, std::uint64_t file_len,
                                            std::string_view needle, std::size_t slot_len,
                                            std::uint64_t from, StartThread start_thread);

  SearchAhead(RandomAccessFile& file, std::uint64_t file_len, std::string_view needle,
              std::size_t slot_len, std::uint64_t first);
  SearchAhead(const SearchAhead&) = delete;
  SearchAhead& operator=(const SearchAhead&) = delete;
  /// Stops the thread, waiting for the slot it reads.
  ~SearchAhead();

  /// Returns the slot that holds `offset` past its first overlap_len bytes, reading it first when
  /// the other thread has not taken it, or waiting for that thread to finish it; nothing past the
  /// file's last slot or before the first one asked for. The slot before it stays as it is, and
  /// those before that are let go: `offset` never goes back. Valid until the next call.
  [[nodiscard]] const Slot* slot_for(std::uint64_t offset);

  /// Returns false once ring_len slots in a row, as slot_for gave them, have each passed over
  /// less than a quarter of their bytes: over lines longer than a slot, or many candidates, the
  /// caller does the work again, and searches faster alone.
  bool worth_it() const { return unhelpful_in_a_row_ < ring_len; }

  /// Returns the slot before the one slot_for gave last, when it holds bytes, else nothing.
  [[nodiscard]] const Slot* slot_before() const;

  std::size_t overlap_len() const { return overlap_; }

 private:
  enum class State { Empty, Reading, Ready };
  struct FreeBytes {
    void operator()(char* bytes) const;
  };
  struct Buffer {
    std::unique_ptr<char, FreeBytes> storage;
    /// The storage from its first page boundary on.
    char* bytes = nullptr;
    Slot slot;
    /// Written under the mutex; read without it too, by a thread that waits a moment before it
    /// sleeps.
    std::atomic<State> state = State::Empty;
  };

  /// Makes every slot's buffer; returns false when the memory cannot be had.
  bool allocate();
  static void run_thread(void* self);
  /// The thread's loop: takes the next slot while one is free, until stopped.
  void read_ahead();
  /// Waits, the lock held by `lock`, until `buffer` is Ready.
  void wait_until_ready(std::unique_lock<std::mutex>& lock, const Buffer& buffer);
  /// Reads slot `index` into `buffer` and checks it.
  void fill(Buffer& buffer, std::uint64_t index) const;
  Buffer& buffer_of(std::uint64_t index) { return ring_[index % ring_len]; }
  const Buffer& buffer_of(std::uint64_t index) const { return ring_[index % ring_len]; }

  RandomAccessFile& file_;
  const std::uint64_t file_len_;
  const std::string needle_;
  const std::size_t slot_len_;
  const std::size_t overlap_;
  const std::uint64_t slot_count_;
  std::array<Buffer, ring_len> ring_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  /// The lowest slot still held, and the one the caller holds now.
  std::uint64_t held_from_;
  std::optional<std::uint64_t> current_;
  bool stopping_ = false;
  std::size_t unhelpful_in_a_row_ = 0;
  /// Started last, and so stopped first.
  std::unique_ptr<Thread> thread_;
};

}  // namespace tovik
