// Writing a whole text to a standard stream through a system call that may take only part of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "error/io_error.h"
#include "error/try.h"
#include "platform/standard_streams.h"

namespace tovik {

/// Returns the error of a write to `stream` that took none of the bytes handed to it.
IoError stream_took_nothing(StandardStream stream);

/// Writes all of `text` to `stream` through `write_some`, which is handed the rest of the text,
/// never empty, and returns how many of its units it took. Fails with write_some's error, and
/// with stream_took_nothing when a call takes none: such a stream would be written forever.
template <typename Char, typename WriteSome>
IoResult<void> write_whole(StandardStream stream, std::basic_string_view<Char> text,
                           WriteSome&& write_some) {
  while (!text.empty()) {
    const std::size_t taken = TRY(write_some(text));
    if (taken == 0) {
      return std::unexpected(stream_took_nothing(stream));
    }
    text.remove_prefix(taken);
  }
  return {};
}

}  // namespace tovik
