// The tool's commands.
#include "tool/commands.h"

#include "error/try.h"
#include "tool/count.h"

namespace tovik {

IoResult<void> run_rand(TovikReader& reader, std::string_view, LineOutput& out) {
  // A random step always yields a line: the file is never empty, and a random step has no edge to
  // stop at. The line is printed where it lies, as the one copy the command holds.
  const std::optional<std::string> line = TRY(reader.read_line(LineStep::Random));
  return out.write_line(line.value());  // NOLINT(bugprone-unchecked-optional-access)
}

// The walks read every line into one string, which keeps the storage of the longest line so far
// instead of taking and freeing storage for each line.

IoResult<void> run_end(TovikReader& reader, std::string_view, LineOutput& out) {
  reader.move_to_end();
  std::string line;
  while (TRY(reader.read_line_into(LineStep::Backward, line))) {
    TRY(out.write_line(line));
  }
  return {};
}

IoResult<void> run_search(TovikReader& reader, std::string_view prefix, LineOutput& out) {
  std::string line;
  while (TRY(reader.read_line_into(LineStep::Forward, line))) {
    if (line.starts_with(prefix)) {
      return out.write_line(line);
    }
  }
  return out.write_line("no rows found");
}

IoResult<void> run_start(TovikReader& reader, std::string_view count, LineOutput& out) {
  reader.move_to_start();
  const std::uint32_t wanted = TRY(parse_count(count));
  std::string line;
  for (std::uint32_t printed = 0; printed < wanted; ++printed) {
    // A line that starts at the end of the file is the empty one after a final separator; like
    // end, start does not print it.
    if (!TRY(reader.read_line_into(LineStep::Forward, line)) ||
        reader.on_line_after_final_separator()) {
      break;
    }
    TRY(out.write_line(line));
  }
  return {};
}

}  // namespace tovik
