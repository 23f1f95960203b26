// Fuzz target: quoting any valid UTF-8 text gives printable text only, and unquoting it gives
// the text back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/quote.h"
#include "text/unicode_properties.h"
#include "text/utf8.h"

namespace {

[[noreturn]] void report_mismatch(const std::string& what, std::string_view text,
                                  std::string_view quoted) {
  std::fprintf(stderr, "quote mismatch: %s\ninput:", what.c_str());
  for (const char byte : text) {
    std::fprintf(stderr, " %02x", static_cast<unsigned char>(byte));
  }
  std::fprintf(stderr, "\nquoted: %.*s\n", static_cast<int>(quoted.size()), quoted.data());
  std::abort();
}

// The target's own encoder, kept apart from the one it tests on purpose: an independent reference
// for the unquoted text.
void append_reference_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the code point at `at` of text already known to be well-formed, and moves past it.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  at += length;
  return c;
}

// The text a fuzz input stands for. First byte even: the input's bytes up to where they stop
// being valid UTF-8. Odd: every three bytes name a code point (surrogates moved out of their
// block), so that every plane is reached.
std::string text_from(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return {};
  }
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const auto valid = tovik::check_utf8(rest);
    return std::string(rest.substr(0, valid ? rest.size() : valid.error().valid_up_to));
  }
  std::string text;
  for (std::size_t i = 1; i + 3 <= size; i += 3) {
    char32_t c = (char32_t{data[i]} << 16 | char32_t{data[i + 1]} << 8 | data[i + 2]) % 0x110000;
    if (c >= 0xD800 && c <= 0xDFFF) {
      c ^= 0x2000;
    }
    append_reference_utf8(text, c);
  }
  return text;
}

bool needs_code_point_escape(char32_t c) {
  return tovik::is_non_printable(c) || tovik::is_grapheme_extend(c);
}

// Reads the quoted form back: the quotes around it, the named escapes, and \u{hex} with
// lower-case digits and no leading zero, used only for a character that needs it. Returns
// nothing, with the reason in `why`, when the form is not one quote could have written.
std::optional<std::string> unquote(std::string_view quoted, std::string& why) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
    why = "not between double quotes";
    return std::nullopt;
  }
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  std::string text;
  std::size_t at = 0;
  while (at < inside.size()) {
    const std::size_t start = at;
    const char32_t c = next_code_point(inside, at);
    if (c == '"' || c == '\'' || c == '\t' || c == '\r' || c == '\n') {
      why = "an unescaped quote, tab, carriage return or line feed";
      return std::nullopt;
    }
    if (c != '\\') {
      if (needs_code_point_escape(c)) {
        why = "a character that is not printable, unescaped";
        return std::nullopt;
      }
      text.append(inside, start, at - start);
      continue;
    }
    if (at == inside.size()) {
      why = "a backslash at the end";
      return std::nullopt;
    }
    const char escaped = inside[at++];
    switch (escaped) {
      case '\\':
      case '"':
      case '\'':
        text += escaped;
        continue;
      case 't':
        text += '\t';
        continue;
      case 'r':
        text += '\r';
        continue;
      case 'n':
        text += '\n';
        continue;
      case 'u':
        break;
      default:
        why = "an unknown escape";
        return std::nullopt;
    }
    const std::size_t close = inside.find('}', at);
    if (at == inside.size() || inside[at] != '{' || close == std::string_view::npos ||
        close == at + 1 || close - at - 1 > 6) {
      why = "a malformed \\u{} escape";
      return std::nullopt;
    }
    const std::string_view digits = inside.substr(at + 1, close - at - 1);
    char32_t value = 0;
    for (const char digit : digits) {
      const bool decimal = digit >= '0' && digit <= '9';
      if (!decimal && !(digit >= 'a' && digit <= 'f')) {
        why = "a \\u{} digit that is not lower-case hexadecimal";
        return std::nullopt;
      }
      value = value * 16 + static_cast<char32_t>(decimal ? digit - '0' : digit - 'a' + 10);
    }
    if ((digits.size() > 1 && digits.front() == '0') || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      why = "a \\u{} escape with a leading zero or of no character";
      return std::nullopt;
    }
    if (!needs_code_point_escape(value) || value == '\t' || value == '\r' || value == '\n') {
      why = "a \\u{} escape of a character that needs none or has a named one";
      return std::nullopt;
    }
    append_reference_utf8(text, value);
    at = close + 1;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = text_from(data, size);
  const std::string quoted = tovik::quote(text);
  if (!tovik::check_utf8(quoted)) {
    report_mismatch("the quoted text is not valid UTF-8", text, quoted);
  }
  std::size_t at = 0;
  while (at < quoted.size()) {
    const char32_t c = next_code_point(quoted, at);
    if (needs_code_point_escape(c)) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      report_mismatch(std::string("the quoted text holds ") + name + ", which is not printable",
                      text, quoted);
    }
  }
  std::string why;
  const std::optional<std::string> back = unquote(quoted, why);
  if (!back) {
    report_mismatch("cannot unquote: " + why, text, quoted);
  }
  if (*back != text) {
    report_mismatch("unquoting does not give the text back", text, quoted);
  }
  return 0;
}
