// The file the tool reads: a small interface, so that tests can stand in for the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "error/io_error.h"
#include "platform/native_path.h"

namespace tovik {

/// A run of a file's bytes that the file holds in memory: the bytes from offset `begin` on.
struct HeldBytes {
  std::uint64_t begin = 0;
  std::span<const char> bytes;

  /// Returns the `len` bytes at `offset` when all of them are held, else an empty span.
  [[nodiscard]] std::span<const char> find(std::uint64_t offset, std::size_t len) const {
    // Below `begin` the difference wraps past every size.
    const std::uint64_t at = offset - begin;
    if (at > bytes.size() || len > bytes.size() - at) {
      return {};
    }
    return {bytes.data() + at, len};
  }
};

/// A file open for reading. The object owns the open file and closes it when destroyed.
class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  virtual ~RandomAccessFile() = default;

  /// Sets the file position to the end; returns the new position, which is the file's length.
  /// Fails with the system's error, e.g. for a pipe.
  virtual IoResult<std::uint64_t> seek_to_end() = 0;

  /// Issues one positioned read into `into`; returns how many bytes arrived, 0 at the end of the
  /// file. Fails with the system's error.
  virtual IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) = 0;

  /// Returns the bytes that the file holds in its own memory around `offset`, sparing the caller
  /// a copy, when they include all `len` bytes from there; otherwise none, and the caller reads
  /// them with read_at. The bytes are valid only until the next call into the file. A file that
  /// keeps nothing in memory, as the system's files do, gives none. Fails as read_at, for a file
  /// that reads to hold them.
  virtual IoResult<HeldBytes> view_at(std::uint64_t offset, std::size_t len) {
    static_cast<void>(offset);
    static_cast<void>(len);
    return HeldBytes{};
  }
};

/// Opens an existing file for reading, letting others read, write and delete it meanwhile; never
/// creates one. Fails with the system's error, also for a directory.
IoResult<std::unique_ptr<RandomAccessFile>> open_for_reading(const NativePath& path);

}  // namespace tovik
