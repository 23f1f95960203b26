// UTF-8: the well-formedness check as the Unicode Standard defines it, and decoding and encoding
// one code point.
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

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

/// Returns nothing when `text` is well-formed UTF-8, else the first place where it is not.
[[nodiscard]] std::expected<void, Utf8Error> check_utf8(std::string_view text);

/// Returns how many of `text`'s bytes come before a sequence that its end cuts short: a lead among
/// its last bytes followed by fewer continuation bytes than it announces. All of them where it ends
/// otherwise, well-formed or not.
[[nodiscard]] std::size_t before_cut_sequence(std::string_view text);

/// One code point and the number of bytes its sequence takes.
struct DecodedCharacter {
  char32_t code_point = 0;
  std::size_t length = 0;
};

/// Returns the character whose sequence starts at `text[at]` (`at` < size). `text` should be
/// well-formed; a sequence cut short by the end of `text` is read only as far as it goes, so the
/// result is then some value but never a read past the end.
DecodedCharacter decode_utf8(std::string_view text, std::size_t at);

/// Appends the UTF-8 sequence of `c` (at most U+10FFFF, no surrogate) to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace tovik
