// Tests of the tables from operating-system error codes to kinds.
#include "error/os_code_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tovik {
namespace {

TEST(WindowsCodeKindTest, EveryListedCodeAndSomeOthers) {
  const std::pair<std::int32_t, ErrorKind> cases[] = {
      {2, ErrorKind::NotFound},
      {3, ErrorKind::NotFound},
      {5, ErrorKind::PermissionDenied},
      {10013, ErrorKind::PermissionDenied},
      {80, ErrorKind::AlreadyExists},
      {183, ErrorKind::AlreadyExists},
      {109, ErrorKind::BrokenPipe},
      {232, ErrorKind::BrokenPipe},
      {995, ErrorKind::TimedOut},
      {10060, ErrorKind::TimedOut},
      {10022, ErrorKind::InvalidInput},
      {10035, ErrorKind::WouldBlock},
      {10048, ErrorKind::AddrInUse},
      {10049, ErrorKind::AddrNotAvailable},
      {10053, ErrorKind::ConnectionAborted},
      {10054, ErrorKind::ConnectionReset},
      {10057, ErrorKind::NotConnected},
      {10061, ErrorKind::ConnectionRefused},
      {32, ErrorKind::Other},
      {0, ErrorKind::Other},
      {1, ErrorKind::Other},
      {4, ErrorKind::Other},
      {-1, ErrorKind::Other},
      {10050, ErrorKind::Other},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(windows_code_kind(code), kind) << "code " << code;
  }
}

TEST(PosixCodeKindTest, EveryListedValueAndSomeOthers) {
  const std::pair<std::int32_t, ErrorKind> cases[] = {
      {ENOENT, ErrorKind::NotFound},
      {ENOTDIR, ErrorKind::NotFound},
      {EACCES, ErrorKind::PermissionDenied},
      {EPERM, ErrorKind::PermissionDenied},
      {ECONNREFUSED, ErrorKind::ConnectionRefused},
      {ECONNRESET, ErrorKind::ConnectionReset},
      {ECONNABORTED, ErrorKind::ConnectionAborted},
      {ENOTCONN, ErrorKind::NotConnected},
      {EADDRINUSE, ErrorKind::AddrInUse},
      {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
      {EPIPE, ErrorKind::BrokenPipe},
      {EEXIST, ErrorKind::AlreadyExists},
      {EAGAIN, ErrorKind::WouldBlock},
      {EWOULDBLOCK, ErrorKind::WouldBlock},
      {EINVAL, ErrorKind::InvalidInput},
      {ETIMEDOUT, ErrorKind::TimedOut},
      {EINTR, ErrorKind::Interrupted},
      {EISDIR, ErrorKind::Other},
      {ESPIPE, ErrorKind::Other},
      {ENOSPC, ErrorKind::Other},
      {0, ErrorKind::Other},
      {99999, ErrorKind::Other},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(posix_code_kind(code), kind) << "errno " << code;
  }
}

}  // namespace
}  // namespace tovik
