// The well-formedness check of UTF-8 text, as the Unicode Standard defines it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovik {

/// Where and how a byte string stops being well-formed UTF-8.
struct Utf8Error {
  /// How many bytes from the start form well-formed UTF-8.
  std::size_t valid_up_to = 0;
  /// Length of the maximal subpart of the ill-formed sequence at valid_up_to (1 to 3); 0 when the
  /// bytes end inside a sequence that is well-formed so far.
  std::size_t error_len = 0;

  /// Returns "invalid utf-8 sequence of N bytes from index I" or
  /// "incomplete utf-8 byte sequence from index I".
  std::string describe() const;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

/// Returns nothing when `bytes` is well-formed UTF-8, else the first place where it is not.
std::expected<void, Utf8Error> check_utf8(std::string_view bytes);

}  // namespace tovik
