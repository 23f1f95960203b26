// The buffer of standard output.
#include "tool/line_output.h"

#include <algorithm>
#include <cstring>

#include "error/try.h"

namespace tovik {

LineOutput::LineOutput(Console& console)
    : console_(console),
      flush_each_line_(console.is_terminal(StandardStream::Output)),
      capacity_(flush_each_line_ ? line_capacity : block_capacity) {}

IoResult<void> LineOutput::write_line(std::string_view text) {
  // Most lines fit what is left of the buffer: one copy, and the line feed after it.
  if (text.size() < capacity_ - used_) {
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\n';
  } else {
    TRY(put(text));
    TRY(put("\n"));
  }
  return flush_each_line_ || used_ == capacity_ ? flush() : IoResult<void>();
}

IoResult<void> LineOutput::put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == 0 && bytes.size() >= capacity_) {
      return console_.write(StandardStream::Output, bytes);
    }
    const std::size_t taken = std::min(bytes.size(), capacity_ - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), taken);
    used_ += taken;
    bytes.remove_prefix(taken);
    if (used_ == capacity_) {
      TRY(flush());
    }
  }
  return {};
}

IoResult<void> LineOutput::flush() {
  if (used_ == 0) {
    return {};
  }
  const std::string_view held(buffer_.data(), used_);
  // Once a write has failed the run ends with its error; dropping the bytes keeps a later flush
  // from writing them again and reporting the failure twice.
  used_ = 0;
  return console_.write(StandardStream::Output, held);
}

}  // namespace tovik
