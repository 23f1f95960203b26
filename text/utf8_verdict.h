// The UTF-8 check's fast yes-or-no answers, one per instruction set, for the check and its tests.
#pragma once

#include <string_view>

// The vector verdicts that a build holds. AVX2 and AVX-512 stay out of the Windows build, where
// MinGW's GCC may align 32- and 64-byte values on a stack aligned to 16 only (GCC bug 54412).
#if defined(__x86_64__)
#define TOVIK_HAVE_SSSE3_VERDICT 1
#else
#define TOVIK_HAVE_SSSE3_VERDICT 0
#endif
#if defined(__x86_64__) && !defined(_WIN32)
#define TOVIK_HAVE_AVX2_VERDICT 1
#define TOVIK_HAVE_AVX512_VERDICT 1
#else
#define TOVIK_HAVE_AVX2_VERDICT 0
#define TOVIK_HAVE_AVX512_VERDICT 0
#endif

namespace tovik {

/// Returns true when `text` is well-formed UTF-8: the portable answer, eight bytes at a time.
[[nodiscard]] bool is_well_formed_portable(std::string_view text);

// Where a build holds no verdict for an instruction set, no processor runs it and it hands a text
// to the next narrower one, so that callers and tests need no conditions of their own.

#if TOVIK_HAVE_SSSE3_VERDICT
/// Returns true when this processor runs is_well_formed_ssse3.
[[nodiscard]] bool have_ssse3();
/// As is_well_formed_portable, sixteen bytes at a time with SSSE3; only where have_ssse3 says so.
[[nodiscard]] bool is_well_formed_ssse3(std::string_view text);
#else
[[nodiscard]] inline bool have_ssse3() {
  return false;
}
[[nodiscard]] inline bool is_well_formed_ssse3(std::string_view text) {
  return is_well_formed_portable(text);
}
#endif

#if TOVIK_HAVE_AVX2_VERDICT
/// Returns true when this processor and system run is_well_formed_avx2.
[[nodiscard]] bool have_avx2();
/// As is_well_formed_portable, thirty-two bytes at a time with AVX2; only where have_avx2 says so.
[[nodiscard]] bool is_well_formed_avx2(std::string_view text);
#else
[[nodiscard]] inline bool have_avx2() {
  return false;
}
[[nodiscard]] inline bool is_well_formed_avx2(std::string_view text) {
  return is_well_formed_ssse3(text);
}
#endif

#if TOVIK_HAVE_AVX512_VERDICT
/// Returns true when this processor and system run is_well_formed_avx512 (AVX-512 F and BW).
[[nodiscard]] bool have_avx512();
/// As is_well_formed_portable, sixty-four bytes at a time with AVX-512; only where have_avx512
/// says so.
[[nodiscard]] bool is_well_formed_avx512(std::string_view text);
#else
[[nodiscard]] inline bool have_avx512() {
  return false;
}
[[nodiscard]] inline bool is_well_formed_avx512(std::string_view text) {
  return is_well_formed_avx2(text);
}
#endif

}  // namespace tovik
