// The line feeds of a run of whole lines: where its first lines end.
#pragma once

#include <cstdint>

namespace tovik {

/// The first lines of a run of bytes: the end of the last of them and how many they are.
struct LeadingLines {
  const char* end = nullptr;
  std::uint64_t count = 0;
};

/// Returns the lines of [begin, end) that end in its first `most` line feeds: up to just past the
/// last of those line feeds, or up to `end` with the count of all its line feeds when it holds
/// fewer than `most`.
LeadingLines leading_lines(const char* begin, const char* end, std::uint64_t most);

}  // namespace tovik
