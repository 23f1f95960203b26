// The tool's commands. Each steps the reader, prints what it finds to `out`, and returns
// nothing when done or the first error it meets, unchanged.
#pragma once

#include <string_view>

#include "error/io_error.h"
#include "reader/tovik_reader.h"
#include "tool/line_output.h"

namespace tovik {

/// Prints one line chosen at random, each line weighted by its length in bytes.
IoResult<void> run_rand(TovikReader& reader, std::string_view operand, LineOutput& out);

/// Prints every line, last first; the operand is not read.
IoResult<void> run_end(TovikReader& reader, std::string_view operand, LineOutput& out);

/// Prints the first line that begins with the bytes of `prefix`, or "no rows found".
IoResult<void> run_search(TovikReader& reader, std::string_view prefix, LineOutput& out);

/// Prints the first `count` lines in order, as many as there are when fewer. Fails with
/// InvalidInput, before printing anything, when `count` is not a valid count.
IoResult<void> run_start(TovikReader& reader, std::string_view count, LineOutput& out);

}  // namespace tovik
