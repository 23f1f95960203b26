// The first place of a short text in a run of bytes, sixteen places at a time; the choice of the
// widest text search the processor runs.
#include "bytes/byte_find.h"

#include <cstdint>

#include "bytes/instruction_set.h"
#include "bytes/vector_load.h"

namespace tovik {
namespace {

// Sixteen bytes compared at once, in the compiler's vector form that every target has.
using Bytes16 = char __attribute__((vector_size(16)));
constexpr std::size_t lanes = sizeof(Bytes16);

Bytes16 load(const char* at) {
  return load_vector<Bytes16>(at);
}

}  // namespace

namespace portable_find {

const char* find_text(const char* begin, const char* end, std::string_view needle) {
  // A place is a candidate where the needle's first, second and last bytes all lie: three
  // comparisons of sixteen places, and the rest compared only there, which on text is rarely.
  const std::size_t last = needle.size() - 1;
  const Bytes16 first_byte = Bytes16{} + needle[0];
  const Bytes16 second_byte = Bytes16{} + needle[1];
  const Bytes16 last_byte = Bytes16{} + needle[last];
  const char* at = begin;
  for (; end - at >= static_cast<std::ptrdiff_t>(lanes + last); at += lanes) {
    const Bytes16 candidates =
        (load(at) == first_byte) & (load(at + 1) == second_byte) & (load(at + last) == last_byte);
    std::uint64_t halves[2];
    std::memcpy(halves, &candidates, sizeof halves);
    if ((halves[0] | halves[1]) == 0) {
      continue;
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      if (candidates[lane] != 0 && std::memcmp(at + lane, needle.data(), needle.size()) == 0) {
        return at + lane;
      }
    }
  }
  for (; end - at >= static_cast<std::ptrdiff_t>(needle.size()); ++at) {
    if (std::memcmp(at, needle.data(), needle.size()) == 0) {
      return at;
    }
  }
  return end;
}

}  // namespace portable_find

const char* find_text(const char* begin, const char* end, std::string_view needle) {
  static const auto chosen = first_run_by_processor(text_searches()).find;
  return chosen(begin, end, needle);
}

}  // namespace tovik
