// Tests of the error record's kinds and its rendering.
#include "error/io_error.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(error.render("not used"), c.rendering);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_FALSE(error.is_os_error());
  }
}

// The message text comes from the platform; the record quotes whatever text it is given.
TEST(IoErrorTest, OsErrorRendersSignedCodeDerivedKindAndQuotedText) {
  struct Case {
    std::int32_t code;
    const char* message;
    const char* rendering;
  } cases[] = {
      {2, "No such file", R"(Os { code: 2, kind: NotFound, message: "No such file" })"},
      {-5, "tab\there", R"(Os { code: -5, kind: Other, message: "tab\there" })"},
#ifdef _WIN32
      {5, "Access is denied.",
       R"(Os { code: 5, kind: PermissionDenied, message: "Access is denied." })"},
      {32, "in use", R"(Os { code: 32, kind: Other, message: "in use" })"},
#else
      {13, "Permission denied",
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {32, "Broken pipe", R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
#endif
  };
  for (const Case& c : cases) {
    const IoError error = IoError::from_os_code(c.code);
    EXPECT_EQ(error.render(c.message), c.rendering);
    EXPECT_TRUE(error.is_os_error());
    EXPECT_EQ(error.os_code(), c.code);
  }
}

}  // namespace
}  // namespace tovik
