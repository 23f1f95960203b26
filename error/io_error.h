// IoError, the system's one error value: an operating-system code or a kind with a message.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "error/error_kind.h"
#include "text/text_sink.h"

namespace tovik {

/// The most numbers one message of the system's own can name.
inline constexpr std::size_t max_message_numbers = 4;

// Called only where a message's "{}" and its numbers disagree: it is no constant expression, so
// the disagreement stops the build.
void message_placeholders_differ_from_its_numbers();

/// The fixed text of a message of the system's own, in which each "{}" stands for one of the
/// `Count` numbers given beside it. It is made from a string literal as the program is compiled,
/// and a text whose "{}" are not `Count` does not compile.
template <std::size_t Count>
class MessageFormat {
 public:
  template <std::size_t Size>
  // Not explicit: the literal at the call stands for its format, as std::format's does.
  consteval MessageFormat(const char (&text)[Size]) : text_(text, Size - 1) {
    std::size_t placeholders = 0;
    for (std::size_t at = text_.find("{}"); at != std::string_view::npos;
         at = text_.find("{}", at + 2)) {
      ++placeholders;
    }
    if (placeholders != Count || Count > max_message_numbers) {
      message_placeholders_differ_from_its_numbers();
    }
  }

  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

/// Why an operation failed: either an operating-system error code, whose kind and message the
/// platform gives, or a kind and a message of the tool's own. Every failing operation returns one
/// in its IoResult, and the run ends with it reported once. Making, copying and comparing one
/// allocates nothing, so a failure path never runs out of memory on its way to the report.
class IoError {
 public:
  /// An error the operating system reported with `code`; its kind is derived from the code.
  static IoError from_os_code(std::int32_t code);
  /// An error of the system's own: the fixed UTF-8 text `format` with each "{}" in it replaced,
  /// in order, by one of `numbers` in decimal when the message is written out.
  template <std::unsigned_integral... Numbers>
  static IoError custom(ErrorKind kind, MessageFormat<sizeof...(Numbers)> format,
                        Numbers... numbers) {
    return IoError(Custom{kind, format.text(), {static_cast<std::uint64_t>(numbers)...}});
  }

  /// Returns the kind: the stored one, or the kind the table of this platform's codes gives.
  ErrorKind kind() const;
  /// Returns the operating-system code, or nothing for an error of the system's own.
  std::optional<std::int32_t> os_code() const;
  /// Returns the custom message with its numbers written in; empty for an operating-system error.
  std::string message() const;

  /// Returns the record rendering, e.g. `Custom { kind: UnexpectedEof, error: "Empty file" }`.
  /// `os_message` is the system's text for the code of an operating-system error, quoted into
  /// its rendering; a custom error does not use it.
  std::string render(std::string_view os_message) const;
  /// Writes the rendering that render returns to `out`; allocates nothing of its own.
  void render_to(TextSink& out, std::string_view os_message) const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  struct OsCode {
    std::int32_t code;
    friend bool operator==(const OsCode&, const OsCode&) = default;
  };
  struct Custom {
    ErrorKind kind;
    // A string literal's text: it lives as long as the program.
    std::string_view format;
    // The numbers the format names, in order; those it does not name are zero.
    std::array<std::uint64_t, max_message_numbers> numbers;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  explicit IoError(std::variant<OsCode, Custom> payload) : payload_(payload) {}
  /// Writes the custom message with its numbers written in to `out`.
  void message_to(TextSink& out) const;

  std::variant<OsCode, Custom> payload_;
};

static_assert(std::is_trivially_copyable_v<IoError>, "an error must be copied without allocating");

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
