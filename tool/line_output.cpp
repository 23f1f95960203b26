// The line buffer of standard output.
#include "tool/line_output.h"

#include <algorithm>

#include "error/try.h"

namespace tovik {

IoResult<void> LineOutput::write_line(std::string_view text) {
  // Every line is flushed as it ends, so the buffer is empty whenever a line begins.
  if (text.size() < capacity) {
    std::copy(text.begin(), text.end(), buffer_.begin());
    buffer_[text.size()] = '\n';
    return console_.write(StandardStream::Output,
                          std::string_view(buffer_.data(), text.size() + 1));
  }
  // A line that cannot fit goes out as it stands rather than copied through the buffer.
  TRY(console_.write(StandardStream::Output, text));
  return console_.write(StandardStream::Output, "\n");
}

}  // namespace tovik
