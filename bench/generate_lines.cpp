// Writes a deterministic text file of a given size for the benchmarks: lines of mixed length, or
// of short lines only, with LF or CRLF separators, and three planted search prefixes; or an
// application log.
//
// Usage: generate_lines SIZE lf|crlf mixed|short OUTPUT
//        generate_lines SIZE mixed log OUTPUT
//
// The log's lines begin with a date and time that only grows ("2026-03-01 00:00:00.000 INFO
// [http] ..."), are 40 to 400 bytes long, one in eight ends with CRLF and the rest with LF, and
// about one in ten holds non-ASCII text.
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

// The words of a log message: mostly ASCII, a few with accented letters, CJK or an em dash.
// clang-format off
constexpr std::string_view ascii_words[32] = {
    "request", "completed", "in", "ms", "user", "id=", "session", "started", "GET", "POST",
    "/api/v1/orders", "/health", "status=200", "status=404", "bytes=", "cache", "miss", "hit",
    "retrying", "connection", "pool", "exhausted", "timeout", "after", "queue", "depth", "job",
    "scheduled", "token", "refreshed", "for", "tenant",
};
constexpr std::string_view other_words[8] = {
    "M\xc3\xbcller", "caf\xc3\xa9", "Z\xc3\xbcrich", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
    "\xe2\x80\x94", "\xe2\x82\xac", "na\xc3\xafve", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
};
constexpr std::string_view levels[4] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
constexpr std::string_view components[8] = {
    "[http]", "[db.pool]", "[worker-1]", "[worker-2]", "[auth]", "[sched]", "[cache]",
    "[mailer]",
};
// clang-format on

// Appends "YYYY-MM-DD HH:MM:SS.mmm" for `ms` milliseconds after 2026-03-01 00:00:00 (days past
// the end of March run on as in a month of 31 days: only the order matters).
void append_time(std::string& line, std::uint64_t ms) {
  const std::uint64_t seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "2026-03-%02u %02u:%02u:%02u.%03u",
                static_cast<unsigned>(1 + seconds / 86400 % 31),
                static_cast<unsigned>(seconds / 3600 % 24),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                static_cast<unsigned>(ms % 1000));
  line += text;
}

// Returns one log line of `length` bytes (at least 40) without its separator.
void log_line(std::string& line, Random& random, std::uint64_t ms, std::uint64_t length) {
  append_time(line, ms);
  const std::uint64_t level = random.below(100);
  line += ' ';
  line += levels[level < 80 ? 0 : level < 90 ? 1 : level < 97 ? 2 : 3];
  line += ' ';
  line += components[random.below(8)];
  const bool other_text = random.below(10) == 0;
  while (true) {
    const std::string_view word = other_text && random.below(4) == 0
                                      ? other_words[random.below(8)]
                                      : ascii_words[random.below(32)];
    if (line.size() + 1 + word.size() > length) {
      break;
    }
    line += ' ';
    line += word;
  }
  line.append(static_cast<std::size_t>(length) - line.size(), '.');
}

// Writes the application log of `size` bytes.
bool write_log(std::FILE* out, std::uint64_t size) {
  Random random(0x5EED0003);
  std::string block;
  std::string line;
  std::uint64_t written = 0;
  std::uint64_t ms = 0;
  while (written < size) {
    ms += random.below(40);
    const std::string_view separator = random.below(8) == 0 ? "\r\n" : "\n";
    std::uint64_t length = 40 + random.below(361);
    const std::uint64_t left = size - written;
    // The last line takes up exactly what is left, so that the file has the size asked for.
    if (length + separator.size() + 40 + 2 > left) {
      length = left - separator.size();
    }
    line.clear();
    if (length >= 40) {
      log_line(line, random, ms, length);
    } else {
      line.append(static_cast<std::size_t>(length), '.');
    }
    block += line;
    block += separator;
    written += line.size() + separator.size();
    if (block.size() >= (1u << 20) || written >= size) {
      if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
        return false;
      }
      block.clear();
    }
  }
  return true;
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
  if (std::strcmp(argv[3], "log") == 0) {
    if (!write_log(out, size) || std::fclose(out) != 0) {
      return fail("cannot write OUTPUT");
    }
    return 0;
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
