// Writes a deterministic text file of a given size for the benchmarks: lines of mixed length, or
// of short lines only, with LF or CRLF separators, and three planted search prefixes.
//
// Usage: generate_lines SIZE lf|crlf mixed|short OUTPUT
//
// The same arguments give the same bytes on every machine. The file is exactly SIZE bytes and ends
// with a separator. No generated line holds an upper-case letter, so only the planted lines begin
// with "TOVIK": line 6 begins with "TOVIK-START", the first line that starts at or after the
// middle of the file begins with "TOVIK-MIDDLE", and no line begins with "TOVIK-NONE".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// splitmix64: a tiny generator whose sequence is fixed by its seed alone.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// Returns a value from 0 to n - 1 (n at most 2^32; the slight bias does not matter here).
  std::uint64_t below(std::uint64_t n) { return ((next() >> 32) * n) >> 32; }

 private:
  std::uint64_t state_;
};

// Mostly lower-case ASCII words, with a few two-, three- and four-byte characters; 32 of them,
// so that five random bits pick one.
// clang-format off
constexpr std::string_view pieces[32] = {
    "a", "e", "i", "o", "u", "n", "r", "s", "t", "l", "d", "m", "k", "p", "g", "h",
    "0", "7", " ", " ", " ", " ", ",", ".", "-", "y", "\xc3\xa9", "\xc3\xbc", "\xc3\xb1",
    "\xe2\x82\xac", "\xe2\x80\x94", "\xf0\x9f\x98\x80",
};
// clang-format on

// Returns a content length: mostly short lines, some longer than a 200-byte chunk, a few long.
std::uint64_t mixed_length(Random& random) {
  const std::uint64_t kind = random.below(100);
  if (kind < 70) {
    return random.below(81);
  }
  if (kind < 95) {
    return 80 + random.below(221);
  }
  return 300 + random.below(1701);
}

std::uint64_t short_length(Random& random) {
  return 1 + random.below(16);
}

// Returns `size` bytes of text made of random pieces, to cut lines from.
std::string text_pool(Random& random, std::size_t size) {
  std::string pool;
  while (pool.size() < size) {
    std::uint64_t bits = random.next();
    for (int i = 0; i < 12; ++i, bits >>= 5) {
      pool += pieces[bits & 31];
    }
  }
  return pool;
}

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Appends text until `line` is `length` bytes long: a run of the pool from a random character on,
// cut before any character that would not fit, and made up with "x".
void append_text(std::string& line, Random& random, const std::string& pool, std::uint64_t length) {
  const std::size_t wanted = static_cast<std::size_t>(length) - line.size();
  std::size_t from = static_cast<std::size_t>(random.below(pool.size() - wanted - 4));
  while (is_continuation(pool[from])) {
    ++from;
  }
  std::size_t to = from + wanted;
  while (is_continuation(pool[to])) {
    --to;
  }
  line.append(pool, from, to - from);
  line.append(wanted - (to - from), 'x');
}

int fail(const char* message) {
  std::fprintf(stderr, "generate_lines: %s\n", message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    return fail("usage: generate_lines SIZE lf|crlf mixed|short OUTPUT");
  }
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10);
  const bool crlf = std::strcmp(argv[2], "crlf") == 0;
  const bool short_lines = std::strcmp(argv[3], "short") == 0;
  const std::string_view separator = crlf ? "\r\n" : "\n";
  if (size < 64) {
    return fail("SIZE must be at least 64");
  }
  std::FILE* out = std::fopen(argv[4], "wb");
  if (out == nullptr) {
    return fail("cannot open OUTPUT");
  }

  Random random(short_lines ? 0x5EED0002 : 0x5EED0001);
  const std::string pool = text_pool(random, 4u << 20);
  std::string block;
  std::string line;
  std::uint64_t written = 0;
  std::uint64_t line_number = 0;
  bool middle_planted = false;
  while (written < size) {
    ++line_number;
    line.clear();
    if (line_number == 6) {
      line = "TOVIK-START ";
    } else if (!middle_planted && written >= size / 2) {
      line = "TOVIK-MIDDLE ";
      middle_planted = true;
    }
    std::uint64_t length =
        line.size() + (short_lines ? short_length(random) : mixed_length(random));
    const std::uint64_t left = size - written;
    // The last line takes up exactly what is left, so that the file has the size asked for.
    if (length + 2 * separator.size() + 1 > left) {
      length = left - separator.size();
    }
    append_text(line, random, pool, length);
    block += line;
    block += separator;
    written += line.size() + separator.size();
    if (block.size() >= (1u << 20) || written >= size) {
      if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
        return fail("cannot write OUTPUT");
      }
      block.clear();
    }
  }
  if (std::fclose(out) != 0) {
    return fail("cannot write OUTPUT");
  }
  return 0;
}
