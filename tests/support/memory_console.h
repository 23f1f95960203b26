// A console held in memory: what the tool writes to each stream, and each write as it came.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tool/console.h"

namespace tovik::testing {

class MemoryConsole final : public Console {
 public:
  IoResult<void> write(StandardStream stream, std::string_view bytes) override {
    if (stream == StandardStream::Output && output_failure) {
      // As a device that fills up: a write that does not fit keeps what does, and fails.
      if (bytes.size() > output_room) {
        output.append(bytes.substr(0, output_room));
        output_room = 0;
        ++failed_output_writes;
        return std::unexpected(*output_failure);
      }
      output_room -= bytes.size();
    }
    (stream == StandardStream::Output ? output : error).append(bytes);
    writes.emplace_back(stream, bytes);
    return {};
  }
  StreamKind kind(StandardStream stream) const override {
    return stream == StandardStream::Output ? output_kind : StreamKind::Pipe;
  }
  std::size_t widen_pipe(StandardStream stream, std::size_t bytes) override {
    pipe_requests.emplace_back(stream, bytes);
    return pipe_room;
  }
  std::size_t socket_room(StandardStream /*stream*/) const override { return send_room; }

  std::string output;
  std::string error;
  /// Every write in order, on both streams.
  std::vector<std::pair<StandardStream, std::string>> writes;
  /// Writes to standard output fail with this error, when set.
  std::optional<IoError> output_failure;
  /// With output_failure set, how many more bytes standard output takes before its writes fail.
  std::size_t output_room = 0;
  /// How many writes to standard output have failed.
  std::size_t failed_output_writes = 0;
  /// What standard output stands for: on a terminal the tool writes a line at a time.
  StreamKind output_kind = StreamKind::Pipe;
  /// What every request to widen a pipe returns: the room its pipe holds, 0 when not known.
  std::size_t pipe_room = 0;
  /// Every request to widen a pipe in order: the stream and the room asked for.
  std::vector<std::pair<StandardStream, std::size_t>> pipe_requests;
  /// The room a socket's send buffer holds, 0 when not known.
  std::size_t send_room = 0;
};

}  // namespace tovik::testing
