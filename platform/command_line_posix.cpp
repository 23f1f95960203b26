// The command line on POSIX: argv as the system passed it, the path kept as bytes.
#include "platform/command_line.h"
#include "text/utf8.h"

namespace tovik {

IoResult<CommandLine> read_command_line(int argc, char** argv) {
  CommandLine line;
  if (argc > 1) {
    line.file_path = argv[1];
  }
  for (int index = 2; index < argc; ++index) {
    std::string word = argv[index];
    if (!check_utf8(word).has_value()) {
      return std::unexpected(argument_not_unicode(static_cast<std::size_t>(index)));
    }
    line.words.push_back(std::move(word));
  }
  return line;
}

}  // namespace tovik
