// The kinds of failure an IoError can carry, in their fixed order, with their names.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovik {

enum class ErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  Interrupted,
  Other,
  UnexpectedEof,
};

/// Returns the kind's name as the error report spells it, e.g. "NotFound".
std::string_view kind_name(ErrorKind kind);

}  // namespace tovik
