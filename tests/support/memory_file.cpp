// The in-memory stand-in for a file.
#include "tests/support/memory_file.h"

#include <algorithm>

namespace tovik::testing {

IoResult<std::uint64_t> MemoryFile::seek_to_end() {
  if (log_->seek_error) {
    return std::unexpected(*log_->seek_error);
  }
  return log_->zeros_before + log_->content.size();
}

IoResult<std::size_t> MemoryFile::read_at(std::uint64_t offset, std::span<char> into) {
  const std::size_t index = log_->reads.size();
  log_->reads.emplace_back(offset, into.size());
  if (log_->fail_from_read && index >= *log_->fail_from_read) {
    return std::unexpected(*log_->read_error);
  }
  const std::string& content = log_->content;
  const std::uint64_t length = log_->zeros_before + content.size();
  if (offset >= length) {
    return 0;
  }
  std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), length - offset));
  if (log_->max_per_read) {
    count = std::min(count, *log_->max_per_read);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i;
    into[i] =
        at < log_->zeros_before ? '\0' : content[static_cast<std::size_t>(at - log_->zeros_before)];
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
