// Fuzz target: the UTF-8 check, and each of its fast verdicts, against a decoder written from the
// code-point ranges, one code point at a time: the same bytes accepted, and the same index and
// length on failure. The decoder is the target's own on purpose, an independent reference for the
// one in text/.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string_view>

#include "bytes/instruction_set.h"
#include "text/utf8.h"
#include "text/utf8_verdict.h"

namespace {

// The code points an encoding of `length` bytes may carry: not overlong, no surrogate, none above
// U+10FFFF. Two ranges each (the second may be empty).
struct Ranges {
  char32_t low1, high1, low2, high2;
};

Ranges ranges_for(int length) {
  switch (length) {
    case 2:
      return {0x80, 0x7FF, 1, 0};
    case 3:
      return {0x800, 0xD7FF, 0xE000, 0xFFFF};
    default:
      return {0x10000, 0x10FFFF, 1, 0};
  }
}

bool overlaps(char32_t low, char32_t high, char32_t range_low, char32_t range_high) {
  return range_low <= range_high && low <= range_high && range_low <= high;
}

// Returns true when the first `known` bytes of a `length`-byte sequence (the lead and known - 1
// continuation bytes) begin the encoding of some code point the length may carry: the bytes still
// to come range from 0x80 to 0xBF, so the code points they could complete form one range.
bool can_begin_code_point(const unsigned char* bytes, int known, int length) {
  char32_t low = bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    low = (low << 6) | (i < known ? (bytes[i] & 0x3F) : 0);
  }
  const char32_t high = low | ((char32_t{1} << (6 * (length - known))) - 1);
  const Ranges ranges = ranges_for(length);
  return overlaps(low, high, ranges.low1, ranges.high1) ||
         overlaps(low, high, ranges.low2, ranges.high2);
}

int sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

// The reference: walks the bytes one code point at a time. On failure, the index of the first
// byte that is not part of a well-formed prefix, and the length of the maximal subpart there (the
// longest run that begins some well-formed sequence, at least one byte), or 0 when the bytes end
// inside a sequence that is well-formed so far.
std::expected<void, tovik::Utf8Error> reference_check(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const int length = sequence_length(bytes[at]);
    if (length == 0 || !can_begin_code_point(bytes + at, 1, length)) {
      return std::unexpected(tovik::Utf8Error{at, 1});
    }
    for (int known = 1; known < length; ++known) {
      if (at + known == size) {
        return std::unexpected(tovik::Utf8Error{at, 0});
      }
      const unsigned char next = bytes[at + known];
      if ((next & 0xC0) != 0x80 || !can_begin_code_point(bytes + at, known + 1, length)) {
        return std::unexpected(tovik::Utf8Error{at, static_cast<std::size_t>(known)});
      }
    }
    at += static_cast<std::size_t>(length);
  }
  return {};
}

[[noreturn]] void report_mismatch(const char* what, std::string_view text) {
  std::fprintf(stderr, "utf8 mismatch: %s; input of %zu bytes:", what, text.size());
  for (const char byte : text) {
    std::fprintf(stderr, " %02x", static_cast<unsigned char>(byte));
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto checked = tovik::check_utf8(text);
  const auto expected = reference_check(text);
  if (checked.has_value() != expected.has_value()) {
    report_mismatch(
        checked ? "accepted what the reference rejects" : "rejected what the reference accepts",
        text);
  }
  // The check asks one verdict; every verdict this processor runs must give the same.
  for (const tovik::Utf8Verdict& verdict : tovik::utf8_verdicts()) {
    if (tovik::processor_runs(verdict.set) && verdict.judge(text) != expected.has_value()) {
      const std::string_view name = tovik::instruction_set_name(verdict.set);
      std::fprintf(stderr, "the %.*s verdict\n", static_cast<int>(name.size()), name.data());
      report_mismatch("a verdict differs from the reference", text);
    }
  }
  if (checked) {
    return 0;
  }
  if (checked.error() != expected.error()) {
    std::fprintf(stderr, "check_utf8: index %zu length %zu; reference: index %zu length %zu\n",
                 checked.error().valid_up_to, checked.error().error_len,
                 expected.error().valid_up_to, expected.error().error_len);
    report_mismatch("different index or length", text);
  }
  // The bytes before the index are well-formed on their own, and an incomplete sequence is one
  // that runs to the end.
  const std::size_t index = checked.error().valid_up_to;
  if (!tovik::check_utf8(text.substr(0, index))) {
    report_mismatch("the bytes before the index are not accepted", text);
  }
  if (checked.error().error_len == 0 && size - index > 3) {
    report_mismatch("an incomplete sequence longer than three bytes", text);
  }
  return 0;
}
