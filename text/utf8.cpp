// UTF-8. The well-formedness check follows the Unicode Standard's table of well-formed byte
// sequences as a state machine: each lead byte fixes the sequence length and the range its second
// byte must lie in, and each state says what the next byte may be.
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

namespace tovik {
namespace {

enum ByteClass : std::uint8_t {
  ascii,
  cont_80_8f,
  cont_90_9f,
  cont_a0_bf,
  never,  // C0, C1, F5..FF
  lead_2,
  lead_e0,
  lead_3,  // E1..EC, EE, EF
  lead_ed,
  lead_f0,
  lead_4,  // F1..F3
  lead_f4,
  class_count,
};

enum State : std::uint8_t {
  accept,
  reject,
  need_1,
  need_2,
  need_3,
  after_e0,
  after_ed,
  after_f0,
  after_f4,
  state_count,
};

constexpr ByteClass byte_class(int byte) {
  if (byte < 0x80)
    return ascii;
  if (byte < 0x90)
    return cont_80_8f;
  if (byte < 0xA0)
    return cont_90_9f;
  if (byte < 0xC0)
    return cont_a0_bf;
  if (byte < 0xC2)
    return never;
  if (byte < 0xE0)
    return lead_2;
  if (byte == 0xE0)
    return lead_e0;
  if (byte == 0xED)
    return lead_ed;
  if (byte < 0xF0)
    return lead_3;
  if (byte == 0xF0)
    return lead_f0;
  if (byte < 0xF4)
    return lead_4;
  if (byte == 0xF4)
    return lead_f4;
  return never;
}

constexpr std::array<ByteClass, 256> byte_classes = [] {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    classes[byte] = byte_class(byte);
  }
  return classes;
}();

constexpr std::array<std::array<State, class_count>, state_count> transitions = [] {
  std::array<std::array<State, class_count>, state_count> next{};
  for (auto& row : next) {
    row.fill(reject);
  }
  next[accept][ascii] = accept;
  next[accept][lead_2] = need_1;
  next[accept][lead_e0] = after_e0;
  next[accept][lead_3] = need_2;
  next[accept][lead_ed] = after_ed;
  next[accept][lead_f0] = after_f0;
  next[accept][lead_4] = need_3;
  next[accept][lead_f4] = after_f4;
  for (const ByteClass cont : {cont_80_8f, cont_90_9f, cont_a0_bf}) {
    next[need_1][cont] = accept;
    next[need_2][cont] = need_1;
    next[need_3][cont] = need_2;
  }
  next[after_e0][cont_a0_bf] = need_1;
  next[after_ed][cont_80_8f] = need_1;
  next[after_ed][cont_90_9f] = need_1;
  next[after_f0][cont_90_9f] = need_2;
  next[after_f0][cont_a0_bf] = need_2;
  next[after_f4][cont_80_8f] = need_2;
  return next;
}();

// Each byte's row packs, for every state, the next state's number times six at the state's own
// six bits; a state is kept as its number times six, in the low six bits of the row shifted to
// it. The step is then one shift of a row that does not depend on the state, by the state's six
// bits, which is what the processor's 64-bit shift takes of its count anyway: the loop's chain is
// one instruction per byte.
constexpr std::array<std::uint64_t, 256> packed_rows = [] {
  std::array<std::uint64_t, 256> rows{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int state = 0; state < state_count; ++state) {
      const std::uint64_t next = transitions[state][byte_classes[byte]];
      rows[byte] |= (next * 6) << (state * 6);
    }
  }
  return rows;
}();

constexpr std::uint64_t accept_state = std::uint64_t{accept} * 6;
constexpr std::uint64_t reject_state = std::uint64_t{reject} * 6;

// `state` is a shifted row as step returns it; its low six bits are the state.
constexpr std::uint64_t step(std::uint64_t state, unsigned char byte) {
  return packed_rows[byte] >> (state & 63);
}

constexpr bool in_state(std::uint64_t state, std::uint64_t wanted) {
  return (state & 63) == wanted;
}

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

std::uint64_t load_word(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Steps the state machine over `count` bytes, or over one of them when all are ASCII: the first
// then leaves a state between sequences as it is and rejects a sequence it cuts short, and the
// others change nothing after it. The branch is taken per block, not per byte, so it costs little
// on text of any mix; the loop over the block has no branch but its own.
template <std::size_t count>
std::uint64_t step_block(std::uint64_t state, const unsigned char* bytes) {
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < count; i += 8) {
    high |= load_word(bytes + i);
  }
  if ((high & high_bits) == 0) {
    return step(state, bytes[0]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    state = step(state, bytes[i]);
  }
  return state;
}

// The first fault, for the text that fails: the bytes from the start of the current sequence up
// to the byte that cannot follow them are its maximal subpart, at least one byte.
Utf8Error locate_fault(const unsigned char* bytes, std::size_t size) {
  std::uint64_t state = accept_state;
  std::size_t sequence_start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (in_state(state, accept_state)) {
      sequence_start = i;
    }
    state = step(state, bytes[i]);
    if (in_state(state, reject_state)) {
      return {sequence_start, i == sequence_start ? 1 : i - sequence_start};
    }
  }
  return {sequence_start, 0};
}

}  // namespace

namespace portable_verdict {

// Lines are mostly ASCII: blocks of 32 bytes, then of 8, that hold nothing else cost one test
// each.
bool is_well_formed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint64_t state = accept_state;
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    state = step_block<32>(state, bytes + i);
  }
  for (; i + 8 <= size; i += 8) {
    state = step_block<8>(state, bytes + i);
  }
  for (; i < size; ++i) {
    state = step(state, bytes[i]);
  }
  return in_state(state, accept_state);
}

}  // namespace portable_verdict

const Utf8Verdict& chosen_utf8_verdict() {
  static const Utf8Verdict& chosen = first_run_by_processor(utf8_verdicts());
  return chosen;
}

std::expected<void, Utf8Error> check_utf8(std::string_view text) {
  // The fast answer first, for the text that passes; the state machine then finds where the
  // text that fails goes wrong.
  static const auto fast_verdict = chosen_utf8_verdict().judge;
  if (fast_verdict(text)) [[likely]] {
    return {};
  }
  return std::unexpected(
      locate_fault(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

std::size_t before_cut_sequence(std::string_view text) {
  // A sequence takes at most four bytes: the first byte back from the end that is no continuation
  // byte, among the last four, leads the sequence that the end may cut.
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) != 0x80) {
      const std::size_t announced = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return announced > back ? size - back : size;
    }
  }
  return size;
}

DecodedCharacter decode_utf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  const std::size_t length = std::min<std::size_t>(lead < 0xE0   ? 2
                                                   : lead < 0xF0 ? 3
                                                                 : 4,
                                                   text.size() - at);
  char32_t c = lead < 0xE0 ? lead & 0x1F : lead < 0xF0 ? lead & 0x0F : lead & 0x07;
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return {c, length};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tovik
