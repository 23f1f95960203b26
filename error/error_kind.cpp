// Names of the error kinds.
#include "error/error_kind.h"

#include <array>

namespace tovik {

std::string_view kind_name(ErrorKind kind) {
  static constexpr std::array names = {
#define TOVIK_KIND_NAME(name) std::string_view(#name),
      TOVIK_ERROR_KINDS(TOVIK_KIND_NAME)
#undef TOVIK_KIND_NAME
  };
  return names[static_cast<std::size_t>(kind)];
}

}  // namespace tovik
