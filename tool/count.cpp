// Reading the operand of start as a count.
#include "tool/count.h"

#include <limits>

namespace tovik {
namespace {

// Builds a 32-bit count from decimal text digit by digit, stopping with an InvalidInput error at
// the first problem.
std::unexpected<IoError> invalid_count(MessageFormat<0> message) {
  return std::unexpected(IoError::custom(ErrorKind::InvalidInput, message));
}

}  // namespace

IoResult<std::uint32_t> parse_count(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  // A lone "+" ends here too, its sign already removed.
  if (text.empty()) {
    return invalid_count("Count is empty");
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return invalid_count("Count has a character that is not a decimal digit");
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps value within 32 bits, so the next multiplication by ten
    // cannot overflow 64.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      return invalid_count("Count is larger than 4294967295");
    }
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace tovik
