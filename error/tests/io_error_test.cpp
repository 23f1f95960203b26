// Tests of the error record's kinds and its rendering.
#include "error/io_error.h"

#include <gtest/gtest.h>

#include "error/os_error_text.h"
#include "error/quote.h"

namespace tovik {
namespace {

TEST(ErrorKindTest, NamesFollowTheFixedOrder) {
  const char* expected[] = {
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
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(kind_name(static_cast<ErrorKind>(i)), expected[i]) << "kind " << i;
  }
}

TEST(IoErrorTest, CustomErrorRendersKindAndQuotedMessage) {
  struct Case {
    ErrorKind kind;
    const char* message;
    const char* rendering;
  } cases[] = {
      {ErrorKind::UnexpectedEof, "Empty file",
       R"(Custom { kind: UnexpectedEof, error: "Empty file" })"},
      {ErrorKind::InvalidInput, "Argument 3 is not valid Unicode",
       R"(Custom { kind: InvalidInput, error: "Argument 3 is not valid Unicode" })"},
      {ErrorKind::Other, "say \"hi\"\n", R"(Custom { kind: Other, error: "say \"hi\"\n" })"},
      {ErrorKind::Other, "", R"(Custom { kind: Other, error: "" })"},
  };
  for (const Case& c : cases) {
    const IoError error = IoError::custom(c.kind, c.message);
    EXPECT_EQ(error.render(), c.rendering);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_FALSE(error.is_os_error());
  }
}

// The message text of a code belongs to the platform; the record's shape does not.
TEST(IoErrorTest, OsErrorRendersSignedCodeDerivedKindAndQuotedSystemText) {
  for (const std::int32_t code : {2, 13, 32, -5}) {
    const IoError error = IoError::from_os_code(code);
    const std::string expected = "Os { code: " + std::to_string(code) +
                                 ", kind: " + std::string(kind_name(os_error_kind(code))) +
                                 ", message: " + quote(os_error_message(code)) + " }";
    EXPECT_EQ(error.render(), expected);
    EXPECT_TRUE(error.is_os_error());
    EXPECT_EQ(error.os_code(), code);
    EXPECT_EQ(error.kind(), os_error_kind(code));
  }
}

}  // namespace
}  // namespace tovik
