// The tool's main.
#include "src/tool_main.h"

#include "error/try.h"
#include "platform/standard_streams.h"
#include "reader/tovik_reader.h"
#include "src/command_table.h"

namespace tovik {

IoResult<void> main(const CommandLine& command_line, LineOutput& out) {
  if (command_line.argument_count < 2) {
    return out.write_line("not all arguments entered");
  }
  // The file is opened and measured before the command word is looked at, so a missing or
  // empty file is what the user hears about first.
  TovikReader reader = TRY(TovikReader::from_file(TRY(open_for_reading(command_line.file_path))));
  if (command_line.argument_count < 3) {
    return out.write_line("not all arguments entered");
  }
  const Command* command = find_command(command_line.words[0], command_line.argument_count);
  if (command == nullptr) {
    // Standard error has nowhere to report its own failure; the run still did what it could.
    (void)write_standard_stream(StandardStream::Error, "unknown command\n");
    return {};
  }
  const std::string_view operand =
      command_line.words.size() > 1 ? std::string_view(command_line.words[1]) : std::string_view();
  return command->run(reader, operand, out);
}

}  // namespace tovik
