// What a fault test compares before and after a run: a file's bytes and its modification time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovik::testing {

struct FileState {
  std::int64_t mtime_ns = -1;
  std::int64_t size = -1;
  /// The bytes of each range taken (offset, bytes).
  std::vector<std::pair<std::uint64_t, std::string>> ranges;
  friend bool operator==(const FileState&, const FileState&) = default;
};

/// Returns the state of `path` with the bytes of `ranges` (offset, length); no ranges means the
/// whole file. A file that cannot be read records a test failure.
inline FileState file_state(const std::filesystem::path& path,
                            std::vector<std::pair<std::uint64_t, std::size_t>> ranges = {}) {
  FileState state;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    ADD_FAILURE() << "cannot stat " << path;
    return state;
  }
  state.mtime_ns = std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
  state.size = status.st_size;
  if (!S_ISREG(status.st_mode)) {
    return state;
  }
  if (ranges.empty()) {
    ranges.emplace_back(0, static_cast<std::size_t>(status.st_size));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return state;
  }
  for (const auto& [offset, length] : ranges) {
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    while (filled < length) {
      const ssize_t got =
          ::pread(fd, bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
      if (got <= 0) {
        break;
      }
      filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    state.ranges.emplace_back(offset, std::move(bytes));
  }
  ::close(fd);
  return state;
}

}  // namespace tovik::testing
