// Lookups of the Unicode 12.1 character properties in the generated range tables.
#include "text/unicode_properties.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "text/unicode_tables.h"
#include "text/utf8.h"

namespace tovik {
namespace {

using unicode_tables::CodePointRange;

// The ranges are sorted and disjoint, so the first one whose `last` is not below `c` is the only
// one that can hold it.
bool in_table(std::span<const CodePointRange> table, char32_t c) {
  const auto range = std::ranges::partition_point(
      table, [c](const CodePointRange& candidate) { return candidate.last < c; });
  // When `c` lies above every range the search gives end(), so that test must come before the
  // dereference.
  return range != table.end() && range->first <= c;
}

constexpr bool is_continuation_byte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

bool is_non_printable(char32_t c) {
  if (c < 0x80) {
    return c < 0x20 || c == 0x7F;
  }
  return in_table(unicode_tables::non_printable, c);
}

bool is_grapheme_extend(char32_t c) {
  // The first Grapheme_Extend character is U+0300.
  return c >= 0x80 && in_table(unicode_tables::grapheme_extend, c);
}

bool is_white_space(char32_t c) {
  if (c < 0x80) {
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  return in_table(unicode_tables::white_space, c);
}

std::string_view trim_trailing_white_space(std::string_view utf8) {
  while (!utf8.empty()) {
    const auto last = static_cast<unsigned char>(utf8.back());
    std::size_t start = utf8.size() - 1;
    char32_t c = last;
    if (last >= 0x80) {
      // Steps back to the lead byte: with U+3000 (E3 80 80) at the end, `start` goes from size - 1
      // to size - 3. The bound keeps it from wrapping below zero.
      while (start > 0 && is_continuation_byte(static_cast<unsigned char>(utf8[start]))) {
        --start;
      }
      c = decode_utf8(utf8, start).code_point;
    }
    if (!is_white_space(c)) {
      break;
    }
    // Removes the whole sequence, so the next round again starts at a character's last byte.
    utf8.remove_suffix(utf8.size() - start);
  }
  return utf8;
}

}  // namespace tovik
