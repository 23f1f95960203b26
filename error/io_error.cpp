// IoError construction, inspection and rendering.
#include "error/io_error.h"

#include <charconv>
#include <concepts>

#include "error/os_code_kinds.h"
#include "text/quote.h"

namespace tovik {
namespace {

// Twenty-four characters hold any 64-bit number, at most twenty with its sign, so the result's
// error code is not looked at.
void append_decimal(TextSink& out, std::integral auto number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(std::string_view(digits, end));
}

}  // namespace

IoError IoError::from_os_code(std::int32_t code) {
  return IoError(OsCode{code});
}

// An OS error's kind is worked out from its code at each call; only a custom error stores one.
ErrorKind IoError::kind() const {
  if (const auto* os = std::get_if<OsCode>(&payload_)) {
    return os_code_kind(os->code);
  }
  return std::get<Custom>(payload_).kind;
}

std::optional<std::int32_t> IoError::os_code() const {
  if (const auto* os = std::get_if<OsCode>(&payload_)) {
    return os->code;
  }
  return std::nullopt;
}

std::string IoError::message() const {
  std::string text;
  StringSink sink(text);
  message_to(sink);
  return text;
}

void IoError::message_to(TextSink& out) const {
  const auto* custom = std::get_if<Custom>(&payload_);
  // An OS error adds nothing here: its text comes from the caller, as `os_message` in render_to.
  if (custom == nullptr) {
    return;
  }
  std::string_view rest = custom->format;
  // Numbers fill the placeholders from left to right: "{} of {}" with 3 and 7 gives "3 of 7".
  // Numbers left over are dropped, and placeholders left over stay in the text as "{}".
  for (const std::uint64_t number : custom->numbers) {
    const std::size_t placeholder = rest.find("{}");
    if (placeholder == std::string_view::npos) {
      break;
    }
    out.append(rest.substr(0, placeholder));
    append_decimal(out, number);
    rest.remove_prefix(placeholder + 2);
  }
  out.append(rest);
}

std::string IoError::render(std::string_view os_message) const {
  std::string out;
  StringSink sink(out);
  render_to(sink, os_message);
  return out;
}

// `os_message` is used for an OS error alone; a custom error ignores it.
void IoError::render_to(TextSink& out, std::string_view os_message) const {
  if (const auto* os = std::get_if<OsCode>(&payload_)) {
    out.append("Os { code: ");
    append_decimal(out, os->code);
    out.append(", kind: ");
    out.append(kind_name(os_code_kind(os->code)));
    out.append(", message: ");
    quote_to(out, os_message);
  } else {
    out.append("Custom { kind: ");
    out.append(kind_name(std::get<Custom>(payload_).kind));
    out.append(", error: \"");
    // Only the message goes through the escaping sink; the quotes around it are written straight
    // to `out`.
    EscapingSink escaped(out);
    message_to(escaped);
    out.append("\"");
  }
  out.append(" }");
}

}  // namespace tovik
