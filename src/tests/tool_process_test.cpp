// Tests of the built tool run as a process: exact standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

#include "reader/tests/line_model.h"
#include "reader/utf8.h"
#include "src/tests/process_runner.h"
#include "src/tests/temporary_directory.h"

#ifdef _WIN32
#include "src/tests/system_message_windows.h"
#endif

namespace tovik::testing {
namespace {

// Runs the built tool as a child process and compares its standard output, standard error and exit
// status with exact expected values. Rows of ToolCase and similar local tables hold the runs:
// arguments_for writes the input file where one is needed and builds the argument list, and
// run_tool returns the outcome. Generated files are checked against the line model, and on POSIX
// systems text files are checked against tac and head. The expected messages are defined before
// tool_cases because its rows copy them while the program starts, in order of definition.
const std::string not_all_arguments = "not all arguments entered\n";
// Expected on standard error, yet with exit status 0; the messages for missing arguments and for
// no match are expected on standard output.
const std::string unknown_command = "unknown command\n";
const std::string no_rows_found = "no rows found\n";
// The text comes from TovikReader::from_file_with_chunk_len, which refuses a length of 0. Every
// run on an empty file ends with it, unless an argument is not valid Unicode.
const std::string empty_file_report =
    "Error: Custom { kind: UnexpectedEof, error: \"Empty file\" }\n";
#ifdef _WIN32
// The system's own text, which differs between Windows and Wine.
const std::string missing_file_report =
    "Error: Os { code: 2, kind: NotFound, message: \"" + system_message(2) + "\" }\n";
#else
// Code 2 is ENOENT, and the message is the system's own wording for it, so both parts must match
// what the system reports.
const std::string missing_file_report =
    "Error: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }\n";
#endif
// Expected for an empty operand and for "+" alone, since one leading plus sign is accepted and
// does not count as a digit.
const std::string count_empty_report =
    "Error: Custom { kind: InvalidInput, error: \"Count is empty\" }\n";
// A second plus sign, a minus sign and a space on either side all end here: after the one optional
// plus, only decimal digits are accepted.
const std::string count_not_digit_report =
    "Error: Custom { kind: InvalidInput, error: \"Count has a character that is not a decimal "
    "digit\" }\n";
// The limit is 2^32 - 1. The operand is judged from left to right, and the first problem wins:
// "5000000000x" is too large before its x is reached, while "4294967295x" is still in range there
// and fails on the x.
const std::string count_too_large_report =
    "Error: Custom { kind: InvalidInput, error: \"Count is larger than 4294967295\" }\n";

// The index counts the tool's own path as 0 and the file's path as 1, so the command word is
// argument 2 and its operand argument 3.
std::string argument_report(int index) {
  return "Error: Custom { kind: InvalidInput, error: \"Argument " + std::to_string(index) +
         " is not valid Unicode\" }\n";
}

// A lone surrogate (U+D800 written as UTF-8 would write it): no valid Unicode on any system.
const std::string lone_surrogate = "\xed\xa0\x80";

// Four lines, the second of which (bytes 3 to 8) holds the ill-formed byte 0xFF at its index 2:
// it is third from the end.
const std::string bad_second_line =
    "ab\ncd\xff"
    "gh\nxy\nzz\n";
// The offsets count from the start of the file, and the end is that of the line feed: "ab" and its
// separator take bytes 0 to 2, and the five bytes of the bad line take 3 to 7. The index in the
// conversion error counts from the start of the line, so index 2 is byte 5 of the file.
const std::string bad_second_line_report =
    "Error: Custom { kind: Other, error: \"The line starting at byte: 3 and ending at byte: 8 is "
    "not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index 2\" }\n";

// Selects what arguments_for puts before a case's words. Only Written leaves a file behind, so
// only those cases can compare the input file after the run.
enum class FileArgument {
  None,     // no argument at all after the tool's path
  Missing,  // the path of a file that does not exist
  Written,  // the path of a file holding `content`
};

// One run of the tool and everything it must produce. The tests compare the expected fields whole,
// so a missing line feed or an extra message fails the case.
struct ToolCase {
  const char* name;
  FileArgument file;
  // Used only with Written; arguments_for ignores it for the other two kinds.
  std::string content;
  std::vector<std::string> words;  // the arguments after the file's path
  // Lines are expected with a single line feed each, even where the content ends them with a
  // carriage return and line feed or the last one has no separator.
  std::string output;
  // An empty string demands that nothing at all reaches standard error.
  std::string error;
  // 0 covers more than success: a missing command word, an unknown command and a search without a
  // match are all expected to end with it.
  int status;
};

using enum FileArgument;

// Each case: its name, the file argument and content, the words after the path, then the exact
// standard output, standard error and exit status.
// clang-format off
const ToolCase tool_cases[] = {
    // What is checked first: the arguments, then the file, then the command word.
    {"NoArgument", None, "", {}, not_all_arguments, "", 0},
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

    // An argument that is not Unicode is reported before anything else, used or not.
    {"BadArgument2BeforeMissingFile", Missing, "", {lone_surrogate},
     "", argument_report(2), 1},
    {"BadArgument3BeforeMissingFile", Missing, "", {"end", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument3BeforeEmptyFile", Written, "", {"search", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument3BeforeCount", Written, "a\n", {"start", lone_surrogate},
     "", argument_report(3), 1},
    {"BadArgument4BeforeUnknownCommand", Written, "a\n", {"rand", "x", lone_surrogate},
     "", argument_report(4), 1},
    {"FirstBadArgumentReported", Written, "a\n", {lone_surrogate, lone_surrogate},
     "", argument_report(2), 1},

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

class ToolProcessTest : public ::testing::Test {
 protected:
  /// Returns the arguments a case runs with, after writing its file.
  std::vector<std::string> arguments_for(FileArgument file, const std::string& content,
                                         const std::vector<std::string>& words) {
    std::vector<std::string> arguments;
    switch (file) {
      case None:
        // No path goes in front, so with no words the tool gets nothing but its own path.
        return words;
      case Missing:
        // This name is never written in the directory, so the path stays missing however many
        // cases share the fixture.
        arguments.push_back(path_argument(dir.file("missing.txt")));
        break;
      case Written:
        // Each case reuses one file name, so the content of an earlier case is replaced and a test
        // may run many cases in one directory.
        arguments.push_back(path_argument(dir.write("input.txt", content)));
        break;
    }
    // The words must follow the path: the tool expects the file as argument 1 and the command word
    // as argument 2.
    arguments.insert(arguments.end(), words.begin(), words.end());
    return arguments;
  }

  // GoogleTest makes a new fixture object for each test, so tests do not see each other's files,
  // while the cases looped over within one test share the directory.
  TemporaryDirectory dir;
};

TEST_F(ToolProcessTest, EachCaseGivesItsExactOutputErrorAndStatus) {
  for (const ToolCase& c : tool_cases) {
    // All rows run inside one test, so a failed check would not tell which row it belongs to
    // without this trace.
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool(arguments_for(c.file, c.content, c.words));
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
    // Checked apart from the status, so that a crash is shown as one.
    EXPECT_FALSE(result.killed_by_signal);
    // Read back after the run, as the tool must leave its input as it found it. The other kinds
    // have no file to read.
    if (c.file == Written) {
      EXPECT_EQ(read_file(dir.file("input.txt")), c.content) << "the tool wrote to its input";
    }
  }
}

TEST_F(ToolProcessTest, LinesPrintedBeforeAFailureComeBeforeTheReport) {
  // Each run prints at least one line before it meets the bad one. The long case has 1500 bytes,
  // more than LineOutput's 1024-byte buffer, so its text and line feed are written separately and
  // both must still come before the report. Its bad line starts at 1501, after the 1500 bytes and
  // one line feed.
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    std::string shared;
  } cases[] = {
      {"end", bad_second_line, {"end", "x"}, "zz\nxy\n" + bad_second_line_report},
      {"start", bad_second_line, {"start", "4"}, "ab\n" + bad_second_line_report},
      {"start after a long line",
       std::string(1500, 'x') + "\n\xff\n",
       {"start", "2"},
       std::string(1500, 'x') + "\n" +
           "Error: Custom { kind: Other, error: \"The line starting at byte: 1501 and ending at "
           "byte: 1502 is not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes "
           "from index 0\" }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    // Both streams go to one place, which keeps the order of the writes; captured separately, they
    // could not show whether the report came last.
    options.output = OutputRoute::SharedWithError;
    const RunResult result = run_tool(arguments_for(Written, c.content, c.words), options);
    EXPECT_EQ(result.output, c.shared);
    EXPECT_EQ(result.exit_status, 1);
  }
}

/// Returns the lines that end and start print for `content`, first line first: the empty line
/// after a final separator left out.
std::vector<std::string> printed_lines(std::string_view content) {
  // Built from the backward model because that one leaves out the empty line after a final
  // separator, which neither command prints.
  std::vector<std::string> texts;
  for (const ModelLine& line : model_lines_backward(content)) {
    // The model gives the last line first, so inserting at the front restores file order: for
    // "a\nb\n" it gives b, then a, and the result is a, b.
    texts.insert(texts.begin(), line.text);
  }
  return texts;
}

// Gives each line a line feed, the last one included, as the tool does even when the file ends
// without a separator.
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
  // Repeated entries set the weights: three of the twelve are a line feed and one is a pair, so
  // about a third of the pieces end a line. Multi-byte characters are added whole, which keeps the
  // content valid UTF-8. A lone carriage return followed by a line feed piece also forms a pair.
  static const char* const alphabet[] = {
      "a",  "b",  "c",    " ",        "\n",           "\n",
      "\n", "\r", "\r\n", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  // Both bounds are inclusive, hence the last index and not the size.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::string content;
  for (std::size_t i = 0; i < pieces; ++i) {
    content += alphabet[pick(random)];
  }
  return content;
}

TEST_F(ToolProcessTest, EndAndStartMatchTheLineModelOnGeneratedFiles) {
  // The fixed seed makes each run with the same standard library use the same files, so a failure
  // can be repeated from the file number in its trace.
  std::mt19937 random(20240611);
  // At least one piece, since an empty file is an error and not a list of lines. Pieces average
  // about 1.6 bytes, so the larger files span several of the reader's 200-byte chunks.
  std::uniform_int_distribution<std::size_t> piece_count(1, 700);
  std::vector<std::string> files;
  for (int i = 0; i < 24; ++i) {
    files.push_back(generated_file(random, piece_count(random)));
  }
  // Lines longer than a chunk and than the line buffer, and separators at the file's edges.
  files.push_back(std::string(5000, 'q'));
  // 1023 bytes and a line feed just fill the 1024-byte output buffer, and 1024 bytes no longer
  // fit. The file also starts with an empty line and ends with another one after the pair.
  files.push_back("\n" + std::string(1023, 'r') + "\n" + std::string(1024, 's') + "\r\n\n");
  // Puts a pair of carriage return and line feed at the very first and very last bytes, where a
  // scan has nothing beyond it to read.
  files.push_back("\r\n" + generated_file(random, 400) + "\r\n");

  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& content = files[i];
    SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(content.size()) + " bytes");
    const std::vector<std::string> lines = printed_lines(content);
    // Without words the list holds the path alone; the file is written once here and all runs
    // below read it.
    const std::vector<std::string> args = arguments_for(Written, content, {});
    const std::string path = args[0];

    // The end command prints the last line first, so the expected lines are reversed.
    std::vector<std::string> last_first(lines.rbegin(), lines.rend());
    const RunResult end = run_tool({path, "end", "x"});
    EXPECT_EQ(end.output, as_output(last_first));
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(end.exit_status, 0);

    // The half is 0 for a file of one line, where start must print nothing. The last count comes
    // from the forward model, which may hold one line more than is printed: the empty one after a
    // final separator.
    for (const std::size_t count :
         {std::size_t{1}, lines.size() / 2, model_lines(content).size()}) {
      SCOPED_TRACE("start " + std::to_string(count));
      // The count can exceed the number of printed lines, so std::min keeps the iterator within
      // the vector.
      const std::vector<std::string> first(lines.begin(),
                                           lines.begin() + std::min(count, lines.size()));
      const RunResult start = run_tool({path, "start", std::to_string(count)});
      EXPECT_EQ(start.output, as_output(first));
      EXPECT_EQ(start.error, "");
      EXPECT_EQ(start.exit_status, 0);
    }
  }
}

TEST_F(ToolProcessTest, RandPicksEachLineByItsLengthInBytes) {
  // «a\n» holds 2 of the file's 12 bytes, «bbbbbbbbb\n» the other 10.
  const std::string path = path_argument(dir.write("two.txt", "a\nbbbbbbbbb\n"));
  // 600 runs with a share of 1/6 give a mean of 100 short lines and a spread of about 45.6, so
  // counts from 55 to 145 pass. Picking each line equally often would give about 300 and fail.
  constexpr int runs = 600;
  // The separator counts as part of its line: a drawn offset of 0 or 1 selects the short line, and
  // 2 to 11 the long one.
  constexpr double short_share = 2.0 / 12.0;
  int short_count = 0;
  for (int i = 0; i < runs; ++i) {
    const RunResult result = run_tool({path, "rand"});
    // An assertion stops at the first bad run, where an expectation could repeat the same failure
    // 600 times.
    ASSERT_EQ(result.exit_status, 0) << result.error;
    ASSERT_TRUE(result.output == "a\n" || result.output == "bbbbbbbbb\n")
        << "printed «" << result.output << "»";
    short_count += result.output == "a\n" ? 1 : 0;
  }
  // Five standard deviations of the binomial count: a correct tool fails about once in two
  // million runs of this test.
  const double mean = runs * short_share;
  const double spread = 5.0 * std::sqrt(runs * short_share * (1.0 - short_share));
  EXPECT_GE(short_count, mean - spread);
  EXPECT_LE(short_count, mean + spread);
}

#ifndef _WIN32

// tac and head are POSIX tools.
class ToolProcessSystemToolsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolProcessSystemToolsTest, EndIsTacAndStartIsHead) {
  const std::filesystem::path path = GetParam();
  // A file absent from this system says nothing about the tool, so the test is skipped and not
  // failed.
  if (!std::filesystem::is_regular_file(path)) {
    GTEST_SKIP() << path << " is not on this machine";
  }
  const std::string content = read_file(path);
  // Keeps only files on which the programs should agree. Without a final line feed, tac joins the
  // last line to the one before it; tac and head keep a carriage return that the tool drops; and
  // the tool stops with an error at ill-formed UTF-8. The check for empty content must come first,
  // because back() needs at least one character.
  if (content.empty() || content.back() != '\n' || content.find('\r') != std::string::npos ||
      !check_utf8(content).has_value()) {
    GTEST_SKIP() << path << " is not valid UTF-8 text of line feeds ending in one";
  }
  const std::string argument = path_argument(path);
  const RunResult tac = run_program("tac", {argument});
  // tac is not installed on every POSIX system, so a failed run of it skips the comparison.
  if (tac.exit_status != 0) {
    GTEST_SKIP() << "tac cannot run here: " << tac.error;
  }
  const RunResult end = run_tool({argument, "end", "x"});
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.error, "");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both texts in full.
  EXPECT_TRUE(end.output == tac.output) << "end differs from tac";

  // The content ends in a line feed, as checked above, so the number of line feeds is the number
  // of lines and is at least 1.
  const auto line_count =
      static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
  // The counts surround the end of the file: one line short of it, exactly at it, and three past
  // it, where both programs must print the whole file.
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{7}, line_count - 1, line_count, line_count + 3}) {
    SCOPED_TRACE("start " + std::to_string(count));
    const RunResult head = run_program("head", {"-n", std::to_string(count), argument});
    // Without a good run of head there is nothing to compare with, so the test stops here.
    ASSERT_EQ(head.exit_status, 0) << head.error;
    const RunResult start = run_tool({argument, "start", std::to_string(count)});
    EXPECT_EQ(start.exit_status, 0);
    EXPECT_EQ(start.error, "");
    EXPECT_TRUE(start.output == head.output) << "start differs from head -n";
  }
}

// Makes one separate test for each path, so one that is absent or unsuitable is skipped without
// hiding the results of the others.
INSTANTIATE_TEST_SUITE_P(TextFiles, ToolProcessSystemToolsTest,
                         ::testing::Values("/usr/share/common-licenses/GPL-3",
                                           "/usr/share/common-licenses/Apache-2.0",
                                           "/usr/share/common-licenses/Artistic",
                                           "/usr/share/common-licenses/LGPL-2.1"));

// Cases only a POSIX system can set up: byte-string arguments, directories opened for reading,
// FIFOs, /dev/full, closed standard streams, signals.
class ToolProcessPosixTest : public ToolProcessTest {};

// Rows with a missing or empty file still expect the argument report, which shows that arguments
// are checked before the file. Two rows have content that a lenient tool would match: "\xc0\xaf"
// is an overlong form of the slash in the file, and "\xc3" is the first byte of its only
// character.
TEST_F(ToolProcessPosixTest, ArgumentsThatAreNotUtf8AreReportedFirst) {
  // clang-format off
  const ToolCase cases[] = {
      {"ByteFFAsWord", Missing, "", {"\xff"}, "", argument_report(2), 1},
      {"ByteFFAsOperand", Missing, "", {"end", "\xff"}, "", argument_report(3), 1},
      {"Latin1Operand", Written, "caf\xc3\xa9\n", {"search", "caf\xe9"}, "", argument_report(3), 1},
      {"OverlongOperand", Written, "/\n", {"search", "\xc0\xaf"}, "", argument_report(3), 1},
      {"TruncatedOperand", Written, "\xc3\xa9\n", {"search", "\xc3"}, "", argument_report(3), 1},
      {"LoneContinuationAsArgument4", Written, "a\n", {"end", "x", "\x80"},
       "", argument_report(4), 1},
      {"BadWordBeforeEmptyFile", Written, "", {"\xfe", "x"}, "", argument_report(2), 1},
  };
  // clang-format on
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool(arguments_for(c.file, c.content, c.words));
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

TEST_F(ToolProcessPosixTest, PathThatIsNotUtf8IsOpenedAsItsBytes) {
  // Built from the native string so that byte 0xE9, which is not valid UTF-8 before a dot, reaches
  // the tool unchanged. The file's path is exempt from the Unicode check made on the later
  // arguments.
  const std::string name = dir.path().native() + "/caf\xe9.txt";
  dir.write("caf\xe9.txt", "one\ntwo\n");
  const RunResult end = run_tool({name, "end", "x"});
  EXPECT_EQ(end.output, "two\none\n");
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.exit_status, 0);

  // Never created, so the system's own report is expected and not the one for an invalid argument.
  const RunResult missing = run_tool({dir.path().native() + "/gon\xe9.txt", "end", "x"});
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.error, missing_file_report);
  EXPECT_EQ(missing.exit_status, 1);
}

TEST_F(ToolProcessPosixTest, DirectoryAndFifoAreReportedWithoutBlocking) {
  const std::string directory = dir.path().native();
  const std::string fifo = dir.file("fifo").native();
  // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would wait
  // forever.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string is_directory =
      "Error: Os { code: 21, kind: Other, message: \"Is a directory\" }\n";
  // Code 29 is ESPIPE: a FIFO has no position to move, so taking its length by seeking to the end
  // fails.
  const std::string illegal_seek =
      "Error: Os { code: 29, kind: Other, message: \"Illegal seek\" }\n";
  // The row with "RAND" expects the file's error, because the file is checked before the command
  // word.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{directory}, is_directory},         {{directory, "end", "x"}, is_directory},
      {{directory, "RAND"}, is_directory}, {{fifo}, illegal_seek},
      {{fifo, "end", "x"}, illegal_seek},  {{fifo, "rand"}, illegal_seek},
  };
  RunOptions options;
  // Turns a tool that blocks on the FIFO into a failed check, so that the test run does not hang.
  options.time_limit = std::chrono::seconds(20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    const RunResult result = run_tool(c.arguments, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST_F(ToolProcessPosixTest, FullDiskOnStandardOutputIsReportedOnce) {
  // /dev/full can be opened like a file, but each write to it fails with ENOSPC. Not every POSIX
  // system has it.
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "/dev/full is not on this machine";
  }
  const std::string no_space =
      "Error: Os { code: 28, kind: Other, message: \"No space left on device\" }\n";
  // The rows with status 0 write nothing to standard output and so never meet the full device. The
  // 4000-byte line exceeds LineOutput's buffer, and the failure of its text write must still give
  // a single report.
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> words;
    FileArgument file;
    std::string error;
    int status;
  } cases[] = {
      {"end", "a\nb\n", {"end", "x"}, Written, no_space, 1},
      {"start", "a\nb\n", {"start", "1"}, Written, no_space, 1},
      {"search", "a\nb\n", {"search", "b"}, Written, no_space, 1},
      {"rand", "a\n", {"rand"}, Written, no_space, 1},
      {"long line", std::string(4000, 'x'), {"end", "x"}, Written, no_space, 1},
      {"no rows found", "a\n", {"search", "z"}, Written, no_space, 1},
      {"not all arguments entered", "", {}, None, no_space, 1},
      {"start 0 writes nothing", "a\n", {"start", "0"}, Written, "", 0},
      {"unknown command goes to standard error", "a\n", {"RAND"}, Written, unknown_command, 0},
      {"a missing file is still the one report", "", {"end", "x"}, Missing, missing_file_report, 1},
  };
  RunOptions options;
  options.output = OutputRoute::File;
  options.output_file = "/dev/full";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool(arguments_for(c.file, c.content, c.words), options);
    // Only the report and status can be checked, since standard output goes to the device.
    // Comparing the whole text also shows that the failure is reported once.
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

TEST_F(ToolProcessPosixTest, ClosedStandardStreamsAreNoFailure) {
  const std::string content = "first\nsecond\n";
  // The rows cover both outcomes: with nowhere to write, a run that would succeed still ends with
  // 0 and one that would fail still ends with 1.
  const struct {
    const char* name;
    FileArgument file;
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {"no argument", None, {}, 0},
      {"end", Written, {"end", "x"}, 0},
      {"start", Written, {"start", "2"}, 0},
      {"search", Written, {"search", "s"}, 0},
      {"no rows found", Written, {"search", "z"}, 0},
      {"rand", Written, {"rand"}, 0},
      {"unknown command", Written, {"RAND"}, 0},
      {"missing file", Missing, {"end", "x"}, 1},
      {"bad count", Written, {"start", "-1"}, 1},
  };
  // With both streams closed no text can be captured, so the exit status and the unchanged file
  // are the only evidence.
  RunOptions both_closed;
  both_closed.output = OutputRoute::Closed;
  both_closed.error_closed = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run_tool(arguments_for(c.file, content, c.words), both_closed);
    EXPECT_FALSE(result.killed_by_signal) << "signal " << result.signal_number;
    EXPECT_EQ(result.exit_status, c.status);
    if (c.file == Written) {
      // The file must not have taken standard output's number and received the lines.
      EXPECT_EQ(read_file(dir.file("input.txt")), content);
    }
  }

  // With standard output alone closed, standard error can show that a lost line is not reported as
  // a failure, and that a real error is still reported.
  RunOptions output_closed;
  output_closed.output = OutputRoute::Closed;
  const RunResult end = run_tool(arguments_for(Written, content, {"end", "x"}), output_closed);
  EXPECT_EQ(end.error, "");
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(read_file(dir.file("input.txt")), content);
  const RunResult missing = run_tool(arguments_for(Missing, "", {"end", "x"}), output_closed);
  EXPECT_EQ(missing.error, missing_file_report);
  EXPECT_EQ(missing.exit_status, 1);

  RunOptions error_closed;
  error_closed.error_closed = true;
  // The count of 5 exceeds the two lines, so the whole file is expected.
  const RunResult start = run_tool(arguments_for(Written, content, {"start", "5"}), error_closed);
  EXPECT_EQ(start.output, "first\nsecond\n");
  EXPECT_EQ(start.exit_status, 0);
  // The report for the empty file has nowhere to go, but the exit status must still tell of the
  // failure.
  const RunResult empty = run_tool(arguments_for(Written, "", {"end", "x"}), error_closed);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.exit_status, 1);
}

TEST_F(ToolProcessPosixTest, PipeWithoutReaderEndsTheRunQuietly) {
  const struct {
    const char* name;
    FileArgument file;
    std::string content;
    std::vector<std::string> words;
  } cases[] = {
      {"end", Written, "a\nb\n", {"end", "x"}},
      {"long line", Written, std::string(5000, 'y') + "\n", {"start", "1"}},
      {"not all arguments entered", None, "", {}},
  };
  RunOptions options;
  // Writing to a pipe with no reader raises SIGPIPE, whose default action ends the process, so
  // each row needs at least one write to standard output.
  options.output = OutputRoute::PipeWithoutReader;
  // A child inherits an ignored SIGPIPE; the tool must end quietly all the same.
  for (const bool parent_ignores_sigpipe : {false, true}) {
    // The struct keyword is needed because a function has the same name. The empty braces clear
    // the flags and the signal mask.
    struct sigaction ignore {};
    struct sigaction previous {};
    // Both dispositions are set explicitly, so the result does not depend on how the test program
    // itself was started.
    ignore.sa_handler = parent_ignores_sigpipe ? SIG_IGN : SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (parent_ignores_sigpipe ? ", SIGPIPE ignored" : ""));
      const RunResult result = run_tool(arguments_for(c.file, c.content, c.words), options);
      // Ending by the signal is the expected outcome here: no exit status is checked, and nothing
      // may appear on standard error.
      EXPECT_TRUE(result.killed_by_signal);
      EXPECT_EQ(result.signal_number, SIGPIPE);
      EXPECT_EQ(result.error, "");
    }
    // Restores the disposition for later tests in this process. The checks in the loop above are
    // expectations, which continue after a failure, so a failed row does not skip this step.
    ASSERT_EQ(::sigaction(SIGPIPE, &previous, nullptr), 0);
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace tovik::testing
