// The UTF-8 check's fast yes-or-no answers, one per instruction set, for the check and its tests.
#pragma once

#include <string_view>

namespace tovik {

/// Returns true when `text` is well-formed UTF-8: the portable answer, eight bytes at a time.
[[nodiscard]] bool is_well_formed_portable(std::string_view text);

/// Returns true when this processor runs is_well_formed_ssse3.
[[nodiscard]] bool have_ssse3();

/// As is_well_formed_portable, sixteen bytes at a time with SSSE3; only where have_ssse3 says so.
[[nodiscard]] bool is_well_formed_ssse3(std::string_view text);

/// Returns true when this processor and system run is_well_formed_avx2; never on Windows.
[[nodiscard]] bool have_avx2();

/// As is_well_formed_portable, thirty-two bytes at a time with AVX2; only where have_avx2 says so.
[[nodiscard]] bool is_well_formed_avx2(std::string_view text);

/// Returns true when this processor and system run is_well_formed_avx512 (AVX-512 F and BW);
/// never on Windows.
[[nodiscard]] bool have_avx512();

/// As is_well_formed_portable, sixty-four bytes at a time with AVX-512; only where have_avx512
/// says so.
[[nodiscard]] bool is_well_formed_avx512(std::string_view text);

}  // namespace tovik
