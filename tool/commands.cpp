// The tool's commands.
#include "tool/commands.h"

#include "error/try.h"
#include "tool/count.h"

namespace tovik {

IoResult<void> run_rand(TovikReader& reader, std::string_view, LineOutput& out) {
  // A random step always yields a line: the file is never empty, and a random step has no edge to
  // stop at.
  std::string_view line;
  TRY(reader.read_line_view(LineStep::Random, line));
  return out.write_line(line);
}

// Each line is printed from where the reader holds it, so that it is copied once, into the
// output.

IoResult<void> run_end(TovikReader& reader, std::string_view, LineOutput& out) {
  reader.move_to_end();
  std::string_view line;
  while (true) {
    // Lines that a window holds whole and checked go out last-first straight from it; the rest
    // one step at a time.
    if (const LineRun lines = reader.take_valid_lines_backward(); !lines.empty()) {
      TRY(out.write_lines_last_first(lines));
      continue;
    }
    if (!TRY(reader.read_line_view(LineStep::Backward, line))) {
      return {};
    }
    TRY(out.write_line(line));
  }
}

IoResult<void> run_search(TovikReader& reader, std::string_view prefix, LineOutput& out) {
  std::string_view line;
  return out.write_line(TRY(reader.find_forward(prefix, line)) ? line : "no rows found");
}

IoResult<void> run_start(TovikReader& reader, std::string_view count, LineOutput& out) {
  reader.move_to_start();
  const std::uint32_t wanted = TRY(parse_count(count));
  std::string_view line;
  LineRun lines;
  std::uint32_t printed = 0;
  while (printed < wanted) {
    // Lines that a window holds whole and checked go out together; the rest one step at a time.
    if (const std::uint64_t taken = reader.take_valid_lines_forward(wanted - printed, lines)) {
      TRY(out.write_lines(lines));
      printed += static_cast<std::uint32_t>(taken);
      continue;
    }
    // A line that starts at the end of the file is the empty one after a final separator; like
    // end, start does not print it.
    if (!TRY(reader.read_line_view(LineStep::Forward, line)) ||
        reader.on_line_after_final_separator()) {
      break;
    }
    TRY(out.write_line(line));
    ++printed;
  }
  return {};
}

}  // namespace tovik
