// A case of the tool's own table: the file it is given, the words after the file's path, and the
// exact output, error and status expected; run in-process or as a process alike.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace tovik::testing {

enum class FileArgument {
  None,     // no argument at all after the tool's path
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

/// Returns the arguments of a process run of the tool: the path of "input.txt" in `dir`, written
/// with `content`, or of the missing "missing.txt", or none, followed by `words`.
inline std::vector<std::string> process_arguments(const TemporaryDirectory& dir, FileArgument file,
                                                  const std::string& content,
                                                  const std::vector<std::string>& words) {
  std::vector<std::string> arguments;
  switch (file) {
    case FileArgument::None:
      return words;
    case FileArgument::Missing:
      arguments.push_back(path_argument(dir.file("missing.txt")));
      break;
    case FileArgument::Written:
      arguments.push_back(path_argument(dir.write("input.txt", content)));
      break;
  }
  arguments.insert(arguments.end(), words.begin(), words.end());
  return arguments;
}

}  // namespace tovik::testing
