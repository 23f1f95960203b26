// The UTF-8 check's fast yes-or-no verdicts, one per instruction set, in the one list that the
// check, its tests, its benchmark and its fuzz target all take them from.
#pragma once

#include <span>
#include <string_view>

#include "bytes/instruction_set.h"

namespace tovik {

/// One way to tell whether a text is well-formed UTF-8.
struct Utf8Verdict {
  /// The instruction set `judge` is built for: it runs only where processor_runs says so.
  InstructionSet set;
  /// Returns true when `text` is well-formed UTF-8.
  bool (*judge)(std::string_view text);
};

// Each verdict's namespace holds everything compiled for its instruction set, so that no function
// of one is ever taken for a function of another (utf8_blocks.h says more).

namespace portable_verdict {
/// Returns true when `text` is well-formed UTF-8, eight bytes at a time; runs everywhere.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace portable_verdict

#if defined(TOVIK_HAVE_SSSE3)
namespace ssse3_verdict {
/// As portable_verdict::is_well_formed, sixteen bytes at a time; only where the processor has
/// SSSE3.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace ssse3_verdict
#endif

#if defined(TOVIK_HAVE_AVX2)
namespace avx2_verdict {
/// As portable_verdict::is_well_formed, thirty-two bytes at a time; only where the processor has
/// AVX2.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace avx2_verdict
#endif

#if defined(TOVIK_HAVE_AVX512)
namespace avx512_verdict {
/// As portable_verdict::is_well_formed, sixty-four bytes at a time; only where the processor has
/// AVX-512 F and BW.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace avx512_verdict
#endif

#if defined(TOVIK_HAVE_NEON)
namespace neon_verdict {
/// As portable_verdict::is_well_formed, sixteen bytes at a time; every 64-bit Arm processor.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace neon_verdict
#endif

/// Returns the verdicts this build holds, the widest first; the last is the portable one, which
/// every processor runs.
[[nodiscard]] inline std::span<const Utf8Verdict> utf8_verdicts() {
  // AVX-512 has its place since a window's whole run of lines is checked at once: over such runs
  // it gains on AVX2 far more than over single lines (bench/findings.md reads the verdicts' table).
  static constexpr Utf8Verdict verdicts[] = {
#if defined(TOVIK_HAVE_AVX512)
    {InstructionSet::avx512, avx512_verdict::is_well_formed},
#endif
#if defined(TOVIK_HAVE_AVX2)
    {InstructionSet::avx2, avx2_verdict::is_well_formed},
#endif
#if defined(TOVIK_HAVE_SSSE3)
    {InstructionSet::ssse3, ssse3_verdict::is_well_formed},
#endif
#if defined(TOVIK_HAVE_NEON)
    {InstructionSet::neon, neon_verdict::is_well_formed},
#endif
    {InstructionSet::portable, portable_verdict::is_well_formed},
  };
  return verdicts;
}

/// Returns the first of utf8_verdicts that this processor runs: the one check_utf8 asks.
[[nodiscard]] const Utf8Verdict& chosen_utf8_verdict();

}  // namespace tovik
