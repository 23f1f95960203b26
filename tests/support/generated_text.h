// Generated files for the differential tests of the reader's faster paths: short pieces and long
// runs, with separators, carriage returns and bad bytes anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace tovik::testing {

/// Returns `size` bytes drawn by `random` from `alphabet`, each of its bytes as likely as the
/// others.
inline std::string drawn_bytes(std::mt19937& random, std::size_t size,
                               const std::string& alphabet) {
  std::string bytes(size, ' ');
  for (char& byte : bytes) {
    byte = alphabet[random() % alphabet.size()];
  }
  return bytes;
}

/// Returns a file of 1 to 40 pieces drawn by `random`: letters, carriage returns, line feeds and
/// CRLF, two-byte and three-byte characters, a byte that is never UTF-8, and runs of 20 to 219
/// bytes. Short pieces put separators, carriage returns and bad bytes on every chunk and window
/// edge as the files vary; long runs make lines that cross windows or are read from the file
/// itself.
inline std::string generated_file(std::mt19937& random) {
  const char* pieces[] = {"a", "b", "\r", "\n", "\r\n", "\n\n", "\xc3\xa9", "\xe2\x82\xac", "\xff"};
  std::string content;
  const int length = 1 + static_cast<int>(random() % 40);
  for (int i = 0; i < length; ++i) {
    const std::uint32_t choice = random() % 12;
    // Bad bytes are rarer, so that most walks go some way before one stops them.
    if (choice == 8 && random() % 3 != 0) {
      continue;
    }
    content += choice < 9 ? std::string(pieces[choice]) : std::string(20 + random() % 200, 'x');
  }
  return content.empty() ? "\n" : content;
}

/// Returns a run of 1 to 400 empty lines drawn by `random`: all ending in LF, all in CRLF, or
/// mixed, among them lines of a lone carriage return, which is text: long runs of lines that go
/// out as a line feed each.
inline std::string generated_empty_lines(std::mt19937& random) {
  const char* lines[] = {"\n", "\r\n", "\r\r\n"};
  const std::uint32_t kind = random() % 3;
  std::string run;
  const std::uint32_t count = 1 + random() % 400;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t choice = random() % 8;
    run += lines[kind < 2 ? kind : choice < 4 ? 0 : choice < 7 ? 1 : 2];
  }
  return run;
}

}  // namespace tovik::testing
