// Quoting of a message text for the error report, with its special characters escaped.
#include "text/quote.h"

#include <charconv>
#include <cstddef>
#include <cstdint>

#include "text/unicode_properties.h"
#include "text/utf8.h"

namespace tovik {
namespace {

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

void append_code_point_escape(TextSink& out, char32_t c) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, std::uint32_t{c}, 16).ptr;
  out.append("\\u{");
  out.append(std::string_view(digits, end));
  out.append("}");
}

}  // namespace

std::string quote(std::string_view utf8_text) {
  std::string out;
  out.reserve(utf8_text.size() + 2);
  StringSink sink(out);
  quote_to(sink, utf8_text);
  return out;
}

void quote_to(TextSink& out, std::string_view utf8_text) {
  out.append("\"");
  EscapingSink(out).append(utf8_text);
  out.append("\"");
}

void EscapingSink::append(std::string_view utf8_piece) {
  // Characters that stand for themselves are copied a run at a time, from `run_start` on.
  std::size_t run_start = 0;
  std::size_t at = 0;
  while (at < utf8_piece.size()) {
    const DecodedCharacter character = decode_utf8(utf8_piece, at);
    const char32_t c = character.code_point;
    const std::string_view named = named_escape(c);
    const bool by_code_point = named.empty() && (is_non_printable(c) || is_grapheme_extend(c));
    if (!named.empty() || by_code_point) {
      out_.append(utf8_piece.substr(run_start, at - run_start));
      if (by_code_point) {
        append_code_point_escape(out_, c);
      } else {
        out_.append(named);
      }
      run_start = at + character.length;
    }
    at += character.length;
  }
  out_.append(utf8_piece.substr(run_start, at - run_start));
}

}  // namespace tovik
