// run_tool: the checks of a run's arguments and file, and the command they pick.
#include "tool/run_tool.h"

#include "error/try.h"
#include "reader/tovik_reader.h"
#include "reader/windowed_file.h"
#include "tool/command_table.h"
#include "tool/error_report.h"
#include "tool/line_output.h"
#include "tool/lone_option.h"

namespace tovik {
namespace {

IoResult<void> run_command_line(const CommandLine& command_line, Console& console,
                                const FileOpener& open_file, RandomBits& random, LineOutput& out) {
  if (!command_line.file_path) {
    return out.write_line("not all arguments entered");
  }
  // A lone `--help`, `-h` or `--version` is answered as every tool answers it; a file of that
  // name is reached as `./--help`.
  if (const std::optional<std::string_view> text = lone_option_text(command_line)) {
    return out.write_lines(LineRun(*text));
  }
  // The file is opened and measured before the command word is looked at, so a missing or
  // empty file is what the user hears about first. The reader's small scans are served from a
  // window of the file in memory, so that a walk costs a read per window, not three per line.
  TovikReader reader =
      TRY(TovikReader::from_file(TRY(open_file(*command_line.file_path)), random, WindowSizes{}));
  if (command_line.words.empty()) {
    return out.write_line("not all arguments entered");
  }
  const std::string_view word = command_line.words.front();
  const std::size_t operand_count = command_line.words.size() - 1;
  const Command* command = find_command(word, operand_count);
  if (command == nullptr) {
    // Whatever standard output holds goes out before anything goes to standard error. Standard
    // error has nowhere to report its own failure; the run still did what it could.
    TRY(out.flush());
    (void)console.write(StandardStream::Error, "unknown command\n");
    return {};
  }
  const std::string_view operand =
      operand_count > 0 ? std::string_view(command_line.words[1]) : std::string_view();
  return command->run(reader, operand, out);
}

}  // namespace

IoResult<void> run_tool(const CommandLine& command_line, Console& console,
                        const FileOpener& open_file, RandomBits& random) {
  LineOutput out(console);
  const HeldLinesBeforeOutOfMemory held(out);
  IoResult<void> outcome = run_command_line(command_line, console, open_file, random, out);
  // The lines held are written before the report of the outcome, whatever it is. A held line
  // would have been out before the outcome's failure was met, so a failure to write it is the
  // one to report.
  TRY(out.flush());
  return outcome;
}

}  // namespace tovik
