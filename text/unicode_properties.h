// The Unicode 12.1 character properties that quoting and message trimming rely on.
#pragma once

#include <string_view>

namespace tovik {

// Values above U+10FFFF are no characters and have none of these properties.

/// Returns true when `c` is of general category Cc, Cf, Cs, Co, Cn, Zl, Zp or Zs, and is not
/// U+0020 SPACE.
bool is_non_printable(char32_t c);

/// Returns true when `c` has the property Grapheme_Extend.
bool is_grapheme_extend(char32_t c);

/// Returns true when `c` has the property White_Space.
bool is_white_space(char32_t c);

/// Returns `utf8` without its trailing White_Space characters; `utf8` must be valid UTF-8.
std::string_view trim_trailing_white_space(std::string_view utf8);

}  // namespace tovik
