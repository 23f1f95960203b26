// The UTF-8 well-formedness check, following the Unicode Standard's table of well-formed byte
// sequences: each lead byte fixes the sequence length and the range its second byte must lie in.
#include "reader/utf8.h"

#include <cstring>

namespace tovik {
namespace {

struct LeadRule {
  std::uint8_t length;  // 0: the byte cannot start a sequence
  std::uint8_t second_low;
  std::uint8_t second_high;
};

constexpr LeadRule lead_rule(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return {2, 0x80, 0xBF};
  if (lead == 0xE0)
    return {3, 0xA0, 0xBF};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
    return {3, 0x80, 0xBF};
  if (lead == 0xED)
    return {3, 0x80, 0x9F};
  if (lead == 0xF0)
    return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3)
    return {4, 0x80, 0xBF};
  if (lead == 0xF4)
    return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

constexpr bool is_continuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Lines are mostly ASCII: skip eight bytes at a time while none has its high bit set.
std::size_t skip_ascii(const unsigned char* bytes, std::size_t from, std::size_t size) {
  while (from + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + from, sizeof word);
    if (word & 0x8080808080808080ULL) {
      break;
    }
    from += 8;
  }
  while (from < size && bytes[from] < 0x80) {
    ++from;
  }
  return from;
}

}  // namespace

std::string Utf8Error::describe() const {
  if (error_len == 0) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
  }
  return "invalid utf-8 sequence of " + std::to_string(error_len) + " bytes from index " +
         std::to_string(valid_up_to);
}

std::expected<void, Utf8Error> check_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = skip_ascii(bytes, 0, size);
  while (i < size) {
    const LeadRule rule = lead_rule(bytes[i]);
    if (rule.length == 0) {
      return std::unexpected(Utf8Error{i, 1});
    }
    if (i + 1 == size) {
      return std::unexpected(Utf8Error{i, 0});
    }
    if (bytes[i + 1] < rule.second_low || bytes[i + 1] > rule.second_high) {
      return std::unexpected(Utf8Error{i, 1});
    }
    for (std::size_t k = 2; k < rule.length; ++k) {
      if (i + k == size) {
        return std::unexpected(Utf8Error{i, 0});
      }
      if (!is_continuation(bytes[i + k])) {
        return std::unexpected(Utf8Error{i, k});
      }
    }
    i = skip_ascii(bytes, i + rule.length, size);
  }
  return {};
}

}  // namespace tovik
