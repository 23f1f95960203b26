// Quoting of a message text for the error report, with its special characters escaped.
#include "error/quote.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "error/unicode_properties.h"

namespace tovik {
namespace {

struct DecodedCharacter {
  char32_t code_point;
  std::size_t length;
};

// The character whose UTF-8 sequence starts at `text[at]`. The length is cut at the end of
// `text`, so even a truncated sequence is never read past.
DecodedCharacter decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  length = std::min(length, text.size() - at);
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return {c, length};
}

// The backslash escape of a character that has one, or an empty view.
std::string_view named_escape(char32_t c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '"':
      return "\\\"";
    case '\'':
      return "\\'";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    default:
      return {};
  }
}

void append_code_point_escape(std::string& out, char32_t c) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, std::uint32_t{c}, 16).ptr;
  out += "\\u{";
  out.append(digits, end);
  out += '}';
}

}  // namespace

std::string quote(std::string_view utf8_text) {
  std::string out;
  out.reserve(utf8_text.size() + 2);
  out += '"';
  // Characters that stand for themselves are copied a run at a time, from `run_start` on.
  std::size_t run_start = 0;
  std::size_t at = 0;
  while (at < utf8_text.size()) {
    const DecodedCharacter character = decode_at(utf8_text, at);
    const char32_t c = character.code_point;
    const std::string_view named = named_escape(c);
    const bool by_code_point = named.empty() && (is_non_printable(c) || is_grapheme_extend(c));
    if (!named.empty() || by_code_point) {
      out.append(utf8_text, run_start, at - run_start);
      if (by_code_point) {
        append_code_point_escape(out, c);
      } else {
        out += named;
      }
      run_start = at + character.length;
    }
    at += character.length;
  }
  out.append(utf8_text, run_start, at - run_start);
  out += '"';
  return out;
}

}  // namespace tovik
