// Large text files for the fault tests: numbered lines whose expected output is easy to build.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tovik::testing {

/// Returns `count` lines "line 00000000 ..." of 64 bytes each, separator excluded.
inline std::vector<std::string> numbered_lines(std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%08zu", i);
    lines.push_back("line " + std::string(number) + " " +
                    std::string(50, static_cast<char>('a' + i % 26)));
  }
  return lines;
}

/// Returns the lines joined, each followed by `separator`.
inline std::string joined(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  text.reserve(lines.size() * (lines.empty() ? 0 : lines[0].size() + separator.size()));
  for (const std::string& line : lines) {
    text += line;
    text += separator;
  }
  return text;
}

/// Returns what end prints for the lines: the last first, each followed by a line feed.
inline std::string last_first(const std::vector<std::string>& lines) {
  std::string text;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    text += *line;
    text += '\n';
  }
  return text;
}

}  // namespace tovik::testing
