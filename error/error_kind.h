// The kinds of failure an IoError can carry, in their fixed order, with their names.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovik {

// The one list of the kinds, in their fixed order: the enum and the names both come from it.
#define TOVIK_ERROR_KINDS(KIND) \
  KIND(NotFound)                \
  KIND(PermissionDenied)        \
  KIND(ConnectionRefused)       \
  KIND(ConnectionReset)         \
  KIND(ConnectionAborted)       \
  KIND(NotConnected)            \
  KIND(AddrInUse)               \
  KIND(AddrNotAvailable)        \
  KIND(BrokenPipe)              \
  KIND(AlreadyExists)           \
  KIND(WouldBlock)              \
  KIND(InvalidInput)            \
  KIND(InvalidData)             \
  KIND(TimedOut)                \
  KIND(WriteZero)               \
  KIND(Interrupted)             \
  KIND(Other)                   \
  KIND(UnexpectedEof)

enum class ErrorKind : std::uint8_t {
#define TOVIK_KIND_ENUMERATOR(name) name,
  TOVIK_ERROR_KINDS(TOVIK_KIND_ENUMERATOR)
#undef TOVIK_KIND_ENUMERATOR
};

/// Returns the kind's name as the error report spells it, e.g. "NotFound".
std::string_view kind_name(ErrorKind kind);

}  // namespace tovik
