// The line model: splitting a whole string the obvious way.
#include "tests/support/line_model.h"

namespace tovik::testing {

// One forward pass finds the bounds; the text and the backward order are derived from them.
// model_line_at counts line feeds separately and still agrees, because each feed closes one line.
void model_line_bounds(std::string_view content, std::vector<LineBounds>& lines) {
  lines.clear();
  std::uint64_t begin = 0;
  for (std::uint64_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n') {
      // The test against begin keeps the look back inside the current line. For "a\r\n" the end is
      // 1, not 2.
      const std::uint64_t end = (i > begin && content[i - 1] == '\r') ? i - 1 : i;
      lines.push_back({begin, end});
      begin = i + 1;
    }
  }
  // This runs even when nothing is left: "a\n" gives {0,1} and {2,2}, and empty content gives
  // {0,0}.
  lines.push_back({begin, content.size()});
}

std::vector<ModelLine> model_lines(std::string_view content) {
  std::vector<LineBounds> bounds;
  model_line_bounds(content, bounds);
  std::vector<ModelLine> lines;
  lines.reserve(bounds.size());
  for (const auto& [begin, end] : bounds) {
    lines.push_back({begin, end, std::string(content.substr(begin, end - begin))});
  }
  return lines;
}

std::vector<ModelLine> model_lines_backward(std::string_view content) {
  std::vector<ModelLine> lines = model_lines(content);
  if (!content.empty() && content.back() == '\n') {
    lines.pop_back();
  }
  return {lines.rbegin(), lines.rend()};
}

std::size_t model_line_at(std::string_view content, std::uint64_t offset) {
  std::size_t index = 0;
  // A feed at offset itself is not counted, so it belongs to the line it ends.
  for (std::uint64_t i = 0; i < offset; ++i) {
    if (content[i] == '\n') {
      ++index;
    }
  }
  return index;
}

}  // namespace tovik::testing
