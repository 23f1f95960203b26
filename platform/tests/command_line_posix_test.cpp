// Tests of the POSIX command line: the path kept as bytes, the other arguments checked as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace tovik {
namespace {

// Each test gives its arguments to this helper, which lays them out as the argc and argv of a
// POSIX main, calls read_command_line, and leaves the path, the words or the error to be compared.
// The pointers lead into the by-value vector, which is gone once the helper returns, so a result
// that still pointed into argv would dangle.
IoResult<CommandLine> read(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  // The terminating null is the extra slot reserved above, and argc does not count it.
  argv.push_back(nullptr);
  return read_command_line(static_cast<int>(arguments.size()), argv.data());
}

TEST(PosixCommandLineTest, KeepsThePathAsBytesAndTheWordsAsText) {
  const auto line = read({"tovik", "caf\xe9.txt", "search", "ü"});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->file_path, "caf\xe9.txt");
  EXPECT_EQ(line->words, (std::vector<std::string>{"search", "ü"}));
}

TEST(PosixCommandLineTest, KeepsEveryArgumentAfterThePath) {
  EXPECT_EQ(read({"tovik"})->file_path, std::nullopt);
  EXPECT_EQ(read({"tovik", ""})->file_path, "");
  EXPECT_TRUE(read({"tovik", "f"})->words.empty());
  EXPECT_EQ(read({"tovik", "f", "end", "x", "y"})->words,
            (std::vector<std::string>{"end", "x", "y"}));
}

TEST(PosixCommandLineTest, AnArgumentAfterThePathThatIsNotUtf8IsRefusedByIndex) {
  // The program name is argument 0 and the path 1, so the first word is 2. The bad bytes are one
  // that UTF-8 never uses, a lead byte without its continuation, and an encoded surrogate, U+D800.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"tovik", "f", "\xff"}, "Argument 2 is not valid Unicode"},
      {{"tovik", "f", "search", "ab\xc3"}, "Argument 3 is not valid Unicode"},
      {{"tovik", "f", "end", "x", "\xed\xa0\x80"}, "Argument 4 is not valid Unicode"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto line = read(arguments);
    ASSERT_FALSE(line.has_value()) << message;
    EXPECT_EQ(line.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(line.error().message(), message);
  }
}

}  // namespace
}  // namespace tovik
