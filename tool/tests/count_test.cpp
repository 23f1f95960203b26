// Tests of reading start's operand as a count.
#include "tool/count.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(ParseCountTest, AcceptsAnOptionalPlusAndDecimalDigits) {
  // The largest value is the top of the 32-bit range, and the last entry has more digits than that
  // value, so a parser that limits length instead of value fails here.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"0", 0},
      {"+0", 0},
      {"0003", 3},
      {"7", 7},
      {"+42", 42},
      {"4294967295", 4294967295u},
      {"00000000000000000001", 1},
  };
  for (const auto& [text, value] : cases) {
    // An expected equals a plain value only when it holds one, so a returned error fails here
    // without a separate check.
    EXPECT_EQ(parse_count(text), value) << text;
  }
}

// In "4294967295x" the number still fits when the x is met, so the x is reported; "5000000000x"
// passes the limit at its tenth digit, before the x.
TEST(ParseCountTest, TheFirstProblemFromTheLeftDecides) {
  const IoError empty = IoError::custom(ErrorKind::InvalidInput, "Count is empty");
  const IoError not_digit =
      IoError::custom(ErrorKind::InvalidInput, "Count has a character that is not a decimal digit");
  const IoError too_large =
      IoError::custom(ErrorKind::InvalidInput, "Count is larger than 4294967295");
  const std::pair<const char*, IoError> cases[] = {
      {"", empty},
      {"+", empty},
      {"-1", not_digit},
      {" 1", not_digit},
      {"1 ", not_digit},
      {"++1", not_digit},
      {"1+", not_digit},
      {"x", not_digit},
      {"4294967295x", not_digit},
      {"0x10", not_digit},
      {"\xd9\xa3", not_digit},  // an Arabic-Indic digit is no decimal digit here
      {"4294967296", too_large},
      {"5000000000x", too_large},
      {"99999999999999999999999", too_large},
  };
  for (const auto& [text, error] : cases) {
    // Going through std::string prints the text quoted and escaped, without the pointer's address.
    EXPECT_EQ(parse_count(text), std::unexpected(error))
        << ::testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace tovik
