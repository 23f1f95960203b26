// The line feeds of a run of whole lines, counted sixty-four bytes at a time.
#include "bytes/line_feeds.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "bytes/byte_mask.h"
#include "bytes/separator.h"
#include "bytes/vector_load.h"

namespace tovik {
namespace {

constexpr std::size_t block_len = byte_mask_len;

// Sixteen bytes compared at once, in the compiler's vector form that every target has.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 bytes16_at(const char* at) {
  return load_vector<Bytes16>(at);
}

/// Returns how many of the bytes in [begin, end) are line feeds.
std::uint64_t count_line_feeds(const char* begin, const char* end) {
  // A comparison gives 0xFF in each lane that matches, which subtracted adds one: a lane sums four
  // comparisons a block for at most 63 blocks before the lanes are added up.
  constexpr std::size_t blocks_per_sum = 63;
  const Bytes16 line_feeds = Bytes16{} + line_feed;
  std::uint64_t count = 0;
  const char* at = begin;
  while (static_cast<std::size_t>(end - at) >= block_len) {
    const std::size_t blocks =
        std::min(static_cast<std::size_t>(end - at) / block_len, blocks_per_sum);
    Bytes16 sums{};
    for (std::size_t block = 0; block < blocks; ++block, at += block_len) {
      sums -= (bytes16_at(at) == line_feeds) + (bytes16_at(at + 16) == line_feeds) +
              (bytes16_at(at + 32) == line_feeds) + (bytes16_at(at + 48) == line_feeds);
    }
    for (std::size_t lane = 0; lane < sizeof sums; ++lane) {
      count += sums[lane];
    }
  }
  for (; at != end; ++at) {
    count += *at == line_feed ? 1 : 0;
  }
  return count;
}

}  // namespace

LeadingLines leading_lines(const char* begin, const char* end, std::uint64_t most) {
  // Bytes no more than the lines still wanted cannot hold too many line feeds: they are counted
  // whole. Once fewer lines are wanted than a block has bytes, which a walk meets once at its
  // end, the line feeds are found one by one.
  constexpr std::uint64_t few = block_len;
  LeadingLines lines{begin, 0};
  while (lines.end != end && lines.count < most) {
    const std::uint64_t wanted = most - lines.count;
    const auto left = static_cast<std::uint64_t>(end - lines.end);
    if (wanted >= few || wanted >= left) {
      const char* counted_to = lines.end + std::min(wanted, left);
      lines.count += count_line_feeds(lines.end, counted_to);
      lines.end = counted_to;
      continue;
    }
    const void* found = std::memchr(lines.end, line_feed, static_cast<std::size_t>(left));
    if (found == nullptr) {
      lines.end = end;
      break;
    }
    lines.end = static_cast<const char*>(found) + 1;
    ++lines.count;
  }
  return lines;
}

}  // namespace tovik
