// Names of the error kinds.
#include "error/error_kind.h"

#include <array>

namespace tovik {

std::string_view kind_name(ErrorKind kind) {
  static constexpr std::array<std::string_view, 18> names = {
      "NotFound",
      "PermissionDenied",
      "ConnectionRefused",
      "ConnectionReset",
      "ConnectionAborted",
      "NotConnected",
      "AddrInUse",
      "AddrNotAvailable",
      "BrokenPipe",
      "AlreadyExists",
      "WouldBlock",
      "InvalidInput",
      "InvalidData",
      "TimedOut",
      "WriteZero",
      "Interrupted",
      "Other",
      "UnexpectedEof",
  };
  return names[static_cast<std::size_t>(kind)];
}

}  // namespace tovik
