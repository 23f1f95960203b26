// Where a text is written piece by piece: a string that grows, or fixed storage that allocates
// nothing, so that a report can be written when memory has run out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tovik {

/// Takes a text piece by piece.
class TextSink {
 public:
  /// Adds `piece` to the end of the text.
  virtual void append(std::string_view piece) = 0;

 protected:
  TextSink() = default;
  TextSink(const TextSink&) = default;
  TextSink& operator=(const TextSink&) = default;
  ~TextSink() = default;
};

/// A sink into a string, which grows as it must.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void append(std::string_view piece) override { text_ += piece; }

 private:
  std::string& text_;
};

/// A sink into fixed storage: it allocates nothing, and keeps what fits of a text too long for
/// its room.
class FixedSink final : public TextSink {
 public:
  explicit FixedSink(std::span<char> room) : room_(room) {}
  void append(std::string_view piece) override {
    const std::size_t taken = std::min(piece.size(), room_.size() - used_);
    piece.copy(room_.data() + used_, taken);
    used_ += taken;
  }
  /// Returns the text written so far, or what of it fits.
  std::string_view text() const { return {room_.data(), used_}; }

 private:
  std::span<char> room_;
  std::size_t used_ = 0;
};

}  // namespace tovik
