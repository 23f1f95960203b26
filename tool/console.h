// The console the tool writes to: standard output and standard error in a run, strings in tests.
#pragma once

#include <cstddef>
#include <string_view>

#include "error/io_error.h"
#include "platform/standard_streams.h"

namespace tovik {

class Console {
 public:
  virtual ~Console() = default;
  /// Writes all of `bytes` to `stream`. Fails with the system's error.
  virtual IoResult<void> write(StandardStream stream, std::string_view bytes) = 0;
  /// Returns what `stream` leads to: on a terminal or a console each line should appear as it
  /// ends, and elsewhere the kind decides how large the writes are.
  virtual StreamKind kind(StandardStream stream) const = 0;
  /// Asks the pipe that `stream` leads to for room for at least `bytes`, and returns the bytes it
  /// holds afterwards, or 0 when that is not known. Never fails: a pipe that refuses keeps its
  /// size. A console whose pipes keep their size, as a test's may, leaves this as it stands.
  virtual std::size_t widen_pipe(StandardStream /*stream*/, std::size_t /*bytes*/) { return 0; }
  /// Returns the bytes that the send buffer of the socket `stream` leads to holds, or 0 when that
  /// is not known, as for a test's console that leaves this as it stands.
  virtual std::size_t socket_room(StandardStream /*stream*/) const { return 0; }
};

}  // namespace tovik
