// Conversions between UTF-16 and UTF-8.
#include "platform/utf16_windows.h"

#include "text/utf8.h"

namespace tovik {
namespace {

// Converts strictly one way and leniently the other: a lone surrogate makes the UTF-16 conversion
// return nothing, while ill-formed UTF-8 is replaced and the conversion goes on. Both UTF-8
// readers rely on check_utf8, whose error length of zero marks a sequence cut off by the end of
// the input.
constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten 0x200 give
    // 0xDE00.
    out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

// Appends the code points of `utf8`, which must be well-formed.
void append_well_formed(std::wstring& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const DecodedCharacter character = decode_utf8(utf8, i);
    append_utf16(out, character.code_point);
    i += character.length;
  }
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(utf16[i]);
    if (is_high_surrogate(unit)) {
      // The end is tested first, so that the next unit is read only where there is one.
      if (i + 1 == utf16.size() || !is_low_surrogate(static_cast<char16_t>(utf16[i + 1]))) {
        return std::nullopt;
      }
      const char32_t low = static_cast<char16_t>(utf16[++i]);
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (is_low_surrogate(unit)) {
      return std::nullopt;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::wstring utf8_to_utf16(std::string_view utf8) {
  std::wstring out;
  // Enough for any input, as no byte yields more than one unit.
  out.reserve(utf8.size());
  while (true) {
    const auto checked = check_utf8(utf8);
    if (checked.has_value()) {
      append_well_formed(out, utf8);
      return out;
    }
    const Utf8Error& error = checked.error();
    append_well_formed(out, utf8.substr(0, error.valid_up_to));
    append_utf16(out, replacement_character);
    // A truncated tail has no length to skip, so going on would replace it forever.
    if (error.error_len == 0) {
      return out;
    }
    utf8.remove_prefix(error.valid_up_to + error.error_len);
  }
}

std::size_t complete_utf8_length(std::string_view utf8) {
  // A sequence is at most four bytes long, so an incomplete one starts within the last three.
  for (std::size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
    const std::size_t start = utf8.size() - back;
    const auto byte = static_cast<unsigned char>(utf8[start]);
    // Continuation bytes are stepped over until the byte that starts the sequence.
    if ((byte & 0xC0) != 0x80) {
      const auto checked = check_utf8(utf8.substr(start));
      // "ab\xe2\x82" gives 2, but "a\xe0\x80" gives 3: no further byte could make E0 80
      // well-formed.
      const bool incomplete = !checked.has_value() && checked.error().valid_up_to == 0 &&
                              checked.error().error_len == 0;
      return incomplete ? start : utf8.size();
    }
  }
  return utf8.size();
}

}  // namespace tovik
