// The UTF-8 verdict with SSSE3: sixteen bytes at a time.
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "bytes/instruction_set.h"
#include "text/utf8_verdict.h"

#if defined(TOVIK_HAVE_SSSE3)

#include <immintrin.h>

#include "bytes/target_region.h"

// Everything from here to the end of the region runs only where the processor runs SSSE3.
TOVIK_BEGIN_TARGET_REGION(TOVIK_SSSE3_TARGET)
#include "text/utf8_sse128.h"

namespace tovik::ssse3_verdict {

struct VerdictTag;
using Ops = utf8_blocks::Sse128<VerdictTag>;

bool is_well_formed(std::string_view text) {
  if (text.size() < Ops::width) {
    return utf8_blocks::copied_well_formed<Ops>(text);
  }
  return utf8_blocks::blocks_well_formed<Ops>(text.data(), text.size());
}

}  // namespace tovik::ssse3_verdict

TOVIK_END_TARGET_REGION()

#endif
