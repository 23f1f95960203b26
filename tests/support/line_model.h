// The line rules in a few lines of plain code, for the reader's results to be compared against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::testing {

struct ModelLine {
  std::uint64_t begin;
  std::uint64_t end;  // offset of the separator, or the content's length
  std::string text;
  friend bool operator==(const ModelLine&, const ModelLine&) = default;
};

/// Where a model line lies: its text is the content's bytes from begin to end.
struct LineBounds {
  std::uint64_t begin;
  std::uint64_t end;  // offset of the separator, or the content's length
};

/// Puts into `lines` the bounds of the lines as reading forwards gives them: split at each line
/// feed, a carriage return just before a line feed dropped with it, and the empty line after a
/// final separator kept. What `lines` held is cleared first and its storage kept, so a caller
/// that models many contents allocates once.
void model_line_bounds(std::string_view content, std::vector<LineBounds>& lines);

/// Returns the lines of model_line_bounds, each with its text.
std::vector<ModelLine> model_lines(std::string_view content);

/// Returns the lines as reading backwards from the end gives them, last first: the forward lines
/// reversed, without the empty line after a final separator.
std::vector<ModelLine> model_lines_backward(std::string_view content);

/// Returns the index in model_lines(content) of the line that holds byte `offset`, its separator
/// included.
std::size_t model_line_at(std::string_view content, std::uint64_t offset);

}  // namespace tovik::testing
