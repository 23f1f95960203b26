// The UTF-8 verdict with SSSE3: sixteen bytes at a time.
#include <array>
#include <cstddef>
#include <cstring>

#include "text/utf8_verdict.h"

#if TOVIK_HAVE_SSSE3_VERDICT

namespace tovik {

bool have_ssse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

}  // namespace tovik

#include <immintrin.h>

// Everything from here to the end of the region runs only where have_ssse3 says so.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif
#include "text/utf8_blocks.h"

namespace tovik {

bool is_well_formed_ssse3(std::string_view text) {
  if (text.size() >= Vector128::width) {
    return blocks_well_formed<Vector128>(text.data(), text.size());
  }
  // Too short to take from the text a block that ends where it ends.
  char block[Vector128::width] = {};
  std::memcpy(block, text.data(), text.size());
  BlockCheck<Vector128> check;
  check.take(Vector128::load(block));
  return check.well_formed();
}

}  // namespace tovik

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
