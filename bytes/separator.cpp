// The copy of a run without its separators' carriage returns, which finds them as bit masks of
// sixty-four bytes.
#include "bytes/separator.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "bytes/byte_mask.h"

namespace tovik {

char* copy_without_separator_carriage_returns(std::string_view bytes, char* out) {
  if (bytes.empty()) {
    return out;
  }
  constexpr std::size_t block_len = byte_mask_len;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  // The bytes before the first carriage return, often all of them, are copied as they stand.
  const auto* first = static_cast<const char*>(std::memchr(begin, carriage_return, bytes.size()));
  if (first == nullptr) {
    std::memcpy(out, begin, bytes.size());
    return out + bytes.size();
  }
  std::memcpy(out, begin, static_cast<std::size_t>(first - begin));
  out += first - begin;
  const char* at = first;
  // From there each piece between dropped carriage returns is copied as one block of sixty-four
  // bytes, whose bytes past the piece the next piece overwrites. A copy writes no more than what
  // it has passed over plus a block, so while two blocks are left, it reads only the run and
  // writes only inside the room that the run's length gives.
  while (end - at >= static_cast<std::ptrdiff_t>(2 * block_len)) {
    std::uint64_t found = byte_mask(at, carriage_return);
    if (found == 0 && byte_mask(at + block_len, carriage_return) == 0) {
      // Where carriage returns are rare, memchr passes the bytes up to the next one sooner, and
      // they are copied as they stand.
      const auto* next = static_cast<const char*>(std::memchr(
          at + 2 * block_len, carriage_return, static_cast<std::size_t>(end - at) - 2 * block_len));
      const char* to = next == nullptr ? end : next;
      std::memcpy(out, at, static_cast<std::size_t>(to - at));
      out += to - at;
      at = to;
      continue;
    }
    const char* piece = at;
    for (; found != 0; found &= found - 1) {
      const char* dropped = at + std::countr_zero(found);
      if (dropped[1] == line_feed) {
        std::memcpy(out, piece, block_len);
        out += dropped - piece;
        piece = dropped + 1;
      }
    }
    std::memcpy(out, piece, block_len);
    out += at + block_len - piece;
    at += block_len;
  }
  for (; at != end; ++at) {
    if (*at != carriage_return || at + 1 == end || at[1] != line_feed) {
      *out++ = *at;
    }
  }
  return out;
}

}  // namespace tovik
