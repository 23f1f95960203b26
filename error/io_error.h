// IoError, the system's one error value: an operating-system code or a kind with a message.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "error/error_kind.h"

namespace tovik {

/// Why an operation failed: either an operating-system error code, whose kind and message the
/// platform gives, or a kind and a message of the tool's own. Every failing operation returns one
/// in its IoResult, and the run ends with it reported once.
class IoError {
 public:
  /// An error the operating system reported with `code`; its kind is derived from the code.
  static IoError from_os_code(std::int32_t code);
  /// An error of the system's own, with a UTF-8 message.
  static IoError custom(ErrorKind kind, std::string message);

  /// Returns the kind: the stored one, or the kind the table of this platform's codes gives.
  ErrorKind kind() const;
  /// Returns true when the error carries an operating-system code.
  bool is_os_error() const { return std::holds_alternative<OsCode>(payload_); }
  /// Returns the operating-system code; only meaningful when is_os_error().
  std::int32_t os_code() const;
  /// Returns the custom message; empty for an operating-system error.
  std::string_view message() const;

  /// Returns the record rendering, e.g. `Custom { kind: UnexpectedEof, error: "Empty file" }`.
  /// `os_message` is the system's text for the code of an operating-system error, quoted into
  /// its rendering; a custom error does not use it.
  std::string render(std::string_view os_message) const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  struct OsCode {
    std::int32_t code;
    friend bool operator==(const OsCode&, const OsCode&) = default;
  };
  struct Custom {
    ErrorKind kind;
    std::string message;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  explicit IoError(std::variant<OsCode, Custom> payload) : payload_(std::move(payload)) {}

  std::variant<OsCode, Custom> payload_;
};

/// The value of an operation that can fail, or its error. It cannot be dropped: a call whose
/// result is ignored does not compile under -Werror, so a forgotten TRY is caught.
template <typename T>
class [[nodiscard]] IoResult : public std::expected<T, IoError> {
  using Base = std::expected<T, IoError>;

 public:
  using Base::Base;

  // Comparisons whose first operand matches exactly, so that they win over the library's
  // templates for the base class, which would otherwise be ambiguous with each other.
  friend bool operator==(const IoResult& a, const IoResult& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
  friend bool operator==(const IoResult& a, const std::unexpected<IoError>& b) {
    return static_cast<const Base&>(a) == b;
  }
  template <typename U>
  requires(!std::is_void_v<T> && !std::is_same_v<U, IoResult> &&
           !std::is_same_v<U, std::unexpected<IoError>>) friend bool
  operator==(const IoResult& a, const U& value) {
    return a.has_value() && *a == value;
  }
};

}  // namespace tovik
