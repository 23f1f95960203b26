// The separator of lines: a line feed, with a carriage return just before it belonging to it.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovik {

/// The byte that ends every line but perhaps a file's last.
inline constexpr char line_feed = '\n';
/// The byte that, just before a line feed, is the separator's and not the line's; anywhere else
/// it is text.
inline constexpr char carriage_return = '\r';

/// Returns where a line ends whose line feed lies at `separator` (an offset or a pointer) and
/// whose byte `before` lies just before that line feed, inside the line: one place earlier when
/// that byte is a carriage return.
template <class Place>
constexpr Place end_before_separator(Place separator, char before) {
  // A subtraction rather than a choice, so that the compiler makes no branch of it: a file mixes
  // both separators as it likes.
  return separator - (before == carriage_return ? 1 : 0);
}

/// Returns `line`, the bytes of a line up to its line feed, without the carriage return that
/// belongs to that separator.
constexpr std::string_view without_separator_return(std::string_view line) {
  if (line.ends_with(carriage_return)) {
    line.remove_suffix(1);
  }
  return line;
}

/// Copies `bytes` to `out`, leaving out each carriage return that a line feed follows among them;
/// `out` does not overlap them. Returns the end of what it wrote. It writes only inside the
/// `bytes.size()` bytes from `out`, beyond its end too, so that the caller needs no more room than
/// the bytes' own length.
char* copy_without_separator_carriage_returns(std::string_view bytes, char* out);

}  // namespace tovik
