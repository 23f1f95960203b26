// IoError, the system's one error value: an operating-system code or a kind with a message.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "error/error_kind.h"

namespace tovik {

class IoError {
 public:
  /// An error the operating system reported with `code`; its kind is derived from the code.
  static IoError from_os_code(std::int32_t code);
  /// An error of the system's own, with a UTF-8 message.
  static IoError custom(ErrorKind kind, std::string message);

  /// Returns the kind: the stored one, or the platform table's kind for the code.
  ErrorKind kind() const;
  /// Returns true when the error carries an operating-system code.
  bool is_os_error() const { return std::holds_alternative<OsCode>(payload_); }
  /// Returns the operating-system code; only meaningful when is_os_error().
  std::int32_t os_code() const;
  /// Returns the custom message; empty for an operating-system error.
  std::string_view message() const;

  /// Returns the record rendering, e.g. `Custom { kind: UnexpectedEof, error: "Empty file" }`.
  std::string render() const;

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

template <typename T>
using IoResult = std::expected<T, IoError>;

}  // namespace tovik
