// TovikReader construction and positioning.
#include "reader/tovik_reader.h"

#include "error/try.h"
#include "reader/chunk_buffer.h"

namespace tovik {

// Above the inline size every scan of the tool would allocate its buffer.
static_assert(default_chunk_len <= ChunkBuffer::inline_size,
              "the tool's chunk length must fit ChunkBuffer's inline storage");

// Leaves the offsets and on_first_line at their defaults of 0, 0 and false, the same state
// move_to_start sets, so a new reader needs no positioning call.
TovikReader::TovikReader(WindowedFile window, std::uint64_t length, std::size_t scan_len,
                         RandomBits& random_source, StepAnswers answers)
    : file(std::move(window)),
      file_len(length),
      chunk_len(scan_len),
      step_answers(answers),
      random(&random_source) {}

IoResult<TovikReader> TovikReader::from_file(std::unique_ptr<RandomAccessFile> file,
                                             RandomBits& random,
                                             std::optional<WindowSizes> window) {
  return from_file_with_chunk_len(std::move(file), random, default_chunk_len, window);
}

IoResult<TovikReader> TovikReader::from_file_with_chunk_len(std::unique_ptr<RandomAccessFile> file,
                                                            RandomBits& random,
                                                            std::size_t chunk_len,
                                                            std::optional<WindowSizes> window,
                                                            StepAnswers answers) {
  const std::uint64_t length = TRY(file->seek_to_end());
  // From here on file_len is at least 1, so the positions before the first line and after the last
  // have different offsets.
  if (length == 0) {
    return std::unexpected(IoError::custom(ErrorKind::UnexpectedEof, "Empty file"));
  }
  // The window and the reader get the same measured length, so both agree on where the file ends.
  return TovikReader(WindowedFile(std::move(file), length, window), length, chunk_len, random,
                     answers);
}

void TovikReader::move_to_start() {
  line_begin = 0;
  line_end = 0;
  // When the file begins with a line feed, its first line already has both offsets at 0, so
  // clearing this flag is all that makes the next Forward step return that line again.
  on_first_line = false;
}

void TovikReader::move_to_end() {
  // on_line_after_final_separator() is also true here, before any step, because it compares only
  // line_begin with file_len.
  line_begin = file_len;
  line_end = file_len;
  on_first_line = false;
}

}  // namespace tovik
