// The Unicode 12.1 code point range tables behind the character properties (internal to text/).
#pragma once

#include <span>

namespace tovik::unicode_tables {

/// An inclusive range of code points, first <= last.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Each table is sorted, its ranges disjoint and never adjacent (touching ranges are merged), so
// a binary search on `last` finds the one range that can hold a code point.

/// General categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs, U+0020 SPACE excepted.
extern const std::span<const CodePointRange> non_printable;
/// Property Grapheme_Extend.
extern const std::span<const CodePointRange> grapheme_extend;
/// Property White_Space.
extern const std::span<const CodePointRange> white_space;

}  // namespace tovik::unicode_tables
