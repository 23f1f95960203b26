// The UTF-8 verdict with SSSE3: sixteen bytes at a time.
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "text/utf8_verdict.h"

#if defined(TOVIK_HAVE_SSSE3_VERDICT)

#include <immintrin.h>

#include "text/utf8_target_region.h"

namespace tovik::ssse3_verdict {

bool processor_runs() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

}  // namespace tovik::ssse3_verdict

// Everything from here to the end of the region runs only where processor_runs says so.
TOVIK_BEGIN_TARGET_REGION("ssse3")
#include "text/utf8_sse128.h"

namespace tovik::ssse3_verdict {

struct InstructionSet;
using Ops = utf8_blocks::Sse128<InstructionSet>;

bool is_well_formed(std::string_view text) {
  if (text.size() < Ops::width) {
    return utf8_blocks::copied_well_formed<Ops>(text);
  }
  return utf8_blocks::blocks_well_formed<Ops>(text.data(), text.size());
}

}  // namespace tovik::ssse3_verdict

TOVIK_END_TARGET_REGION()

#endif
