// UTF-8 output turned into the UTF-16 that a Windows console takes, a piece at a time.
#pragma once

#include <string>
#include <string_view>

namespace tovik {

/// Converts the pieces of one output stream in turn. A piece may end inside a sequence (a long
/// line goes out as its text and then its line feed, each cut wherever the writer cuts it), so
/// the bytes of an incomplete sequence wait for the piece that completes them.
class ConsoleText {
 public:
  /// Returns the UTF-16 of the bytes held back so far followed by `piece`, up to the incomplete
  /// sequence it may end in, which is held back in turn. Ill-formed bytes become U+FFFD.
  std::wstring take(std::string_view piece);

 private:
  std::string held_back_;
};

}  // namespace tovik
