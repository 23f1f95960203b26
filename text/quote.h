// Quoting of a message text for the error report, with its special characters escaped.
#pragma once

#include <string>
#include <string_view>

#include "text/text_sink.h"

namespace tovik {

/// Writes `utf8_text` to `out` as quote returns it; allocates nothing of its own.
void quote_to(TextSink& out, std::string_view utf8_text);

/// A sink that passes each piece on to another with its special characters escaped as quote
/// escapes them, without the quotes, so that a text written in pieces is quoted as it goes. Each
/// piece must be valid UTF-8 on its own.
class EscapingSink final : public TextSink {
 public:
  explicit EscapingSink(TextSink& out) : out_(out) {}
  void append(std::string_view utf8_piece) override;

 private:
  TextSink& out_;
};

/// Returns `utf8_text` between double quotes, with backslash, double and single quote escaped by
/// a backslash, tab, carriage return and line feed as \t, \r and \n, and each non-printable or
/// Grapheme_Extend character as \u{hex}. `utf8_text` must be valid UTF-8; never fails.
std::string quote(std::string_view utf8_text);

}  // namespace tovik
