// TovikReader: steps through the lines of a file of any size, holding only the current line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/io_error.h"
#include "platform/file.h"
#include "reader/line_run.h"
#include "reader/uniform_random.h"
#include "reader/windowed_file.h"

namespace tovik {

/// The direction of a step: the line before the current one, the line after it, or the line
/// that holds a byte offset drawn uniformly from the whole file.
enum class LineStep { Backward, Forward, Random };

/// Where a reader's steps take their answers: from the windows, where they hold them, and from
/// the scans elsewhere, as the tool's steps do; or from the scans alone, reading through the same
/// windows, as the tests that hold the first to the second make them.
enum class StepAnswers { FromWindows, ScansAlone };

/// The number of bytes each boundary scan reads at a time.
inline constexpr std::size_t default_chunk_len = 200;

class ChunkBuffer;

namespace testing {
class ReaderPeer;
}

/// A reader of one file's lines. It stands on one line at a time, knowing only where that line
/// begins and ends (line_begin <= line_end <= file_len), and steps from it backward, forward or to
/// a random line by scanning the bytes around it in chunks of chunk_len, or by searching the
/// windows of the file that serve its scans; of the file it holds those windows, the chunk a scan
/// reads and the line it hands out where no window holds it whole, and it never writes to it. The
/// file's length is measured once, when the reader is made: a file that grows meanwhile is read up
/// to that length, and one that shrinks below it fails the read that meets its end.
class TovikReader {
 public:
  /// Returns a reader that owns `file`, draws its random steps from `random` (which must outlive
  /// it) and stands before its first line. With `window`, its scans are served from windows of
  /// the file of those sizes, as the tool's are; without, every scan reads the file itself. Fails
  /// with the system's error when the length cannot be taken, and with UnexpectedEof "Empty file"
  /// for a file of no bytes; the file is closed on failure.
  static IoResult<TovikReader> from_file(std::unique_ptr<RandomAccessFile> file, RandomBits& random,
                                         std::optional<WindowSizes> window = std::nullopt);

  /// As from_file, with scans of `chunk_len` bytes (at least 1) and steps that take their
  /// answers as `answers` says. The tool always uses default_chunk_len and the windows' answers;
  /// other lengths let tests put chunk boundaries everywhere, and the scans alone are what the
  /// windows' answers are proved against.
  static IoResult<TovikReader> from_file_with_chunk_len(
      std::unique_ptr<RandomAccessFile> file, RandomBits& random, std::size_t chunk_len,
      std::optional<WindowSizes> window = std::nullopt,
      StepAnswers answers = StepAnswers::FromWindows);

  /// Stands the reader before the first line: the next Forward step returns it.
  void move_to_start();
  /// Stands the reader after the last line: the next Backward step returns it.
  void move_to_end();

  /// Steps to the next line in the direction given and returns its text, or nothing at the edge
  /// of the file. Fails as read_bytes, with Other when the line is not valid UTF-8 or cannot be
  /// held, and with the random source's error.
  IoResult<std::optional<std::string>> read_line(LineStep step);

  /// As read_line, with the line's text put in `line`, whose storage is reused when it is large
  /// enough: returns true with the line, or false at the edge of the file with `line` unchanged.
  /// Fails as read_line: with `line` unchanged where the step fails before it finds a line, and
  /// emptied where it found one but cannot hand it out (unread, too large, not valid UTF-8).
  IoResult<bool> read_line_into(LineStep step, std::string& line);

  /// As read_line_into, with the line's text handed out in place in `line`: in the window that
  /// holds it, or in the reader's own line buffer; valid until the next call into the reader.
  /// Fails as read_line.
  IoResult<bool> read_line_view(LineStep step, std::string_view& line);

  /// Steps forward to the first line from here that begins with the bytes of `prefix` and returns
  /// it in place in `line`, as read_line_view does; returns false when no line does. A line that
  /// is not valid UTF-8 before it fails the search, as stepping line by line would. Fails as
  /// read_line.
  IoResult<bool> find_forward(std::string_view prefix, std::string_view& line);

  /// Steps forward over up to `most` lines at once where the next lines lie whole inside a
  /// window's run of valid lines, standing on the last of them as that many Forward steps would,
  /// and puts them in `lines` in place, each line with its separator, valid until the next call
  /// into the reader. Returns how many lines it took: 0, changing nothing, where the next line is
  /// not known to start inside such a run, so that a Forward step must take it. Reads nothing.
  std::uint64_t take_valid_lines_forward(std::uint64_t most, LineRun& lines);

  /// Steps backward over every line before the current one that lies whole inside the valid run of
  /// whole lines of its window, standing on the first of them as that many Backward steps would,
  /// and returns them in place, each line with its separator, valid until the next call into the
  /// reader; empty, changing nothing, where the line before is not known to lie in such a run, so
  /// that a Backward step must take it. Reads nothing.
  LineRun take_valid_lines_backward();

  /// Returns true when the current line is the empty one that starts at the end of the file,
  /// after a final separator: reading forwards gives it, reading backwards does not.
  bool on_line_after_final_separator() const { return line_begin == file_len; }

  /// Fills `into` with the bytes at `offset` onwards; bytes at or past file_len are zero and never
  /// read. Fails with the system's error, and with UnexpectedEof when a read finds the end of the
  /// file before file_len (another process has shortened it, or it never held what it measured).
  IoResult<void> read_bytes(std::uint64_t offset, std::span<char> into);

  /// Returns the start offset of the line to step to from line_begin. Fails as read_bytes.
  IoResult<std::uint64_t> find_start_line(LineStep step);

  /// Returns the end offset of the line that starts at line_begin: the offset of its separator,
  /// or file_len; never before line_begin. Fails as read_bytes, but only for bytes before the
  /// line feed it finds: what the file lacks after that does not matter.
  IoResult<std::uint64_t> find_end_line();

 private:
  // Tests read this state, and put the reader on a line of their choosing, through the peer.
  friend class testing::ReaderPeer;

  TovikReader(WindowedFile window, std::uint64_t length, std::size_t scan_len,
              RandomBits& random_source, StepAnswers answers);

  // The reader works in four tiers, each proved against the one before: the 200-byte scans
  // (line_scan.cpp); the steps served from a window, which find in one search of the windows what
  // the scans find a chunk at a time (window_step.cpp); the takes of a window's whole run, many
  // lines at once (window_run.cpp); and, in the tool, the writers of a run. The steps themselves
  // (line_step.cpp) take each answer from a window or by the scans, then check it.

  /// The byte just before the line a Backward step leaves: a line feed, with or without a
  /// carriage return before it, or (at the end of the file only) another byte.
  struct PassedSeparator {
    bool line_feed = false;
    bool carriage_return_before = false;
  };
  /// What a search learns of a line's text while a Forward step walks its windows to its end:
  /// whether its first bytes rule the prefix out, and then whether the text is valid UTF-8,
  /// checked a window's piece at a time.
  struct TextWalk {
    enum class State {
      /// No piece taken yet.
      Undecided,
      /// The first bytes differ from the prefix; the text up to checked_to is valid.
      Checking,
      /// The first bytes may begin with the prefix: the line is read whole.
      Candidate,
      /// The pieces could not be checked in place, or the text is not valid: it is read whole.
      Unknown,
    };
    explicit TextWalk(std::string_view searched) : prefix(searched) {}
    /// Takes the bytes of `held` up to `to`, past where the last piece's check stopped, of the
    /// line that starts at `line_start`; those inside `valid`, the window's run of whole lines
    /// checked already, need no check of their own.
    void take(const WindowedFile::WindowBytes& held, std::uint64_t line_start, std::uint64_t to,
              std::optional<WindowedFile::ValidRun> valid);
    /// Returns true when the line that ends at `end` cannot match and is valid UTF-8. The last
    /// piece may hold the carriage return of its separator, as ASCII as the line feed.
    bool passed_over(std::uint64_t end) const {
      return state == State::Checking && checked_to >= end;
    }
    std::string_view prefix;
    State state = State::Undecided;
    std::uint64_t checked_to = 0;
  };

  // The scans.
  /// Returns the `len` bytes at `offset`, all before file_len, as WindowedFile::bytes_at gives
  /// them. Fails as it does, and with UnexpectedEof when the file ends before them.
  IoResult<std::span<const char>> bytes_before_length(std::uint64_t offset, std::size_t len,
                                                      std::span<char> scratch);
  IoResult<std::uint64_t> find_start_forward();
  IoResult<std::uint64_t> find_start_backward(LineStep step);

  // The steps, and the checks of what the scans found.
  /// Moves the offsets one step, to the line the step gives; returns false, changing nothing, at
  /// the edge of the file. Fails as the scans, and with Other when the file changed between them.
  IoResult<bool> step_to(LineStep step);
  /// The steps of step_to, one for each direction.
  IoResult<bool> step_backward();
  /// The Forward step, whose walk through windows to a long line's end gives `walk` its pieces,
  /// when there is one.
  IoResult<bool> step_forward(TextWalk* walk);
  IoResult<bool> step_random();
  /// Returns true when the line a Forward step's scan found starts just after the separator of
  /// the line that ended at `from_end`; false when the file changed since that end was found and
  /// the separator is gone.
  bool starts_after_separator(std::uint64_t from_end) const;
  /// Returns true when the current line, found by a Backward step's scans from the line that
  /// started at `from_begin`, ends at the byte its scan for the start passed over; false when the
  /// file changed between the scans.
  bool ends_at_passed_byte(std::uint64_t from_begin) const;
  /// Returns true when the byte at `offset`, the second before a separator the scans found, is a
  /// carriage return as its window holds it, or when no window holds it; false when it is another
  /// byte, such as a line feed written or left there since.
  bool may_be_carriage_return(std::uint64_t offset) const;
  /// Makes sure the current line of `size` bytes could be held in `storage`, letting its old
  /// storage go first when too small. Fails with Other when the line does not fit in memory.
  IoResult<void> room_for_line(std::string& storage, std::size_t size) const;
  /// Takes one Forward step of a search for `prefix` and returns true when its line begins with
  /// the prefix (in `line`), false at the end of the file, and nothing when the search goes on. A
  /// line that its first bytes rule out and that its walk found valid is passed over unread.
  /// Fails as the step and current_line.
  IoResult<std::optional<bool>> search_step(std::string_view prefix, std::string_view& line);
  /// Steps forward from the current line, which does not begin with the prefix that `needle` (a
  /// line feed and the prefix) holds, to the first line that does, as find_forward does.
  IoResult<bool> find_in_windows(std::string_view prefix, std::string_view needle,
                                 std::string_view& line);
  /// As find_in_windows, passing over the slots of `ahead` where they answer, until the search
  /// ends or they are no longer worth it: then returns nothing, for find_in_windows to go on from
  /// the current line.
  IoResult<std::optional<bool>> find_through_slots(std::string_view prefix, std::string_view needle,
                                                   SearchAhead& ahead, std::string_view& line);
  /// Returns `storage` sized to `size` bytes, to be written; its old storage is let go first when
  /// too small. Fails with Other when the current line does not fit in memory.
  IoResult<std::span<char>> line_storage(std::string& storage, std::size_t size) const;
  /// Puts the current line's text in `text`: in place in a window, or read into `storage`; on
  /// failure `text` is left as it was. Fails as bytes_before_length and line_storage, with Other
  /// when the text is not valid UTF-8, and with Other when its bytes show that the file changed
  /// under them since the step began, when the file had given `reads_before_step` reads.
  IoResult<void> current_line(std::string& storage, std::uint64_t reads_before_step,
                              std::string_view& text);

  // The steps served from a window.
  /// Returns true when steps take their answers from windows: the reader has them, and was not
  /// made to step by its scans alone. Every answer a step takes from a window is asked through
  /// step_window, which alone asks this.
  bool steps_from_windows() const {
    return step_answers == StepAnswers::FromWindows && file.windowed();
  }
  /// Returns the window that holds `offset` for a step to search; nothing where none does, or
  /// where steps take no answers from windows.
  std::optional<WindowedFile::WindowBytes> step_window(std::uint64_t offset) const {
    return steps_from_windows() ? file.window_at(offset) : std::nullopt;
  }
  /// As step_window, where no window holds `offset` yet reading first the scan's chunk of
  /// `chunk_size` bytes at `chunk_begin`, which holds it, as the scan reads it; with `whole`
  /// failing as bytes_before_length where the file ends before the chunk does. Fails as the read.
  IoResult<std::optional<WindowedFile::WindowBytes>> step_window_filled(std::uint64_t offset,
                                                                        std::uint64_t chunk_begin,
                                                                        std::size_t chunk_size,
                                                                        bool whole);
  /// Returns what ends the line before the one that starts at `from_begin`, read from the window
  /// that holds it, filled where none does but a step before found it; nothing where no window
  /// holds it or it tells nothing (see separator_before). Fails as the read of the scan's chunk.
  IoResult<std::optional<PassedSeparator>> separator_in_window(std::uint64_t from_begin);
  /// The parts of a step that a window can answer alone: each sets its offset and returns true
  /// where the window holds the answer, and changes nothing and returns false where it does not.
  bool start_forward_in_window();
  /// Returns where the line after one that ends at `from_end` starts, as far as the windows tell
  /// without a scan; nothing where they do not hold its line feed.
  std::optional<std::uint64_t> next_start_in_window(std::uint64_t from_end) const;
  bool end_in_window();
  /// Returns the end of the line that starts at line_begin as find_end_line does, searching each
  /// window whole for its line feed, and filling the next where it has none, rather than a chunk
  /// at a time; gives `walk`, when there is one, each window's piece of the line. Fails as
  /// find_end_line.
  IoResult<std::uint64_t> end_through_windows(TextWalk* walk = nullptr);
  /// Returns the start of the line before the one that starts at `from_begin`, as find_start_line
  /// does for a Backward step, searching each window whole for the line feed before it; where no
  /// window holds the next bytes down, it reads the chunk the scan would read there, filling the
  /// next window as the scan would, and searches that. Fails as find_start_line.
  IoResult<std::uint64_t> start_through_windows(std::uint64_t from_begin);
  /// Returns what ends the line before the one that starts at `from_begin`, read from `held`, the
  /// window that holds the byte before `from_begin`: nothing when the byte before that is held by
  /// no window, or when the byte before `from_begin` is no line feed though it is not the file's
  /// last.
  std::optional<PassedSeparator> separator_before(std::uint64_t from_begin,
                                                  const WindowedFile::WindowBytes& held) const;
  /// Returns the end of the line that starts at line_begin and ends at `passed`, the separator
  /// just before `from_begin`.
  std::uint64_t end_at(PassedSeparator passed, std::uint64_t from_begin) const;

  // The takes of a window's whole run, besides take_valid_lines_forward and
  // take_valid_lines_backward.
  /// Moves the current line forward over the lines of its window that cannot begin with the
  /// prefix that `needle` (a line feed and the prefix) holds, to the one before the first that
  /// may. Only a window whose lines are valid UTF-8 is passed over; reads nothing.
  void skip_to_candidate(std::string_view needle);
  /// Moves the current line forward over the lines of `ahead`'s slot that holds its separator,
  /// to the one before the first that may begin with the prefix or to the slot's last whole line,
  /// as skip_to_candidate would over a window; returns false, changing nothing, where the slot
  /// answers nothing there, and where it disagrees with the bytes held before it (the file
  /// changed: the next step reports it).
  bool skip_checked_slot(SearchAhead& ahead);

  /// The file, and the windows of it that serve the scans.
  WindowedFile file;
  /// Length of the file, taken once at construction.
  std::uint64_t file_len = 0;
  std::size_t chunk_len = default_chunk_len;
  /// Offset of the current line's first byte.
  std::uint64_t line_begin = 0;
  /// Offset just past the current line's last content byte.
  std::uint64_t line_end = 0;
  /// The current line is the file's first line, already handed out. It tells an empty first line
  /// (both offsets 0) from the state before the first line, so that a Forward step moves past it.
  bool on_first_line = false;
  /// The line feed that the last search of a window for a line's end found: the line's end, the
  /// offset just past that line feed, and the file's reads then. While the reads stay the same,
  /// the window still holds what the search saw, and a Forward step from that end starts there.
  struct SeenSeparator {
    std::uint64_t line_end = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t next_start = 0;
    std::uint64_t reads = 0;
  };
  SeenSeparator seen_separator;
  /// Where the steps take their answers, chosen when the reader is made.
  StepAnswers step_answers = StepAnswers::FromWindows;
  /// The text of the last line handed out by read_line_view that no window held whole.
  std::string line_buffer;
  /// Where Random steps draw their offsets from.
  RandomBits* random = nullptr;
};

}  // namespace tovik
