// Tests of the error record's kinds and its rendering.
#include "error/io_error.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// Pins down what an error says about itself: its kind's name, the text of a custom message once
// numbers replace the {} marks, when two errors are equal, and the one-line rendering. A custom
// error carries its own text, while an error made from a system code is rendered with the text
// handed to render and gets its kind from the platform's table. The tests share no state, so they
// can run in any order.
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
  // The cast ties each kind's numeric value to its place in the list, so a kind inserted in the
  // middle shifts the names after it. The bound is written out: a kind appended at the end needs a
  // new string above and a higher bound here.
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(kind_name(static_cast<ErrorKind>(i)), expected[i]) << "kind " << i;
  }
}

TEST(IoErrorTest, CustomErrorRendersKindAndQuotedMessageWithItsNumbersWritten) {
  const struct {
    IoError error;
    ErrorKind kind;
    const char* message;
    // Raw strings, so \" and \n here are the two-character escapes that quoting produces, while
    // `message` holds the real quote and line feed.
    const char* rendering;
  } cases[] = {
      {IoError::custom(ErrorKind::UnexpectedEof, "Empty file"), ErrorKind::UnexpectedEof,
       "Empty file", R"(Custom { kind: UnexpectedEof, error: "Empty file" })"},
      {IoError::custom(ErrorKind::InvalidInput, "Argument {} is not valid Unicode", 3u),
       ErrorKind::InvalidInput, "Argument 3 is not valid Unicode",
       R"(Custom { kind: InvalidInput, error: "Argument 3 is not valid Unicode" })"},
      // Numbers at either end, side by side, and as large as 64 bits hold.
      {IoError::custom(ErrorKind::Other, "{}{} to {}", std::uint64_t{0}, std::size_t{12},
                       std::uint64_t{18446744073709551615u}),
       ErrorKind::Other, "012 to 18446744073709551615",
       R"(Custom { kind: Other, error: "012 to 18446744073709551615" })"},
      {IoError::custom(ErrorKind::Other, "{} and {} and {} and {}", 1u, 2u, 3u, 4u),
       ErrorKind::Other, "1 and 2 and 3 and 4",
       R"(Custom { kind: Other, error: "1 and 2 and 3 and 4" })"},
      {IoError::custom(ErrorKind::Other, "say \"hi\"\n"), ErrorKind::Other, "say \"hi\"\n",
       R"(Custom { kind: Other, error: "say \"hi\"\n" })"},
      {IoError::custom(ErrorKind::Other, ""), ErrorKind::Other, "",
       R"(Custom { kind: Other, error: "" })"},
  };
  for (const auto& c : cases) {
    // The argument must leave no trace, as a custom error is rendered with its own text.
    EXPECT_EQ(c.error.render("not used"), c.rendering);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.os_code(), std::nullopt);
  }
}

// Two errors are equal when they say the same: the same kind, text and numbers.
TEST(IoErrorTest, ErrorsAreEqualWhenTheirKindTextAndNumbersAre) {
  const IoError error = IoError::custom(ErrorKind::Other, "at {}", 7u);
  // The integer's width is no part of equality: 7u and a 64-bit 7 compare equal.
  EXPECT_EQ(error, IoError::custom(ErrorKind::Other, "at {}", std::uint64_t{7}));
  EXPECT_NE(error, IoError::custom(ErrorKind::Other, "at {}", 8u));
  EXPECT_NE(error, IoError::custom(ErrorKind::InvalidData, "at {}", 7u));
  EXPECT_NE(error, IoError::custom(ErrorKind::Other, "at {}.", 7u));
  // The number 7 in a message and the system code 7 stay distinct.
  EXPECT_NE(error, IoError::from_os_code(7));
  EXPECT_EQ(IoError::from_os_code(7), IoError::from_os_code(7));
  EXPECT_NE(IoError::from_os_code(7), IoError::from_os_code(8));
}

// The message text comes from the platform; the record quotes whatever text it is given.
TEST(IoErrorTest, OsErrorRendersSignedCodeDerivedKindAndQuotedText) {
  struct Case {
    // Signed, so -5 keeps its minus sign and, matching no table entry, becomes Other. Code 32
    // differs by platform, hence the separate cases.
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
    // The text is passed in, so the expectation doesn't depend on the system's wording.
    EXPECT_EQ(error.render(c.message), c.rendering);
    EXPECT_EQ(error.os_code(), c.code);
  }
}

}  // namespace
}  // namespace tovik
