// The tests' way into a TovikReader's state: what its interface keeps to itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader/tovik_reader.h"

namespace tovik::testing {

/// Reads a reader's offsets, length and chunk length, and stands it on a line of the test's
/// choosing, so that a test can scan from any offset or check the reader's bookkeeping.
class ReaderPeer {
 public:
  /// Returns the length measured when the reader was made.
  static std::uint64_t file_len(const TovikReader& reader) { return reader.file_len; }
  /// Returns the number of bytes each scan reads.
  static std::size_t chunk_len(const TovikReader& reader) { return reader.chunk_len; }
  /// Returns the offset of the current line's first byte.
  static std::uint64_t line_begin(const TovikReader& reader) { return reader.line_begin; }
  /// Returns the offset just past the current line's content.
  static std::uint64_t line_end(const TovikReader& reader) { return reader.line_end; }

  /// Makes `begin` the current line's first byte, the place the scans start from.
  static void set_line_begin(TovikReader& reader, std::uint64_t begin) {
    reader.line_begin = begin;
  }
  /// Marks the current line as the file's first line, handed out, or not.
  static void set_on_first_line(TovikReader& reader, bool on_first_line) {
    reader.on_first_line = on_first_line;
  }
};

}  // namespace tovik::testing
