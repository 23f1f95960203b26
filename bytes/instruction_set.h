// The instruction sets beyond a build's own that kernels are built for: which of them a build
// holds, their names, the target strings their regions are compiled with (target_region.h), whether
// this processor runs each, and the one choice among a kernel's variants.
//
// A kernel's file includes this header before it opens a region, as it must to read the macros
// below, so that these inline functions are compiled for the build's own processor and never for
// a set it may lack.
#pragma once

#include <algorithm>
#include <concepts>
#include <span>
#include <string_view>

// The sets a build holds, by the processor it is built for. AVX2 and AVX-512 stay out of the
// Windows build, where MinGW's GCC may align 32- and 64-byte values on a stack aligned to 16 only
// (GCC bug 54412). Every 64-bit Arm processor has NEON, and every x86-64 one SSE2, which kernels
// built for the build's own set (byte_mask.h) use without asking.
#if defined(__x86_64__)
#define TOVIK_HAVE_SSSE3 1
#define TOVIK_SSSE3_TARGET "ssse3"
#if !defined(_WIN32)
#define TOVIK_HAVE_AVX2 1
#define TOVIK_AVX2_TARGET "avx2"
#define TOVIK_HAVE_AVX512 1
#define TOVIK_AVX512_TARGET "avx512f,avx512bw"
#endif
#elif defined(__aarch64__)
#define TOVIK_HAVE_NEON 1
#endif

namespace tovik {

/// An instruction set a kernel may have a variant for; `portable` is none, which runs everywhere.
enum class InstructionSet { avx512, avx2, ssse3, neon, portable };

/// Returns the set's name: letters and digits only, so that a test may be named after it.
[[nodiscard]] constexpr std::string_view instruction_set_name(InstructionSet set) {
  switch (set) {
    case InstructionSet::avx512:
      return "AVX512";
    case InstructionSet::avx2:
      return "AVX2";
    case InstructionSet::ssse3:
      return "SSSE3";
    case InstructionSet::neon:
      return "NEON";
    case InstructionSet::portable:
      return "Portable";
  }
  return "";
}

/// Returns true when this processor has `set` and the system saves its registers; false for a set
/// this build does not hold.
[[nodiscard]] inline bool processor_runs(InstructionSet set) {
  switch (set) {
#if defined(TOVIK_HAVE_AVX512)
    case InstructionSet::avx512:
      // GCC's test also asks whether the system saves the 512-bit registers and the mask registers.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
#if defined(TOVIK_HAVE_AVX2)
    case InstructionSet::avx2:
      // GCC's test also asks whether the system saves the 256-bit registers.
      return __builtin_cpu_supports("avx2");
#endif
#if defined(TOVIK_HAVE_SSSE3)
    case InstructionSet::ssse3:
      return __builtin_cpu_supports("ssse3");
#endif
#if defined(TOVIK_HAVE_NEON)
    case InstructionSet::neon:
#endif
    case InstructionSet::portable:
      return true;
    default:
      return false;
  }
}

/// A kernel's variant for one instruction set: a type with a member `set`, listed among the
/// variants of its kernel.
template <class Variant>
concept ForInstructionSet = requires(const Variant& variant) {
  { variant.set } -> std::convertible_to<InstructionSet>;
};

/// Returns the first of `variants` whose set this processor runs: listed the widest first, as every
/// kernel's variants are, the fastest it runs. The last of them must be one every processor runs.
template <ForInstructionSet Variant>
[[nodiscard]] const Variant& first_run_by_processor(std::span<const Variant> variants) {
  return *std::ranges::find_if(variants,
                               [](const Variant& variant) { return processor_runs(variant.set); });
}

}  // namespace tovik
