// Writes a deterministic text file of a given size for the benchmarks: lines of mixed length, short
// lines only, CSV rows, JSON lines, minified JSON documents or mostly empty lines, with LF or CRLF
// separators and three planted search prefixes; or an application log. Prints the length of the
// longest line it wrote, its separator left out.
//
// Usage: generate_lines SIZE lf|crlf mixed|short|csv|json|docs|empty OUTPUT
//        generate_lines SIZE mixed log OUTPUT
//
// Mixed lines are 0 to 2000 bytes long, mostly under 80, with about a fifth of their characters
// outside ASCII; short lines 1 to 16 bytes. CSV rows are 5 to 30 bytes of ASCII: a row number and
// fields of lower-case letters and digits. JSON lines are objects of 200 to 1,500 bytes whose
// text is words, a fifth of them outside ASCII. Documents are minified JSON objects of 1 to 5 MB
// (no more than a sixteenth of SIZE, so that a small file holds several), each an array of items
// of words. Mostly empty lines: 85% of them are empty, the rest mixed lines of 1 to 80 bytes. The
// log's lines begin with a date and time that
// only grows ("2026-03-01 00:00:00.000 INFO [http] ..."), are 40 to 400 bytes long, one in eight
// ends with CRLF and the rest with LF, and about one in ten holds non-ASCII text.
//
// The same arguments give the same bytes on every machine. The file is exactly SIZE bytes and ends
// with a separator. Outside the log no generated line begins with an upper-case letter, so only
// the planted lines begin with "TOVIK": line 6 begins with "TOVIK-START", the first line that
// starts at or after the middle of the file begins with "TOVIK-MIDDLE", and no line begins with
// "TOVIK-NONE".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// Collects lines and writes them to the file a mebibyte at a time.
class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* out) : out_(out) {}

  /// Adds `line` and its separator; returns false when a write fails.
  bool add(std::string_view line, std::string_view separator) {
    longest_ = std::max<std::uint64_t>(longest_, line.size());
    block_ += line;
    block_ += separator;
    written_ += line.size() + separator.size();
    return block_.size() < (1u << 20) || flush();
  }

  /// Writes what is held; returns false when the write fails.
  bool flush() {
    const bool whole = std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size();
    block_.clear();
    return whole;
  }

  std::uint64_t written() const { return written_; }
  std::uint64_t longest() const { return longest_; }

 private:
  std::FILE* out_;
  std::string block_;
  std::uint64_t written_ = 0;
  std::uint64_t longest_ = 0;
};

// Writes the application log of `size` bytes.
bool write_log(BlockWriter& out, std::uint64_t size) {
  Random random(0x5EED0003);
  std::string line;
  std::uint64_t ms = 0;
  while (out.written() < size) {
    ms += random.below(40);
    const std::string_view separator = random.below(8) == 0 ? "\r\n" : "\n";
    std::uint64_t length = 40 + random.below(361);
    const std::uint64_t left = size - out.written();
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
    if (!out.add(line, separator)) {
      return false;
    }
  }
  return out.flush();
}

std::uint64_t csv_length(Random& random) {
  return 5 + random.below(26);
}

// Appends a CSV row until `line` is `length` bytes long: the row's number, then fields of one to
// six lower-case letters and digits, the last one cut where the length ends.
void append_csv_row(std::string& line, Random& random, std::uint64_t row, std::uint64_t length) {
  constexpr std::string_view field_bytes = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string number = std::to_string(row);
  if (line.size() + number.size() <= length) {
    line += number;
  }
  while (line.size() < length) {
    line += ',';
    for (std::uint64_t n = 1 + random.below(6); n > 0 && line.size() < length; --n) {
      line += field_bytes[random.below(field_bytes.size())];
    }
  }
  line.resize(static_cast<std::size_t>(length));
}

std::uint64_t json_length(Random& random) {
  return 200 + random.below(1301);
}

// Appends a JSON object until `line` is `length` bytes long: an id, a user and a text of words, a
// fifth of them outside ASCII, made up with "x" before its closing quote. A line too short for
// the object (only the last line can be) is its ASCII start, cut.
void append_json_object(std::string& line, Random& random, std::uint64_t row,
                        std::uint64_t length) {
  line += "{\"id\":" + std::to_string(row) + ",\"user\":\"u" + std::to_string(random.below(5000)) +
          "\",\"text\":\"";
  constexpr std::string_view end = "\"}";
  if (line.size() + end.size() > length) {
    line.resize(static_cast<std::size_t>(length));
    return;
  }
  const char* space = "";
  while (true) {
    const std::string_view word =
        random.below(5) == 0 ? other_words[random.below(8)] : ascii_words[random.below(32)];
    if (line.size() + 1 + word.size() + end.size() > length) {
      break;
    }
    line += space;
    line += word;
    space = " ";
  }
  line.append(static_cast<std::size_t>(length) - end.size() - line.size(), 'x');
  line += end;
}

std::uint64_t document_length(Random& random, std::uint64_t size) {
  return std::min<std::uint64_t>(1'000'000 + random.below(4'000'001), size / 16);
}

// Appends a minified JSON document until `line` is `length` bytes long: an id, then an array of
// items, each a number, a tag and a text of words (a fifth of them outside ASCII), made up with
// spaces before the array's end. A line too short for the document is its ASCII start, cut.
void append_document(std::string& line, Random& random, std::uint64_t row, std::uint64_t length) {
  line += "{\"id\":" + std::to_string(row) + ",\"items\":[";
  constexpr std::string_view end = "]}";
  if (line.size() + end.size() > length) {
    line.resize(static_cast<std::size_t>(length));
    return;
  }
  std::string item;
  std::string_view comma;
  while (true) {
    item = comma;
    item += "{\"n\":" + std::to_string(random.below(100000)) + ",\"tag\":\"";
    item += ascii_words[random.below(32)];
    item += "\",\"text\":\"";
    for (std::uint64_t words = 3 + random.below(12); words > 0; --words) {
      item += random.below(5) == 0 ? other_words[random.below(8)] : ascii_words[random.below(32)];
      item += words > 1 ? " " : "\"}";
    }
    if (line.size() + item.size() + end.size() > length) {
      break;
    }
    line += item;
    comma = ",";
  }
  line.append(static_cast<std::size_t>(length) - end.size() - line.size(), ' ');
  line += end;
}

// Returns a content length of a file of mostly empty lines: 0 for 85% of lines.
std::uint64_t mostly_empty_length(Random& random) {
  return random.below(100) < 85 ? 0 : 1 + random.below(80);
}

int fail(const char* message) {
  std::fprintf(stderr, "generate_lines: %s\n", message);
  return 2;
}

enum class Kind { mixed, short_lines, csv, json, documents, mostly_empty, log };

std::optional<Kind> kind_named(std::string_view name) {
  constexpr std::pair<std::string_view, Kind> kinds[] = {
      {"mixed", Kind::mixed}, {"short", Kind::short_lines}, {"csv", Kind::csv},
      {"json", Kind::json},   {"docs", Kind::documents},    {"empty", Kind::mostly_empty},
      {"log", Kind::log},
  };
  for (const auto& [known, kind] : kinds) {
    if (name == known) {
      return kind;
    }
  }
  return std::nullopt;
}

std::uint64_t seed_of(Kind kind) {
  switch (kind) {
    case Kind::mixed:
      return 0x5EED0001;
    case Kind::short_lines:
      return 0x5EED0002;
    case Kind::csv:
      return 0x5EED0004;
    case Kind::json:
      return 0x5EED0005;
    case Kind::documents:
      return 0x5EED0006;
    case Kind::mostly_empty:
      return 0x5EED0007;
    case Kind::log:
      break;
  }
  return 0x5EED0003;
}

// Writes `size` bytes of lines of `kind` (any but the log), with the planted prefixes.
bool write_lines(BlockWriter& out, std::uint64_t size, std::string_view separator, Kind kind) {
  Random random(seed_of(kind));
  const std::string pool =
      kind == Kind::mixed || kind == Kind::short_lines || kind == Kind::mostly_empty
          ? text_pool(random, 4u << 20)
          : std::string();
  std::string line;
  std::uint64_t line_number = 0;
  bool middle_planted = false;
  while (out.written() < size) {
    ++line_number;
    line.clear();
    if (line_number == 6) {
      line = "TOVIK-START ";
    } else if (!middle_planted && out.written() >= size / 2) {
      line = "TOVIK-MIDDLE ";
      middle_planted = true;
    }
    const std::uint64_t content = kind == Kind::mixed          ? mixed_length(random)
                                  : kind == Kind::short_lines  ? short_length(random)
                                  : kind == Kind::csv          ? csv_length(random)
                                  : kind == Kind::documents    ? document_length(random, size)
                                  : kind == Kind::mostly_empty ? mostly_empty_length(random)
                                                               : json_length(random);
    std::uint64_t length = line.size() + content;
    const std::uint64_t left = size - out.written();
    // The last line takes up exactly what is left, so that the file has the size asked for.
    if (length + 2 * separator.size() + 1 > left) {
      length = left - separator.size();
    }
    if (kind == Kind::csv) {
      append_csv_row(line, random, line_number, length);
    } else if (kind == Kind::json) {
      append_json_object(line, random, line_number, length);
    } else if (kind == Kind::documents) {
      append_document(line, random, line_number, length);
    } else {
      append_text(line, random, pool, length);
    }
    if (!out.add(line, separator)) {
      return false;
    }
  }
  return out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* usage =
      "usage: generate_lines SIZE lf|crlf mixed|short|csv|json|docs|empty OUTPUT";
  if (argc != 5) {
    return fail(usage);
  }
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10);
  const std::string_view separator = std::strcmp(argv[2], "crlf") == 0 ? "\r\n" : "\n";
  const std::optional<Kind> kind = kind_named(argv[3]);
  if (!kind) {
    return fail(usage);
  }
  if (size < 64) {
    return fail("SIZE must be at least 64");
  }
  std::FILE* file = std::fopen(argv[4], "wb");
  if (file == nullptr) {
    return fail("cannot open OUTPUT");
  }
  BlockWriter out(file);
  const bool written =
      *kind == Kind::log ? write_log(out, size) : write_lines(out, size, separator, *kind);
  if (!written || std::fclose(file) != 0) {
    return fail("cannot write OUTPUT");
  }
  std::printf("%llu\n", static_cast<unsigned long long>(out.longest()));
  return 0;
}
