// The operand of start: a line count.
#pragma once

#include <cstdint>
#include <string_view>

#include "error/io_error.h"

namespace tovik {

/// Returns the count that `text` spells: an optional "+" and decimal digits, 0 to 4294967295,
/// nothing else. Fails with InvalidInput, by the first problem met from the left: "Count is
/// empty", "Count has a character that is not a decimal digit" or "Count is larger than
/// 4294967295".
IoResult<std::uint32_t> parse_count(std::string_view text);

}  // namespace tovik
