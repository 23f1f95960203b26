// The in-memory stand-in for a file.
#include "reader/tests/memory_file.h"

#include <algorithm>
#include <cstring>

namespace tovik::testing {

IoResult<std::uint64_t> MemoryFile::seek_to_end() {
  if (log_->seek_error) {
    return std::unexpected(*log_->seek_error);
  }
  return log_->content.size();
}

IoResult<std::size_t> MemoryFile::read_at(std::uint64_t offset, std::span<char> into) {
  // Taken before this read is logged, so reads count from 0: with fail_from_read at 2, two reads
  // succeed and the third fails, though it too is logged. read_error must be set by then.
  const std::size_t index = log_->reads.size();
  log_->reads.emplace_back(offset, into.size());
  if (log_->fail_from_read && index >= *log_->fail_from_read) {
    return std::unexpected(*log_->read_error);
  }
  const std::string& content = log_->content;
  // Also keeps the subtraction below from wrapping round.
  if (offset >= content.size()) {
    return 0;
  }
  std::size_t count = std::min<std::size_t>(into.size(), content.size() - offset);
  if (log_->max_per_read) {
    count = std::min(count, *log_->max_per_read);
  }
  std::memcpy(into.data(), content.data() + offset, count);
  return count;
}

std::pair<std::unique_ptr<RandomAccessFile>, std::shared_ptr<MemoryFileLog>> memory_file(
    std::string content) {
  auto log = std::make_shared<MemoryFileLog>();
  log->content = std::move(content);
  // Both share one log, so a test can still change the content after giving the file away.
  return {std::make_unique<MemoryFile>(log), log};
}

}  // namespace tovik::testing
