// UTF-8 pieces turned into UTF-16 for a console.
#include "platform/console_text_windows.h"

#include "platform/utf16_windows.h"

namespace tovik {

// Turns a byte stream cut anywhere into UTF-16: given C3, then A9, the first call yields nothing
// and the second U+00E9.
std::wstring ConsoleText::take(std::string_view piece) {
  std::string joined;
  std::string_view bytes = piece;
  if (!held_back_.empty()) {
    // Joined in a copy, so `held_back_` can be overwritten while `bytes` is still read.
    joined = held_back_;
    joined += piece;
    bytes = joined;
  }
  const std::size_t complete = complete_utf8_length(bytes);
  std::wstring text = utf8_to_utf16(bytes.substr(0, complete));
  held_back_.assign(bytes.substr(complete));
  return text;
}

}  // namespace tovik
