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

  /// Tells the system that the `len` bytes at `offset` will be read soon, so that it may start
  /// reading them now. Never fails: advice changes only how soon bytes arrive, never which, so
  /// advice the system refuses or cannot take is dropped. A file that takes no advice, as by
  /// default, ignores it.
  virtual void will_need(std::uint64_t /*offset*/, std::uint64_t /*len*/) {}

  /// Returns true when read_at may be called from two threads at once, each call giving the
  /// bytes of its own offsets; false, as by default, when only one thread may read.
  virtual bool reads_from_threads() const { return false; }

  /// Tells the system that the file is being read in order, from lower offsets to higher, so that
  /// it may read further ahead of the reads than it would. Never fails, as will_need; a file that
  /// takes no advice, as by default, ignores it.
  virtual void will_read_in_order() {}
};

/// Opens an existing file for reading, letting others read, write and delete it meanwhile; never
/// creates one. Fails with the system's error, also for a directory.
IoResult<std::unique_ptr<RandomAccessFile>> open_for_reading(const NativePath& path);

}  // namespace tovik
