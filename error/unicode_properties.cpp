// Lookups of the Unicode 12.1 character properties in the generated range tables.
#include "error/unicode_properties.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "error/unicode_tables.h"

namespace tovik {
namespace {

using unicode_tables::CodePointRange;

bool in_table(std::span<const CodePointRange> table, char32_t c) {
  const auto range = std::ranges::partition_point(
      table, [c](const CodePointRange& candidate) { return candidate.last < c; });
  return range != table.end() && range->first <= c;
}

constexpr bool is_continuation_byte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The code point of the one UTF-8 sequence in `sequence`. Only the bytes present are read, so a
// truncated sequence yields some value rather than a read past its end.
char32_t decode_sequence(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence.front());
  char32_t c = lead < 0xE0 ? lead & 0x1F : lead < 0xF0 ? lead & 0x0F : lead & 0x07;
  for (const char byte : sequence.substr(1)) {
    c = (c << 6) | (static_cast<unsigned char>(byte) & 0x3F);
  }
  return c;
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
      while (start > 0 && is_continuation_byte(static_cast<unsigned char>(utf8[start]))) {
        --start;
      }
      c = decode_sequence(utf8.substr(start));
    }
    if (!is_white_space(c)) {
      break;
    }
    utf8.remove_suffix(utf8.size() - start);
  }
  return utf8;
}

}  // namespace tovik
