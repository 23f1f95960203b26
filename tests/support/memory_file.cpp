// The in-memory stand-in for a file.
#include "tests/support/memory_file.h"

#include <algorithm>
#include <cstring>

namespace tovik::testing {

IoResult<std::uint64_t> MemoryFile::seek_to_end() {
  if (log_->seek_error) {
    return std::unexpected(*log_->seek_error);
  }
  return log_->zeros_before + log_->content.size();
}

// Failed reads take an index and are recorded too, since both happen before the error is returned.
IoResult<std::size_t> MemoryFile::read_at(std::uint64_t offset, std::span<char> into) {
  const std::lock_guard lock(log_->mutex);
  const std::size_t index = log_->read_count++;
  if (log_->record_reads) {
    log_->reads.emplace_back(offset, into.size());
  }
  // An unset optional equals no index, so without a request nothing runs.
  if (log_->change_before_read == index) {
    log_->change(log_->content);
  }
  if (log_->fail_from_read && index >= *log_->fail_from_read) {
    // A test that sets `fail_from_read` must set `read_error` with it, as it is dereferenced
    // unchecked.
    return std::unexpected(*log_->read_error);
  }
  // Measured after the change above, so this read sees the new length; an offset at or past it
  // delivers 0 bytes.
  const std::string& content = log_->content;
  const std::uint64_t length = log_->zeros_before + content.size();
  std::size_t count = 0;
  if (offset < length) {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), length - offset));
    if (log_->max_per_read) {
      count = std::min(count, *log_->max_per_read);
    }
    // With `zeros_before` 10, a read of 5 bytes at offset 8 gets 2 zeros, then 3 bytes from
    // content index 8 + 2 - 10 = 0.
    const std::size_t zeros =
        offset < log_->zeros_before
            ? static_cast<std::size_t>(std::min<std::uint64_t>(count, log_->zeros_before - offset))
            : 0;
    if (zeros > 0) {
      std::memset(into.data(), 0, zeros);
    }
    if (count > zeros) {
      const auto from = static_cast<std::size_t>(offset + zeros - log_->zeros_before);
      std::memcpy(into.data() + zeros, content.data() + from, count - zeros);
    }
  }
  // The bytes are already copied, so only later reads see this change.
  if (log_->change_after_read == index) {
    log_->change(log_->content);
  }
  return count;
}

std::pair<std::unique_ptr<RandomAccessFile>, std::shared_ptr<MemoryFileLog>> memory_file(
    std::string content) {
  auto log = std::make_shared<MemoryFileLog>();
  log->content = std::move(content);
  return {std::make_unique<MemoryFile>(log), log};
}

}  // namespace tovik::testing
