// A case of the tool's own table: the file it is given, the words after the file's path, and the
// exact output, error and status expected; run in-process or as a process alike.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

#ifdef _WIN32
#include "tests/support/system_message_windows.h"
#endif

namespace tovik::testing {

/// The tool's own messages and the reports the case tables expect, written out in full.
inline const std::string not_all_arguments = "not all arguments entered\n";
inline const std::string unknown_command = "unknown command\n";
inline const std::string no_rows_found = "no rows found\n";
inline const std::string empty_file_report =
    "Error: Custom { kind: UnexpectedEof, error: \"Empty file\" }\n";
#ifdef _WIN32
// The system's own text, which differs between Windows and Wine.
inline const std::string missing_file_report =
    "Error: Os { code: 2, kind: NotFound, message: \"" + system_message(2) + "\" }\n";
#else
inline const std::string missing_file_report =
    "Error: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }\n";
#endif

/// What a lone `--help` or `-h` prints, and a lone `--version`: the version set in project().
inline const std::string usage_output =
    "Usage:\n"
    "  tovik FILE rand            print one line of FILE at random\n"
    "  tovik FILE end ANYTHING    print every line of FILE, the last first\n"
    "  tovik FILE search PREFIX   print the first line of FILE beginning with PREFIX\n"
    "  tovik FILE start COUNT     print the first COUNT lines of FILE\n"
    "Manual: man tovik, or README.md where tovik is installed\n"
    "(on Windows, in the folder of tovik.exe).\n";
inline const std::string version_output = "tovik " TOVIK_VERSION "\n";

/// Four lines, the second of which (bytes 3 to 8) holds the ill-formed byte 0xFF at its index
/// 2: it is third from the end.
inline const std::string bad_second_line =
    "ab\ncd\xff"
    "gh\nxy\nzz\n";
inline const std::string bad_second_line_report =
    "Error: Custom { kind: Other, error: \"The line starting at byte: 3 and ending at byte: 8 is "
    "not valid UTF-8. Conversion error: invalid utf-8 sequence of 1 bytes from index 2\" }\n";

enum class FileArgument {
  None,     // no file: the words alone are the arguments after the tool's path
  Missing,  // the path of a file that does not exist
  Written,  // the path of a file holding the case's content
};

struct ToolCase {
  const char* name;
  FileArgument file;
  std::string content;
  std::vector<std::string> words;  // the arguments after the file's path
  std::string output;
  std::string error;
  int status;
};

/// Returns the case's name, as GoogleTest names each case of a table run as tests of their own.
inline std::string case_name(const ::testing::TestParamInfo<ToolCase>& info) {
  return info.param.name;
}

/// Writes the case's name where GoogleTest shows a failing case.
inline void PrintTo(const ToolCase& c, std::ostream* out) {
  *out << c.name;
}

/// Returns the arguments of a process run of the tool on the file at `file`: its path, followed
/// by `words`.
inline std::vector<std::string> process_arguments(const std::filesystem::path& file,
                                                  const std::vector<std::string>& words) {
  std::vector<std::string> arguments;
  arguments.reserve(words.size() + 1);
  arguments.push_back(path_argument(file));
  arguments.insert(arguments.end(), words.begin(), words.end());
  return arguments;
}

/// Returns the arguments of a process run of the tool: the path of "input.txt" in `dir`, written
/// with `content`, or of the missing "missing.txt", or none, followed by `words`.
inline std::vector<std::string> process_arguments(const TemporaryDirectory& dir, FileArgument file,
                                                  const std::string& content,
                                                  const std::vector<std::string>& words) {
  switch (file) {
    case FileArgument::None:
      break;
    case FileArgument::Missing:
      return process_arguments(dir.file("missing.txt"), words);
    case FileArgument::Written:
      return process_arguments(dir.write("input.txt", content), words);
  }
  return words;
}

}  // namespace tovik::testing
