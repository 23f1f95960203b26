// Conversions between the system's UTF-16 and the tool's UTF-8, on Windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

/// Returns `utf16` as UTF-8, or nothing when it holds a surrogate without its partner.
std::optional<std::string> utf16_to_utf8(std::wstring_view utf16);

/// Returns `utf8` as UTF-16; each ill-formed sequence, a truncated one at the end included,
/// becomes U+FFFD.
std::wstring utf8_to_utf16(std::string_view utf8);

/// Returns the length of `utf8` without the sequence it ends in when that sequence is
/// incomplete, i.e. well-formed so far and waiting for bytes that have not come yet.
std::size_t complete_utf8_length(std::string_view utf8);

}  // namespace tovik
