// The buffer one boundary scan reads its chunks into: inline for the tool's chunk length, so that
// stepping from line to line allocates nothing but the line itself.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace tovik {

class ChunkBuffer {
 public:
  explicit ChunkBuffer(std::size_t size)
      : heap_(size > inline_.size() ? std::make_unique_for_overwrite<char[]>(size) : nullptr),
        bytes_(heap_ ? heap_.get() : inline_.data(), size) {}
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  /// The largest size held without allocating.
  static constexpr std::size_t inline_size = 256;

  /// Returns the first `count` bytes of the buffer.
  std::span<char> first(std::size_t count) { return bytes_.first(count); }

 private:
  std::array<char, inline_size> inline_;
  std::unique_ptr<char[]> heap_;
  std::span<char> bytes_;
};

}  // namespace tovik
