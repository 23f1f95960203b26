// Tests of the tool's main run in-process, against an in-memory console and in-memory files: exact
// standard output, standard error and exit status for each case.
#include "tool/run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/os_error_text.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/line_model.h"
#include "tests/support/memory_console.h"
#include "tests/support/memory_file.h"
#include "tests/support/tool_case.h"
#include "tool/error_report.h"

namespace tovik::testing {
namespace {

const std::string count_empty_report =
    "Error: Custom { kind: InvalidInput, error: \"Count is empty\" }\n";
const std::string count_not_digit_report =
    "Error: Custom { kind: InvalidInput, error: \"Count has a character that is not a decimal "
    "digit\" }\n";
const std::string count_too_large_report =
    "Error: Custom { kind: InvalidInput, error: \"Count is larger than 4294967295\" }\n";

using enum FileArgument;

// Each case: its name, the file argument and content, the words after the path, then the exact
// standard output, standard error and exit status.
// clang-format off
const ToolCase tool_cases[] = {
    // What is checked first: the arguments, then the file, then the command word.
    {"NoArgument", None, "", {}, not_all_arguments, "", 0},
    // A lone option is answered without a file; with anything after it, or not exactly one of
    // them, it names a file, as every other first argument does.
    {"LoneHelp", None, "", {"--help"}, usage_output, "", 0},
    {"LoneShortHelp", None, "", {"-h"}, usage_output, "", 0},
    {"LoneVersion", None, "", {"--version"}, version_output, "", 0},
    {"HelpBeforeCommand", None, "", {"--help", "rand"}, "", missing_file_report, 1},
    {"ShortHelpBeforeCommand", None, "", {"-h", "start", "1"}, "", missing_file_report, 1},
    {"VersionBeforeWord", None, "", {"--version", "x"}, "", missing_file_report, 1},
    {"HelpInCapitals", None, "", {"--HELP"}, "", missing_file_report, 1},
    {"HelpWithOneDash", None, "", {"-help"}, "", missing_file_report, 1},
    {"HelpWithValue", None, "", {"--help="}, "", missing_file_report, 1},
    {"ShortVersion", None, "", {"-V"}, "", missing_file_report, 1},
    {"VersionWithSpace", None, "", {"--version "}, "", missing_file_report, 1},
    {"DoubleDash", None, "", {"--"}, "", missing_file_report, 1},
    {"MissingFileAlone", Missing, "", {}, "", missing_file_report, 1},
    {"MissingFileBeforeCommand", Missing, "", {"end", "x"}, "", missing_file_report, 1},
    {"MissingFileBeforeUnknownWord", Missing, "", {"RAND"}, "", missing_file_report, 1},
    {"MissingFileBeforeWrongCount", Missing, "", {"rand", "x"}, "", missing_file_report, 1},
    {"EmptyFileAlone", Written, "", {}, "", empty_file_report, 1},
    {"EmptyFileRand", Written, "", {"rand"}, "", empty_file_report, 1},
    {"EmptyFileBeforeUnknownWord", Written, "", {"RAND"}, "", empty_file_report, 1},
    {"EmptyFileBeforeMissingOperand", Written, "", {"end"}, "", empty_file_report, 1},
    {"EmptyFileBeforeBadCount", Written, "", {"start", "x"}, "", empty_file_report, 1},
    {"FileWithoutWord", Written, "a\n", {}, not_all_arguments, "", 0},
    {"UpperCaseWord", Written, "a\n", {"RAND"}, "", unknown_command, 0},
    {"MixedCaseWord", Written, "a\n", {"End", "x"}, "", unknown_command, 0},
    {"UnknownWord", Written, "a\n", {"head", "1"}, "", unknown_command, 0},
    {"EmptyWord", Written, "a\n", {""}, "", unknown_command, 0},
    {"RandWithOperand", Written, "a\n", {"rand", "x"}, "", unknown_command, 0},
    {"EndWithoutOperand", Written, "a\n", {"end"}, "", unknown_command, 0},
    {"StartWithoutOperand", Written, "a\n", {"start"}, "", unknown_command, 0},
    {"SearchWithoutOperand", Written, "a\n", {"search"}, "", unknown_command, 0},
    {"EndWithTwoOperands", Written, "a\n", {"end", "x", "y"}, "", unknown_command, 0},
    {"StartWithTwoOperands", Written, "a\n", {"start", "1", "2"}, "", unknown_command, 0},
    {"SearchWithTwoOperands", Written, "a\n", {"search", "a", "b"}, "", unknown_command, 0},

    // rand
    {"RandOnlyLine", Written, "only line", {"rand"}, "only line\n", "", 0},
    {"RandOnlyLineWithSeparator", Written, "only line\n", {"rand"}, "only line\n", "", 0},
    {"RandOnlyLineCrLf", Written, "only line\r\n", {"rand"}, "only line\n", "", 0},
    {"RandBadLine", Written, "\xff", {"rand"},
     "", "Error: Custom { kind: Other, error: \"The line starting at byte: 0 and ending at byte: 1 "
         "is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index 0\" "
         "}\n", 1},

    // end
    {"EndFinalSeparator", Written, "a\nb\nc\n", {"end", "x"}, "c\nb\na\n", "", 0},
    {"EndNoFinalSeparator", Written, "a\nb\nc", {"end", "x"}, "c\nb\na\n", "", 0},
    {"EndOneLine", Written, "solo", {"end", "x"}, "solo\n", "", 0},
    {"EndOneLineWithSeparator", Written, "solo\n", {"end", "x"}, "solo\n", "", 0},
    {"EndCrLf", Written, "a\r\nb\r\nc\r\n", {"end", "x"}, "c\nb\na\n", "", 0},
    {"EndEmptyLines", Written, "x\n\ny", {"end", "x"}, "y\n\nx\n", "", 0},
    {"EndOnlySeparator", Written, "\n", {"end", "x"}, "\n", "", 0},
    {"EndOperandNotInterpreted", Written, "a\nb\n", {"end", "-n 1"}, "b\na\n", "", 0},
    {"EndEmptyOperand", Written, "a\nb\n", {"end", ""}, "b\na\n", "", 0},
    {"EndLineBeyondLineBuffer", Written, "short\n" + std::string(3000, 'x') + "\nlast", {"end", "x"},
     "last\n" + std::string(3000, 'x') + "\nshort\n", "", 0},
    {"EndFailsAfterLaterLines", Written, bad_second_line, {"end", "x"},
     "zz\nxy\n", bad_second_line_report, 1},
    {"EndBadLineCrLf", Written, "a\r\n\xff\r\nb\r\n", {"end", "x"},
     "b\n", "Error: Custom { kind: Other, error: \"The line starting at byte: 3 and ending at "
            "byte: 4 is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from "
            "index 0\" }\n", 1},
    {"EndIncompleteSequence", Written, "ok\nabc\xe2", {"end", "x"},
     "", "Error: Custom { kind: Other, error: \"The line starting at byte: 3 and ending at byte: 7 "
         "is not valid UTF-8. Conversion error: incomplete utf-8 byte sequence from index 3\" }\n",
     1},
    {"EndTruncatedFourByteSequence", Written, "\xf0\x9f\x98x\nok\n", {"end", "x"},
     "ok\n", "Error: Custom { kind: Other, error: \"The line starting at byte: 0 and ending at "
             "byte: 4 is not valid UTF-8. Conversion error: invalid utf-8 sequence of 3 bytes "
             "from index 0\" }\n", 1},

    // search
    {"SearchFirstMatch", Written, "xab\nab1\nab2", {"search", "ab"}, "ab1\n", "", 0},
    {"SearchNoMatch", Written, "xab\nab1\nab2\n", {"search", "abc"}, no_rows_found, "", 0},
    {"SearchLinesShorterThanPrefix", Written, "ab\na\n\nab", {"search", "abc"},
     no_rows_found, "", 0},
    {"SearchEmptyPrefix", Written, "first\nsecond\n", {"search", ""}, "first\n", "", 0},
    {"SearchEmptyPrefixEmptyFirstLine", Written, "\nabc", {"search", ""}, "\n", "", 0},
    {"SearchPastEmptyFirstLine", Written, "\nabc", {"search", "abc"}, "abc\n", "", 0},
    {"SearchPastEmptyFirstLineCrLf", Written, "\r\nabc\r\n", {"search", "a"}, "abc\n", "", 0},
    {"SearchPastTwoByteCharacter", Written, "\xc3\xa4" "a\nab\n", {"search", "a"},
     "ab\n", "", 0},
    {"SearchTwoByteCharacterPrefix", Written, "a\n\xc3\xa4" "b\n", {"search", "\xc3\xa4"},
     "\xc3\xa4" "b\n", "", 0},
    {"SearchWholeLine", Written, "ab", {"search", "ab"}, "ab\n", "", 0},
    {"SearchCrIsNoPartOfTheLine", Written, "a\r\nb\r\n", {"search", "a\r"}, no_rows_found, "", 0},
    {"SearchCrLf", Written, "a\r\nb\r\n", {"search", "b"}, "b\n", "", 0},
    {"SearchStopsBeforeBadLine", Written, bad_second_line, {"search", "a"}, "ab\n", "", 0},
    {"SearchFailsAtBadLine", Written, bad_second_line, {"search", "z"},
     "", bad_second_line_report, 1},

    // A byte-order mark is kept as the first line's first bytes, and a file in UTF-16 is read as
    // the bytes it holds.
    {"StartKeepsTheByteOrderMark", Written, "\xef\xbb\xbf" "Day 1\nDay 2\n", {"start", "1"},
     "\xef\xbb\xbf" "Day 1\n", "", 0},
    {"SearchPassesOverTheLineWithTheByteOrderMark", Written, "\xef\xbb\xbf" "Day 1\nDay 1b\n",
     {"search", "Day 1"}, "Day 1b\n", "", 0},
    {"SearchMatchesTheByteOrderMarkInThePrefix", Written, "\xef\xbb\xbf" "Day 1\nDay 1b\n",
     {"search", "\xef\xbb\xbf" "Day 1"}, "\xef\xbb\xbf" "Day 1\n", "", 0},
    {"StartFailsAtTheUtf16ByteOrderMark", Written, std::string("\xff\xfe" "a\0b\0\n\0", 8),
     {"start", "5"},
     "", "Error: Custom { kind: Other, error: \"The line starting at byte: 0 and ending at byte: 6 "
         "is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index 0\" "
         "}\n", 1},
    {"StartGivesTheBytesOfUtf16WithoutAByteOrderMark", Written,
     std::string("a\0b\0\n\0c\0\n\0", 10), {"start", "5"},
     std::string("a\0b\0\n\0c\0\n\0\n", 11), "", 0},

    // start
    {"StartFewerThanLines", Written, "a\nb\nc\n", {"start", "2"}, "a\nb\n", "", 0},
    {"StartAllLines", Written, "a\nb\nc\n", {"start", "3"}, "a\nb\nc\n", "", 0},
    {"StartMoreThanLines", Written, "a\nb\n", {"start", "10"}, "a\nb\n", "", 0},
    {"StartMoreThanLinesNoFinalSeparator", Written, "a\nb", {"start", "10"}, "a\nb\n", "", 0},
    {"StartZero", Written, "a\nb\n", {"start", "0"}, "", "", 0},
    {"StartEmptyFirstLine", Written, "\nabc", {"start", "5"}, "\nabc\n", "", 0},
    {"StartOnlySeparator", Written, "\n", {"start", "5"}, "\n", "", 0},
    {"StartTwoSeparators", Written, "\n\n", {"start", "5"}, "\n\n", "", 0},
    {"StartCrLf", Written, "a\r\nb\r\n", {"start", "5"}, "a\nb\n", "", 0},
    {"StartPlusZero", Written, "a\nb\n", {"start", "+0"}, "", "", 0},
    {"StartPlusCount", Written, "a\nb\nc\n", {"start", "+2"}, "a\nb\n", "", 0},
    {"StartLeadingZeros", Written, "a\nb\nc\nd\n", {"start", "0003"}, "a\nb\nc\n", "", 0},
    {"StartLargestCount", Written, "a\nb\n", {"start", "4294967295"}, "a\nb\n", "", 0},
    {"StartStopsBeforeBadLine", Written, bad_second_line, {"start", "1"}, "ab\n", "", 0},
    {"StartFailsAtBadLine", Written, bad_second_line, {"start", "4"},
     "ab\n", bad_second_line_report, 1},
    {"CountEmpty", Written, "a\n", {"start", ""}, "", count_empty_report, 1},
    {"CountPlusAlone", Written, "a\n", {"start", "+"}, "", count_empty_report, 1},
    {"CountTooLargeBeforeBadCharacter", Written, "a\n", {"start", "5000000000x"},
     "", count_too_large_report, 1},
    {"CountOneAboveLargest", Written, "a\n", {"start", "4294967296"},
     "", count_too_large_report, 1},
    {"CountBadCharacterAfterLargest", Written, "a\n", {"start", "4294967295x"},
     "", count_not_digit_report, 1},
    {"CountMinus", Written, "a\n", {"start", "-1"}, "", count_not_digit_report, 1},
    {"CountLeadingSpace", Written, "a\n", {"start", " 1"}, "", count_not_digit_report, 1},
    {"CountTrailingSpace", Written, "a\n", {"start", "1 "}, "", count_not_digit_report, 1},
    {"CountTwoPlusSigns", Written, "a\n", {"start", "++1"}, "", count_not_digit_report, 1},
    {"CountWord", Written, "a\n", {"start", "ten"}, "", count_not_digit_report, 1},
};
// clang-format on

#ifdef _WIN32
const NativePath input_path = L"input.txt";
#else
const NativePath input_path = "input.txt";
#endif

// The code of a missing file is 2 on both kinds of system (ENOENT, ERROR_FILE_NOT_FOUND).
constexpr std::int32_t file_not_found = 2;

struct ToolRun {
  std::string output;
  std::string error;
  int status = -1;
  MemoryConsole console;
};

/// Runs the tool's main as the start-up routine does, on `content` as the only file there is
/// (or none), and returns what it wrote and the status it would end with.
ToolRun run(FileArgument file, const std::string& content, const std::vector<std::string>& words,
            RandomBits& random, bool on_terminal = false) {
  CommandLine command_line;
  if (file != None) {
    command_line.file_path = input_path;
    command_line.words = words;
  } else if (!words.empty()) {
    // The words are the whole command line, the first of them in the file's place.
    command_line.file_path = NativePath(words.front().begin(), words.front().end());
    command_line.words.assign(words.begin() + 1, words.end());
  }
  const FileOpener open_file =
      [&](const NativePath& path) -> IoResult<std::unique_ptr<RandomAccessFile>> {
    EXPECT_EQ(path, file == None ? *command_line.file_path : input_path);
    if (file != Written) {
      return std::unexpected(IoError::from_os_code(file_not_found));
    }
    return memory_file(content).first;
  };
  ToolRun result;
  result.console.output_kind = on_terminal ? StreamKind::Terminal : StreamKind::Pipe;
  result.status =
      report_outcome(run_tool(command_line, result.console, open_file, random), result.console);
  result.output = result.console.output;
  result.error = result.console.error;
  return result;
}

ToolRun run(FileArgument file, const std::string& content, const std::vector<std::string>& words,
            bool on_terminal = false) {
  SeededGenerator random = fixed_seed_generator<1>();
  return run(file, content, words, random, on_terminal);
}

// Each case of the table is a test of its own, named by the case: `ctest -R Search` runs the
// search cases.
class RunToolCaseTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(RunToolCaseTest, GivesItsExactOutputErrorAndStatus) {
  const ToolCase& c = GetParam();
  const ToolRun result = run(c.file, c.content, c.words);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(result.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunToolCaseTest, ::testing::ValuesIn(tool_cases), case_name);

// On a terminal each line is written as it ends; elsewhere the lines held are written in one block
// before the report.
TEST(RunToolTest, LinesPrintedBeforeAFailureComeBeforeTheReport) {
  const std::string long_line(1500, 'x');
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    std::vector<std::string> terminal_writes;
    std::string report;
  } cases[] = {
      {"end", bad_second_line, {"end", "x"}, {"zz\n", "xy\n"}, bad_second_line_report},
      {"start", bad_second_line, {"start", "4"}, {"ab\n"}, bad_second_line_report},
      {"start after a long line",
       long_line + "\n\xff\n",
       {"start", "2"},
       {long_line, "\n"},
       "Error: Custom { kind: Other, error: \"The line starting at byte: 1501 and ending at "
       "byte: 1502 is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes "
       "from index 0\" }\n"},
  };
  for (const auto& c : cases) {
    for (const bool on_terminal : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (on_terminal ? " on a terminal" : " into a pipe"));
      const ToolRun result = run(Written, c.content, c.words, on_terminal);
      std::vector<std::pair<StandardStream, std::string>> expected;
      expected.reserve(c.terminal_writes.size() + 1);
      std::string block;
      for (const std::string& bytes : c.terminal_writes) {
        if (on_terminal) {
          expected.emplace_back(StandardStream::Output, bytes);
        }
        block += bytes;
      }
      if (!on_terminal) {
        expected.emplace_back(StandardStream::Output, block);
      }
      expected.emplace_back(StandardStream::Error, c.report);
      EXPECT_EQ(result.console.writes, expected);
      EXPECT_EQ(result.status, 1);
    }
  }
}

/// Runs `command_line` into a standard output that takes `room` bytes and then fails as a full
/// device does; expects that one failure reported, once, with status 1, and returns what the
/// output took.
std::string run_into_full_output(const CommandLine& command_line, const FileOpener& open_file,
                                 std::size_t room) {
  SeededGenerator random = fixed_seed_generator<1>();
  MemoryConsole console;
  console.output_failure = IoError::from_os_code(ENOSPC);
  console.output_room = room;
  const int status = report_outcome(run_tool(command_line, console, open_file, random), console);
  EXPECT_EQ(status, 1);
  // The code stands for a full device on POSIX and for another error on Windows; either way the
  // report is the one line the system's text makes of it.
  EXPECT_EQ(console.error,
            "Error: " + render_with_system_text(IoError::from_os_code(ENOSPC)) + "\n");
  EXPECT_EQ(console.failed_output_writes, 1U);
  return console.output;
}

// A write that fails while lines are held ends the run with its own report, once: at the block
// that fills in the middle of the run, or at the flush at its end, before a failure of the
// reader that came later.
TEST(RunToolTest, FailedWriteOfHeldLinesIsReportedOnce) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) {
    lines += "line " + std::to_string(i) + "\n";
  }
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> words;
  } cases[] = {
      {"a block in the middle", lines, {"start", "20000"}},
      {"the last block", lines, {"end", "x"}},
      {"the flush before a failure of the reader", "ok\n\xff\n", {"start", "5"}},
      {"the flush after the last line", "ok\n", {"search", "o"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine command_line;
    command_line.file_path = input_path;
    command_line.words = c.words;
    const FileOpener open_file =
        [&](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
      return memory_file(c.content).first;
    };
    EXPECT_EQ(run_into_full_output(command_line, open_file, 1), c.content.substr(0, 1));
  }
}

// The usage and the version go out as any output does: a write that fails is reported, once,
// with status 1.
TEST(RunToolTest, FailedWriteOfALoneOptionsTextIsReported) {
  for (const std::string_view option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    CommandLine command_line;
    command_line.file_path = NativePath(option.begin(), option.end());
    const FileOpener open_file =
        [](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
      ADD_FAILURE() << "a lone option opened a file";
      return std::unexpected(IoError::from_os_code(file_not_found));
    };
    EXPECT_EQ(run_into_full_output(command_line, open_file, 3),
              (option == "--version" ? version_output : usage_output).substr(0, 3));
  }
}

// Standard output's pipe is asked for room when the first line goes to it, after the file has
// been opened: a run that writes nothing to standard output leaves the pipe as it was.
TEST(RunToolTest, ThePipeIsWidenedAtTheFirstLineOnly) {
  const struct {
    const char* name;
    FileArgument file;
    std::string content;
    std::vector<std::string> words;
    bool writes_output;
  } cases[] = {
      {"no argument", None, "", {}, true},
      {"a missing file", Missing, "", {"rand"}, false},
      {"an empty file", Written, "", {"end", "x"}, false},
      {"an unknown word", Written, "a\n", {"RAND"}, false},
      {"a bad first line", Written, "\xff\n", {"start", "1"}, false},
      {"rand", Written, "a\nb\n", {"rand"}, true},
      {"no match", Written, "a\nb\n", {"search", "c"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine command_line;
    if (c.file != None) {
      command_line.file_path = input_path;
      command_line.words = c.words;
    }
    MemoryConsole console;
    std::optional<std::size_t> requests_at_open;
    const FileOpener open_file =
        [&](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
      requests_at_open = console.pipe_requests.size();
      if (c.file != Written) {
        return std::unexpected(IoError::from_os_code(file_not_found));
      }
      return memory_file(c.content).first;
    };
    SeededGenerator random = fixed_seed_generator<1>();
    (void)report_outcome(run_tool(command_line, console, open_file, random), console);
    EXPECT_EQ(console.output.empty(), !c.writes_output);
    EXPECT_EQ(console.pipe_requests.size(), c.writes_output ? 1U : 0U);
    if (requests_at_open) {
      EXPECT_EQ(*requests_at_open, 0U);
    }
  }
}

// Only end walks the file backwards, where the system reads nothing ahead unless asked: it asks
// for the whole file below its first windows, a few MiB at a time, each before it reads them.
// rand's few reads ask nothing; start's and search's walks forwards, which the system reads ahead
// of by itself, only tell the file once that they read it in order, and start 10 not even that.
TEST(RunToolTest, OnlyEndAsksTheFileAheadOfItsReads) {
  std::string content;
  for (int i = 0; content.size() < (std::size_t{24} << 20); ++i) {
    content += "line " + std::to_string(i) + " of the file, as a log's\n";
  }
  const std::vector<std::string> word_lists[] = {
      {"end", "x"}, {"rand"}, {"start", "10"}, {"start", "4294967295"}, {"search", "none"}};
  for (const std::vector<std::string>& words : word_lists) {
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
    CommandLine command_line;
    command_line.file_path = input_path;
    command_line.words = words;
    std::shared_ptr<MemoryFileLog> log;
    const FileOpener open_file =
        [&](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
      auto [file, file_log] = memory_file(content);
      log = file_log;
      return std::move(file);
    };
    SeededGenerator random = fixed_seed_generator<1>();
    MemoryConsole console;
    ASSERT_EQ(report_outcome(run_tool(command_line, console, open_file, random), console), 0);
    // A walk over the file forwards tells the file it reads it in order; no other command does.
    const bool walks_the_file_forwards = words.back() == "4294967295" || words[0] == "search";
    EXPECT_EQ(log->in_order_advice.size(), walks_the_file_forwards ? 1U : 0U);
    if (words[0] != "end") {
      EXPECT_TRUE(log->advice.empty());
      continue;
    }
    EXPECT_EQ(console.output.size(), content.size());
    ASSERT_FALSE(log->advice.empty());
    const auto& first = log->advice.front();
    EXPECT_GT(first.offset + first.len, content.size() - (std::size_t{1} << 20));
    EXPECT_EQ(log->advice.back().offset, 0U);
    std::uint64_t asked_below = first.offset + first.len;
    std::size_t next_advice = 0;
    for (std::size_t read = 0; read < log->reads.size(); ++read) {
      for (; next_advice < log->advice.size() && log->advice[next_advice].reads_before <= read;
           ++next_advice) {
        const auto& asked = log->advice[next_advice];
        EXPECT_EQ(asked.offset + asked.len, asked_below) << "advice " << next_advice;
        EXPECT_LE(asked.len, std::size_t{8} << 20) << "advice " << next_advice;
        asked_below = asked.offset;
      }
      EXPECT_TRUE(log->reads[read].first >= first.offset + first.len ||
                  log->reads[read].first >= asked_below)
          << "read " << read << " at " << log->reads[read].first;
    }
    EXPECT_LE(log->advice.size(), content.size() / (std::size_t{4} << 20) + 12);
  }
}

/// Returns the lines that end and start print for `content`, first line first: the empty line
/// after a final separator left out.
std::vector<std::string> printed_lines(std::string_view content) {
  std::vector<std::string> texts;
  for (const ModelLine& line : model_lines_backward(content)) {
    texts.insert(texts.begin(), line.text);
  }
  return texts;
}

std::string as_output(const std::vector<std::string>& lines) {
  std::string output;
  for (const std::string& line : lines) {
    output += line + "\n";
  }
  return output;
}

/// Returns a non-empty, valid UTF-8 file of `pieces` random pieces: text of one to four bytes per
/// character, line feeds, carriage return and line feed pairs, and lone carriage returns.
std::string generated_file(std::mt19937& random, std::size_t pieces) {
  static const char* const alphabet[] = {
      "a",  "b",  "c",    " ",        "\n",           "\n",
      "\n", "\r", "\r\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::string content;
  for (std::size_t i = 0; i < pieces; ++i) {
    content += alphabet[pick(random)];
  }
  return content;
}

TEST(RunToolTest, EndAndStartMatchTheLineModelOnGeneratedFiles) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece_count(1, 700);
  std::vector<std::string> files;
  files.reserve(203);
  for (int i = 0; i < 200; ++i) {
    files.push_back(generated_file(random, piece_count(random)));
  }
  // Lines longer than a chunk and than the line buffer, and separators at the file's edges.
  files.push_back(std::string(5000, 'q'));
  files.push_back("\n" + std::string(1023, 'r') + "\n" + std::string(1024, 's') + "\r\n\n");
  files.push_back("\r\n" + generated_file(random, 400) + "\r\n");

  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& content = files[i];
    SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(content.size()) + " bytes");
    const std::vector<std::string> lines = printed_lines(content);

    const std::vector<std::string> last_first(lines.rbegin(), lines.rend());
    const ToolRun end = run(Written, content, {"end", "x"});
    EXPECT_EQ(end.output, as_output(last_first));
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(end.status, 0);

    for (const std::size_t count :
         {std::size_t{1}, lines.size() / 2, model_lines(content).size()}) {
      SCOPED_TRACE("start " + std::to_string(count));
      const auto shown = static_cast<std::ptrdiff_t>(std::min(count, lines.size()));
      const std::vector<std::string> first(lines.begin(), lines.begin() + shown);
      const ToolRun start = run(Written, content, {"start", std::to_string(count)});
      EXPECT_EQ(start.output, as_output(first));
      EXPECT_EQ(start.error, "");
      EXPECT_EQ(start.status, 0);
    }
  }
}

TEST(RunToolTest, RandPicksEachLineByItsLengthInBytes) {
  // «a\n» holds 2 of the file's 12 bytes, «bbbbbbbbb\n» the other 10.
  const std::string content = "a\nbbbbbbbbb\n";
  SeededGenerator random = fixed_seed_generator<20261220>();
  constexpr int runs = 6000;
  constexpr double short_share = 2.0 / 12.0;
  int short_count = 0;
  for (int i = 0; i < runs; ++i) {
    const ToolRun result = run(Written, content, {"rand"}, random);
    ASSERT_EQ(result.status, 0) << result.error;
    ASSERT_TRUE(result.output == "a\n" || result.output == "bbbbbbbbb\n")
        << "printed «" << result.output << "»";
    short_count += result.output == "a\n" ? 1 : 0;
  }
  // Five standard deviations of the binomial count: at a fixed seed the count is fixed, and a
  // draw that favours either line lands far outside.
  const double mean = runs * short_share;
  const double spread = 5.0 * std::sqrt(runs * short_share * (1.0 - short_share));
  EXPECT_GE(short_count, mean - spread);
  EXPECT_LE(short_count, mean + spread);
}

// Another process writes a line feed into a long line after the scans have walked it and before
// its bytes are read straight from the file: the line is not printed as two, nor with the line
// feed in it. The run ends with one report naming the line, after the lines before it.
TEST(RunToolTest, ALineRewrittenWhileItIsReadEndsTheRunWithOneReport) {
  const std::string content = "first\n" + std::string(200'000, 'x') + "\nlast\n";
  const std::string report =
      "Error: Custom { kind: Other, error: \"The line starting at byte: 6 and ending at byte: "
      "200006 could not be read whole: the file changed while it was read\" }\n";
  const struct Case {
    std::vector<std::string> words;
    std::string output;
  } cases[] = {{{"start", "3"}, "first\n"}, {{"end", "x"}, "last\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    CommandLine command_line;
    command_line.file_path = input_path;
    command_line.words = c.words;
    std::shared_ptr<MemoryFileLog> log;
    std::optional<std::size_t> change_after;
    std::size_t changed_at = 0;
    const FileOpener open_file =
        [&](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
      auto [file, file_log] = memory_file(content);
      file_log->change_after_read = change_after;
      file_log->change = [&](std::string& bytes) { bytes[changed_at] = '\n'; };
      log = file_log;
      return std::move(file);
    };
    // A first run finds the read of the long line, longer than both windows hold; the second
    // changes the file just before it.
    MemoryConsole console;
    SeededGenerator random = fixed_seed_generator<1>();
    ASSERT_EQ(report_outcome(run_tool(command_line, console, open_file, random), console), 0);
    const auto line_read = std::ranges::find_if(
        log->reads, [](const auto& read) { return read.first + read.second == 200'006; });
    ASSERT_NE(line_read, log->reads.end());
    ASSERT_GT(line_read, log->reads.begin());
    change_after = static_cast<std::size_t>(line_read - log->reads.begin() - 1);
    changed_at = static_cast<std::size_t>(line_read->first) + line_read->second / 2;
    MemoryConsole changed;
    EXPECT_EQ(report_outcome(run_tool(command_line, changed, open_file, random), changed), 1);
    EXPECT_EQ(changed.output, c.output);
    EXPECT_EQ(changed.error, report);
  }
}

// What a command prints over `content` by the line rules, for a file that stays as it is and holds
// valid UTF-8 only: start's first lines, end's lines last first, search's first match.
std::string model_output(const std::string& content, const std::vector<std::string>& words) {
  std::vector<ModelLine> lines =
      words[0] == "end" ? model_lines_backward(content) : model_lines(content);
  if (words[0] == "search") {
    const auto match = std::ranges::find_if(
        lines, [&](const ModelLine& line) { return line.text.starts_with(words[1]); });
    return (match == lines.end() ? "no rows found" : match->text) + "\n";
  }
  if (content.ends_with('\n') && words[0] == "start") {
    lines.pop_back();
  }
  const std::size_t count = words[0] == "start" ? std::stoul(words[1]) : lines.size();
  std::string output;
  for (std::size_t i = 0; i < std::min(count, lines.size()); ++i) {
    output += lines[i].text + "\n";
  }
  return output;
}

// A line feed written into a long line after any one of a run's reads, at places around the
// windows' edges, or a line feed erased, through whole and short reads: the run prints what the
// file held before the change or what it holds after it, or the lines of either up to the change
// and then one report of it. Never a piece of a line as if it were whole, nor a line left out.
TEST(RunToolTest, ALineFeedWrittenOrErasedAfterAnyReadGivesTheLinesOfOneFileOrTheReport) {
  const std::string long_line(40'000, 'x');
  const struct File {
    const char* name;
    std::string content;
    /// Where the long line starts, and its length.
    std::size_t begin;
    std::size_t length;
  } files[] = {
      {"a long line across windows", "first\n" + long_line + "\nlast\n", 6, 40'000},
      {"a long last line without a separator", "first\n" + std::string(70'000, 'x'), 6, 70'000},
      {"a line of half a window", "first\n" + std::string(32'768, 'x') + "\nlast\n", 6, 32'768},
      // Under half a window, read through the small first fills; an empty line after it.
      {"a line across the first fills", "first\n" + std::string(20'000, 'x') + "\n\nlast\n", 6,
       20'000},
      // The first fill's last byte is a line feed, and the second's line ends at its last byte.
      {"line feeds at the ends of fills",
       std::string(4'095, 'a') + "\n" + std::string(12'287, 'x') + "\nlast", 4'096, 12'287},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"start", "3"}, {"end", "x"}, {"search", "last"}, {"search", "xx"}};
  const std::regex report(
      "Error: Custom \\{ kind: Other, error: \"The line starting at byte: [0-9]+ and ending at "
      "byte: [0-9]+ could not be read whole: the file changed while it was read\" \\}\n");
  for (const File& file : files) {
    for (const auto& words : commands) {
      for (const std::optional<std::size_t> per_read : {std::optional<std::size_t>(), {1'000}}) {
        CommandLine command_line;
        command_line.file_path = input_path;
        command_line.words = words;
        std::optional<std::size_t> change_after;
        std::size_t changed_at = 0;
        char changed_to = 0;
        // The log outlives the file: the count of reads is taken once the run has ended.
        std::shared_ptr<MemoryFileLog> last_log;
        const FileOpener open_file =
            [&](const NativePath&) -> IoResult<std::unique_ptr<RandomAccessFile>> {
          auto [opened, log] = memory_file(file.content);
          log->record_reads = false;
          log->max_per_read = per_read;
          log->change_after_read = change_after;
          log->change = [&](std::string& bytes) { bytes[changed_at] = changed_to; };
          last_log = log;
          return std::move(opened);
        };
        MemoryConsole unchanged;
        SeededGenerator random = fixed_seed_generator<1>();
        ASSERT_EQ(report_outcome(run_tool(command_line, unchanged, open_file, random), unchanged),
                  0);
        const std::size_t reads = last_log->read_count;
        const std::string before = model_output(file.content, words);
        ASSERT_EQ(unchanged.output, before) << file.name;
        std::vector<std::pair<std::size_t, char>> changes;
        for (const std::size_t into :
             {std::size_t{1}, std::size_t{199}, std::size_t{200}, file.length / 2,
              file.length - 200, file.length - 2, file.length - 1}) {
          changes.emplace_back(file.begin + into, '\n');
        }
        for (std::size_t at = 0; at < file.content.size(); ++at) {
          if (file.content[at] == '\n') {
            changes.emplace_back(at, ' ');
          }
        }
        for (const auto& [at, to] : changes) {
          changed_at = at;
          changed_to = to;
          std::string changed_content = file.content;
          changed_content[changed_at] = changed_to;
          const std::string after = model_output(changed_content, words);
          for (std::size_t read = 0; read < reads; ++read) {
            change_after = read;
            MemoryConsole changed;
            const int status =
                report_outcome(run_tool(command_line, changed, open_file, random), changed);
            const auto prefix_of = [&](const std::string& whole) {
              return whole.starts_with(changed.output) &&
                     (changed.output.empty() || changed.output.ends_with('\n'));
            };
            const bool whole = status == 0 && changed.error.empty() &&
                               (changed.output == before || changed.output == after);
            const bool reported = status == 1 && std::regex_match(changed.error, report) &&
                                  (prefix_of(before) || prefix_of(after));
            ASSERT_TRUE(whole || reported)
                << file.name << ", " << words[0] << " " << words[1] << ", "
                << (changed_to == '\n' ? "a line feed written at " : "the line feed erased at ")
                << changed_at << " after read " << read << " of " << reads
                << (per_read ? ", short reads" : "") << ": status " << status << ", "
                << changed.output.size() << " bytes out, error " << changed.error;
          }
          change_after.reset();
        }
      }
    }
  }
}

}  // namespace
}  // namespace tovik::testing
