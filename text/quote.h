// Quoting of a message text for the error report, with its special characters escaped.
#pragma once

#include <string>
#include <string_view>

namespace tovik {

/// Returns `utf8_text` between double quotes, with backslash, double and single quote escaped by
/// a backslash, tab, carriage return and line feed as \t, \r and \n, and each non-printable or
/// Grapheme_Extend character as \u{hex}. `utf8_text` must be valid UTF-8; never fails.
std::string quote(std::string_view utf8_text);

}  // namespace tovik
