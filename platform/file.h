// The file the tool reads: a small interface, so that tests can stand in for the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "error/io_error.h"
#include "platform/native_path.h"

namespace tovik {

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

  /// Returns the `len` bytes at `offset` as they lie in the file's own memory, sparing the caller
  /// a copy, or an empty span when it cannot hold them all there; the caller then reads them with
  /// read_at. The span is valid only until the next call into the file. A file that keeps nothing
  /// in memory, as the system's files do, gives none. Fails as read_at, for a file that reads to
  /// hold them.
  virtual IoResult<std::span<const char>> view_at(std::uint64_t offset, std::size_t len) {
    static_cast<void>(offset);
    static_cast<void>(len);
    return std::span<const char>();
  }
};

/// Opens an existing file for reading, letting others read, write and delete it meanwhile; never
/// creates one. Fails with the system's error, also for a directory.
IoResult<std::unique_ptr<RandomAccessFile>> open_for_reading(const NativePath& path);

}  // namespace tovik
