// A console held in memory: what the tool writes to each stream, and each write as it came.
#pragma once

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
      return std::unexpected(*output_failure);
    }
    (stream == StandardStream::Output ? output : error).append(bytes);
    writes.emplace_back(stream, bytes);
    return {};
  }

  std::string output;
  std::string error;
  /// Every write in order, on both streams.
  std::vector<std::pair<StandardStream, std::string>> writes;
  /// Writes to standard output fail with this error, when set.
  std::optional<IoError> output_failure;
};

}  // namespace tovik::testing
