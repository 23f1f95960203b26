// The line feeds of a run of whole lines: where its first lines end, and a copy of it without the
// carriage returns that belong to its separators.
#pragma once

#include <cstdint>
#include <string_view>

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

/// Copies `bytes` to `out`, which has room for all of them and does not overlap them, leaving out
/// each carriage return that a line feed follows among them. Returns the end of what it wrote; the
/// room past that may be written too.
char* copy_without_separator_carriage_returns(std::string_view bytes, char* out);

}  // namespace tovik
