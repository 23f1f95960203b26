// Tables from operating-system error codes to error kinds.
#include "error/os_code_kinds.h"

#include <cerrno>

namespace tovik {

ErrorKind windows_code_kind(std::int32_t code) {
  switch (code) {
    case 2:
    case 3:
      return ErrorKind::NotFound;
    case 5:
    case 10013:
      return ErrorKind::PermissionDenied;
    case 80:
    case 183:
      return ErrorKind::AlreadyExists;
    case 109:
    case 232:
      return ErrorKind::BrokenPipe;
    case 995:
    case 10060:
      return ErrorKind::TimedOut;
    case 10022:
      return ErrorKind::InvalidInput;
    case 10035:
      return ErrorKind::WouldBlock;
    case 10048:
      return ErrorKind::AddrInUse;
    case 10049:
      return ErrorKind::AddrNotAvailable;
    case 10053:
      return ErrorKind::ConnectionAborted;
    case 10054:
      return ErrorKind::ConnectionReset;
    case 10057:
      return ErrorKind::NotConnected;
    case 10061:
      return ErrorKind::ConnectionRefused;
    default:
      return ErrorKind::Other;
  }
}

// The errno values are the C library's of the machine that builds this file; a Windows build
// compiles the table too (it is tested everywhere) but never consults it.
ErrorKind posix_code_kind(std::int32_t code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::PermissionDenied;
    case ECONNREFUSED:
      return ErrorKind::ConnectionRefused;
    case ECONNRESET:
      return ErrorKind::ConnectionReset;
    case ECONNABORTED:
      return ErrorKind::ConnectionAborted;
    case ENOTCONN:
      return ErrorKind::NotConnected;
    case EADDRINUSE:
      return ErrorKind::AddrInUse;
    case EADDRNOTAVAIL:
      return ErrorKind::AddrNotAvailable;
    case EPIPE:
      return ErrorKind::BrokenPipe;
    case EEXIST:
      return ErrorKind::AlreadyExists;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
      return ErrorKind::WouldBlock;
    case EINVAL:
      return ErrorKind::InvalidInput;
    case ETIMEDOUT:
      return ErrorKind::TimedOut;
    case EINTR:
      return ErrorKind::Interrupted;
    default:
      return ErrorKind::Other;
  }
}

}  // namespace tovik
