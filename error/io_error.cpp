// IoError construction, inspection and rendering.
#include "error/io_error.h"

#include "error/os_code_kinds.h"
#include "text/quote.h"

namespace tovik {

IoError IoError::from_os_code(std::int32_t code) {
  return IoError(OsCode{code});
}

IoError IoError::custom(ErrorKind kind, std::string message) {
  return IoError(Custom{kind, std::move(message)});
}

ErrorKind IoError::kind() const {
  if (const auto* os = std::get_if<OsCode>(&payload_)) {
    return os_code_kind(os->code);
  }
  return std::get<Custom>(payload_).kind;
}

std::int32_t IoError::os_code() const {
  const auto* os = std::get_if<OsCode>(&payload_);
  return os ? os->code : 0;
}

std::string_view IoError::message() const {
  const auto* custom = std::get_if<Custom>(&payload_);
  return custom ? std::string_view(custom->message) : std::string_view();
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
    const auto& custom = std::get<Custom>(payload_);
    out += "Custom { kind: ";
    out += kind_name(custom.kind);
    out += ", error: ";
    out += quote(custom.message);
  }
  out += " }";
  return out;
}

}  // namespace tovik
