// The UTF-8 check's fast yes-or-no verdicts, one per instruction set, in the one list that the
// check, its tests and its benchmark all take them from.
#pragma once

#include <span>
#include <string_view>

// The vector verdicts a build holds, by the processor it is built for. AVX2 and AVX-512 stay out
// of the Windows build, where MinGW's GCC may align 32- and 64-byte values on a stack aligned to
// 16 only (GCC bug 54412). Every 64-bit Arm processor has NEON. AVX-512 earns its place since a
// window's whole run of lines is checked at once: over 64 KiB runs it takes a fifth (an application
// log) to a third (mixed text) less time than AVX2, where over single lines it took about 2%.
#if defined(__x86_64__)
#define TOVIK_HAVE_SSSE3_VERDICT 1
#if !defined(_WIN32)
#define TOVIK_HAVE_AVX2_VERDICT 1
#define TOVIK_HAVE_AVX512_VERDICT 1
#endif
#elif defined(__aarch64__)
#define TOVIK_HAVE_NEON_VERDICT 1
#endif

namespace tovik {

/// One way to tell whether a text is well-formed UTF-8.
struct Utf8Verdict {
  /// Letters and digits only, so that a test may be named after it.
  std::string_view name;
  /// Returns true when this processor and system run `judge`.
  bool (*runs)();
  /// Returns true when `text` is well-formed UTF-8; only where `runs` says so.
  bool (*judge)(std::string_view text);
};

/// Returns the verdicts this build holds, the widest first; the last is the portable one, which
/// every processor runs.
[[nodiscard]] std::span<const Utf8Verdict> utf8_verdicts();

/// Returns the first of utf8_verdicts that this processor runs: the one check_utf8 asks.
[[nodiscard]] const Utf8Verdict& chosen_utf8_verdict();

// Each verdict's namespace holds everything compiled for its instruction set, so that no function
// of one is ever taken for a function of another (utf8_blocks.h says more).

namespace portable_verdict {
/// Returns true when `text` is well-formed UTF-8, eight bytes at a time; runs everywhere.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace portable_verdict

#if defined(TOVIK_HAVE_SSSE3_VERDICT)
namespace ssse3_verdict {
/// Returns true when this processor has SSSE3.
[[nodiscard]] bool processor_runs();
/// As portable_verdict::is_well_formed, sixteen bytes at a time; only where processor_runs.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace ssse3_verdict
#endif

#if defined(TOVIK_HAVE_AVX2_VERDICT)
namespace avx2_verdict {
/// Returns true when this processor has AVX2 and the system saves its registers.
[[nodiscard]] bool processor_runs();
/// As portable_verdict::is_well_formed, thirty-two bytes at a time; only where processor_runs.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace avx2_verdict
#endif

#if defined(TOVIK_HAVE_AVX512_VERDICT)
namespace avx512_verdict {
/// Returns true when this processor has AVX-512 F and BW and the system saves their registers.
[[nodiscard]] bool processor_runs();
/// As portable_verdict::is_well_formed, sixty-four bytes at a time; only where processor_runs.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace avx512_verdict
#endif

#if defined(TOVIK_HAVE_NEON_VERDICT)
namespace neon_verdict {
/// As portable_verdict::is_well_formed, sixteen bytes at a time; every 64-bit Arm processor.
[[nodiscard]] bool is_well_formed(std::string_view text);
}  // namespace neon_verdict
#endif

}  // namespace tovik
