// Tests of the tables from operating-system error codes to kinds: what codes the systems document
// mean, and which kinds a system's code can have at all.
#include "error/os_code_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string_view>

namespace tovik {
namespace {

using enum ErrorKind;

// The kinds that `table` gives to the codes from -1 to `last_code`.
std::set<ErrorKind> kinds_reached(ErrorKind (*table)(std::int32_t), std::int32_t last_code) {
  std::set<ErrorKind> reached;
  for (std::int32_t code = -1; code <= last_code; ++code) {
    reached.insert(table(code));
  }
  return reached;
}

// Every kind but those of `left_out`.
std::set<ErrorKind> kinds_but(std::initializer_list<ErrorKind> left_out) {
  std::set<ErrorKind> kinds{
#define TOVIK_KIND_LISTED(name) name,
      TOVIK_ERROR_KINDS(TOVIK_KIND_LISTED)
#undef TOVIK_KIND_LISTED
  };
  for (const ErrorKind kind : left_out) {
    kinds.erase(kind);
  }
  return kinds;
}

TEST(WindowsCodeKindTest, DocumentedCodesHaveTheKindOfWhatTheyMean) {
  const struct {
    std::string_view name;
    std::int32_t code;
    ErrorKind kind;
  } cases[] = {
      {"ERROR_FILE_NOT_FOUND", 2, NotFound},
      {"ERROR_PATH_NOT_FOUND", 3, NotFound},
      {"ERROR_ACCESS_DENIED", 5, PermissionDenied},
      {"ERROR_SHARING_VIOLATION", 32, Other},
      {"ERROR_FILE_EXISTS", 80, AlreadyExists},
      {"ERROR_BROKEN_PIPE", 109, BrokenPipe},
      {"ERROR_INVALID_PARAMETER", 87, Other},
      {"WSAEWOULDBLOCK", 10035, WouldBlock},
      {"WSAECONNRESET", 10054, ConnectionReset},
      {"WSAETIMEDOUT", 10060, TimedOut},
      {"ERROR_SUCCESS", 0, Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_code_kind(c.code), c.kind) << c.name;
  }
}

// InvalidData, WriteZero and UnexpectedEof are the tool's own errors' kinds, which no system code
// has; Windows has no interrupted call either, as no signal interrupts one.
TEST(WindowsCodeKindTest, EveryKindOfASystemErrorIsSomeCodes) {
  EXPECT_EQ(kinds_reached(windows_code_kind, 16000),
            kinds_but({InvalidData, WriteZero, UnexpectedEof, Interrupted}));
}

TEST(PosixCodeKindTest, DocumentedValuesHaveTheKindOfWhatTheyMean) {
  const struct {
    std::string_view name;
    std::int32_t code;
    ErrorKind kind;
  } cases[] = {
      {"ENOENT", ENOENT, NotFound},
      {"EACCES", EACCES, PermissionDenied},
      {"EEXIST", EEXIST, AlreadyExists},
      {"EPIPE", EPIPE, BrokenPipe},
      {"EAGAIN", EAGAIN, WouldBlock},
      {"EWOULDBLOCK", EWOULDBLOCK, WouldBlock},
      {"EINTR", EINTR, Interrupted},
      {"ETIMEDOUT", ETIMEDOUT, TimedOut},
      {"EINVAL", EINVAL, InvalidInput},
      {"ECONNREFUSED", ECONNREFUSED, ConnectionRefused},
      // What the README shows as Other: a directory, a pipe, no device, a full disk.
      {"EISDIR", EISDIR, Other},
      {"ESPIPE", ESPIPE, Other},
      {"ENXIO", ENXIO, Other},
      {"ENOSPC", ENOSPC, Other},
      {"no error", 0, Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix_code_kind(c.code), c.kind) << c.name;
  }
}

TEST(PosixCodeKindTest, EveryKindOfASystemErrorIsSomeValues) {
  EXPECT_EQ(kinds_reached(posix_code_kind, 4096),
            kinds_but({InvalidData, WriteZero, UnexpectedEof}));
}

}  // namespace
}  // namespace tovik
