// A file held in memory that stands in for the operating system's, counting and shaping reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tovik::testing {

/// What a MemoryFile has seen, shared with the test after the reader has taken the file over.
/// The file's reads hold `mutex` while they look at and change it, as they may come from two
/// threads; a test reads it once the reader is done.
struct MemoryFileLog {
  std::mutex mutex;
  /// The content; a test may change it after construction to play another process.
  std::string content;
  /// The content starts this far into the file; the bytes before it are zeros, as in a sparse
  /// file, so that offsets beyond 4 GiB cost no memory.
  std::uint64_t zeros_before = 0;
  /// Each read_at call's offset and requested size, in order, while record_reads holds.
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;
  /// A fuzz run, which reads millions of times and looks at none of them, turns this off.
  bool record_reads = true;
  /// The read_at calls so far; the read indices below count them.
  std::size_t read_count = 0;
  /// At most this many bytes per read_at call (short reads), when set.
  std::optional<std::size_t> max_per_read;
  /// read_at fails with this error from the read with this index (0-based) on, when set.
  std::optional<std::size_t> fail_from_read;
  std::optional<IoError> read_error;
  /// After the read with this index (0-based) has delivered its bytes, `change` runs once on the
  /// content, playing another process that rewrites or shortens the file between two reads.
  std::optional<std::size_t> change_after_read;
  /// Before the read with this index (0-based) takes its bytes, `change` runs once: another
  /// process rewrites the file just before that read, as before the first when it is 0.
  std::optional<std::size_t> change_before_read;
  std::function<void(std::string& content)> change;
  /// seek_to_end fails with this error, when set.
  std::optional<IoError> seek_error;
  bool closed = false;
  /// Each will_need call in order: its offset and length, and how many reads came before it.
  struct Advice {
    std::uint64_t offset = 0;
    std::uint64_t len = 0;
    std::size_t reads_before = 0;
  };
  std::vector<Advice> advice;
  /// Before each will_read_in_order call, how many reads came before it.
  std::vector<std::size_t> in_order_advice;
};

class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::shared_ptr<MemoryFileLog> log) : log_(std::move(log)) {}
  ~MemoryFile() override { log_->closed = true; }

  IoResult<std::uint64_t> seek_to_end() override;
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override;
  void will_need(std::uint64_t offset, std::uint64_t len) override {
    const std::lock_guard lock(log_->mutex);
    log_->advice.push_back({.offset = offset, .len = len, .reads_before = log_->read_count});
  }
  bool reads_from_threads() const override { return true; }
  void will_read_in_order() override {
    const std::lock_guard lock(log_->mutex);
    log_->in_order_advice.push_back(log_->read_count);
  }

 private:
  std::shared_ptr<MemoryFileLog> log_;
};

/// Returns a MemoryFile over `content` and the log it shares.
std::pair<std::unique_ptr<RandomAccessFile>, std::shared_ptr<MemoryFileLog>> memory_file(
    std::string content);

}  // namespace tovik::testing
