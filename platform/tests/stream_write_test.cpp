// Tests of the loop that writes a whole text through calls that take part of it.
#include "platform/stream_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tovik {
namespace {

// A stand-in for the system call: each call takes the next count of the script (capped at what is
// left), or fails with `failure` once the script is used up.
template <typename Char>
struct ScriptedWrite {
  explicit ScriptedWrite(std::vector<std::size_t> script,
                         IoError error = IoError::from_os_code(EIO))
      : takes(std::move(script)), failure(error) {}

  std::vector<std::size_t> takes;
  IoError failure;
  std::basic_string<Char> received;
  std::size_t calls = 0;

  IoResult<std::size_t> operator()(std::basic_string_view<Char> rest) {
    EXPECT_FALSE(rest.empty()) << "handed an empty text";
    if (calls == takes.size()) {
      ++calls;
      return std::unexpected(failure);
    }
    const std::size_t taken = std::min(takes[calls++], rest.size());
    received.append(rest.substr(0, taken));
    return taken;
  }
};

TEST(WriteWholeTest, PartialWritesGoOnUntilEveryUnitIsTaken) {
  ScriptedWrite<char> bytes({3, 1, 100});
  ASSERT_TRUE(write_whole(StandardStream::Output, std::string_view("0123456789"), bytes));
  EXPECT_EQ(bytes.received, "0123456789");
  EXPECT_EQ(bytes.calls, 3u);

  ScriptedWrite<wchar_t> units({2, 2});
  ASSERT_TRUE(write_whole(StandardStream::Error, std::wstring_view(L"\u00e9t\u00e9"), units));
  EXPECT_EQ(units.received, L"\u00e9t\u00e9");

  ScriptedWrite<char> nothing_to_write({});
  ASSERT_TRUE(write_whole(StandardStream::Output, std::string_view(), nothing_to_write));
  EXPECT_EQ(nothing_to_write.calls, 0u);
}

// A sink that accepts the call but takes no byte (a device or a FUSE file system can) ends the
// write at once instead of being called forever.
TEST(WriteWholeTest, AWriteThatTakesNothingFailsAtOnce) {
  const struct {
    StandardStream stream;
    const char* report;
  } cases[] = {
      {StandardStream::Output,
       "Custom { kind: WriteZero, error: \"Standard output took none of the bytes written to it\" "
       "}"},
      {StandardStream::Error,
       "Custom { kind: WriteZero, error: \"Standard error took none of the bytes written to it\" "
       "}"},
  };
  for (const auto& c : cases) {
    ScriptedWrite<char> sink({4, 0, 5});
    const IoResult<void> result = write_whole(c.stream, std::string_view("0123456789"), sink);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::WriteZero);
    EXPECT_EQ(result.error().render(""), c.report);
    EXPECT_EQ(sink.calls, 2u);
    EXPECT_EQ(sink.received, "0123");
  }
  ScriptedWrite<wchar_t> console({0});
  EXPECT_EQ(write_whole(StandardStream::Output, std::wstring_view(L"x"), console),
            std::unexpected(stream_took_nothing(StandardStream::Output)));
  EXPECT_EQ(console.calls, 1u);
}

TEST(WriteWholeTest, AFailedWriteEndsItWithTheSystemsError) {
  ScriptedWrite<char> failing({2}, IoError::from_os_code(ENOSPC));
  EXPECT_EQ(write_whole(StandardStream::Output, std::string_view("0123"), failing),
            std::unexpected(IoError::from_os_code(ENOSPC)));
  EXPECT_EQ(failing.calls, 2u);
  EXPECT_EQ(failing.received, "01");
}

}  // namespace
}  // namespace tovik
