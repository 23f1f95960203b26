// IoError construction, inspection and rendering.
#include "error/io_error.h"

#include "error/os_code_kinds.h"
#include "text/quote.h"

namespace tovik {

// Each accessor branches on which alternative the payload holds, an operating-system code or a
// custom record, and derives its answer on every call. Kinds of codes come from the platform
// table, and numbers enter a custom text only in message(), which render() calls before quoting
// the result.
IoError IoError::from_os_code(std::int32_t code) {
  return IoError(OsCode{code});
}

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
  const auto* custom = std::get_if<Custom>(&payload_);
  if (custom == nullptr) {
    return {};
  }
  std::string text;
  std::string_view rest = custom->format;
  for (const std::uint64_t number : custom->numbers) {
    const std::size_t placeholder = rest.find("{}");
    // The array has four slots whatever the format names, so running out of "{}" ends the loop:
    // "{} of {}" with 3, 7, 0, 0 gives "3 of 7" and the padding zeros stay out.
    if (placeholder == std::string_view::npos) {
      break;
    }
    text += rest.substr(0, placeholder);
    text += std::to_string(number);
    rest.remove_prefix(placeholder + 2);
  }
  // What follows the last placeholder, or the whole text when it has none.
  text += rest;
  return text;
}

std::string IoError::render(std::string_view os_message) const {
  std::string out;
  if (const auto* os = std::get_if<OsCode>(&payload_)) {
    out += "Os { code: ";
    out += std::to_string(os->code);
    out += ", kind: ";
    out += kind_name(os_code_kind(os->code));
    out += ", message: ";
    out += quote(os_message);
  } else {
    out += "Custom { kind: ";
    out += kind_name(std::get<Custom>(payload_).kind);
    out += ", error: ";
    out += quote(message());
  }
  out += " }";
  return out;
}

}  // namespace tovik
