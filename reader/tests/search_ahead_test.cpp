// A search that reads ahead on a second thread, against one that reads its windows alone: the same
// line, offsets and report, whatever the slots meet, with or without the thread.
#include "reader/search_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/tovik_reader.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/memory_file.h"
#include "tests/support/numbered_lines.h"
#include "tests/support/reader_peer.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

using testing::ReaderPeer;

// A file whose reads fail at and after `failing_from`, from either thread.
class FailingFromFile final : public RandomAccessFile {
 public:
  FailingFromFile(std::string content, std::uint64_t failing_from)
      : content_(std::move(content)), failing_from_(failing_from) {}
  IoResult<std::uint64_t> seek_to_end() override { return content_.size(); }
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> into) override {
    if (offset + into.size() > failing_from_) {
      return std::unexpected(IoError::from_os_code(EIO));
    }
    const std::size_t count = std::min<std::size_t>(into.size(), content_.size() - offset);
    std::memcpy(into.data(), content_.data() + offset, count);
    return count;
  }
  bool reads_from_threads() const override { return true; }

 private:
  const std::string content_;
  const std::uint64_t failing_from_;
};

std::unique_ptr<Thread> no_thread(ThreadWork /*work*/, std::size_t /*stack_len*/) {
  return nullptr;
}

// A thread that never runs its work: the caller reads every slot itself, in file order, so that
// a test knows which read is which.
std::unique_ptr<Thread> idle_thread(ThreadWork /*work*/, std::size_t /*stack_len*/) {
  return std::make_unique<Thread>();
}

// Windows as the tool's, small; with slots of `slot_len` from the first byte on, or none.
WindowSizes sizes_with_slots(std::size_t slot_len) {
  return {.align = 64,
          .first_fill_len = 256,
          .window_len = 1024,
          .search_ahead_from = 0,
          .search_slot_len = slot_len};
}

WindowSizes sizes_without_slots() {
  WindowSizes sizes = sizes_with_slots(64);
  sizes.search_ahead_from = std::numeric_limits<std::uint64_t>::max();
  return sizes;
}

// Searches a reader over `file` for `prefix` twice, the second from where the first stopped,
// and returns what each gave: the line and its offsets, or the report.
std::string searched(std::unique_ptr<RandomAccessFile> file, const WindowSizes& sizes,
                     std::string_view prefix) {
  SeededGenerator random = testing::fixed_seed_generator<5>();
  IoResult<TovikReader> made = TovikReader::from_file(std::move(file), random, sizes);
  EXPECT_TRUE(made.has_value());
  std::string text;
  for (int search = 0; search < 2; ++search) {
    std::string_view line;
    const IoResult<bool> found = made->find_forward(prefix, line);
    if (!found) {
      return text + testing::step_text(std::unexpected(found.error()));
    }
    text += (*found ? std::string(line) : "<no line>") + " @" +
            std::to_string(ReaderPeer::line_begin(*made)) + ".." +
            std::to_string(ReaderPeer::line_end(*made)) + "; ";
    if (!*found) {
      break;
    }
  }
  return text;
}

struct Searched {
  std::string outcome;
  std::size_t slot_reads = 0;
};

// As searched, over a MemoryFile that counts the reads of a whole slot and its overlap.
Searched searched_in_memory(const std::string& content, const WindowSizes& sizes,
                            std::string_view prefix) {
  auto [file, log] = testing::memory_file(content);
  Searched result{searched(std::move(file), sizes, prefix)};
  const std::size_t slot_read = sizes.search_slot_len + sizes.search_slot_len / 64;
  for (const auto& [offset, size] : log->reads) {
    result.slot_reads += size == slot_read ? 1 : 0;
  }
  return result;
}

// 2000 lines of 64 bytes, the line at each index of `lines_at` replaced by its text, joined by
// `separator`.
std::string lines_with(const std::vector<std::pair<std::size_t, std::string>>& lines_at,
                       const std::string& separator = "\n") {
  std::vector<std::string> lines = testing::numbered_lines(2000);
  for (const auto& [index, text] : lines_at) {
    lines[index] = text;
  }
  return testing::joined(lines, separator);
}

TEST(SearchAheadTest, SlotsPassedOverGiveWhatTheWindowsGiveWithOrWithoutTheThread) {
  const std::string long_line(3000, 'q');
  const struct Case {
    std::string what;
    std::string content;
    std::string prefix;
  } cases[] = {
      {"no match", lines_with({}), "TOVIK"},
      {"a match near the end", lines_with({{1900, "TOVIK here"}}), "TOVIK"},
      {"the first of ten candidates", lines_with({}), "line 0000150"},
      {"candidates longer than their lines", lines_with({{1200, "line"}}), "line 00001999 z"},
      {"a bad byte before the match", lines_with({{1000, "bad \xff byte"}, {1900, "TOVIK"}}),
       "TOVIK"},
      {"a bad byte in the match", lines_with({{1900, "TOVIK \xc3"}}), "TOVIK"},
      {"CRLF", lines_with({{1900, "TOVIK\r"}}, "\r\n"), "TOVIK"},
      {"a prefix that ends in a carriage return", lines_with({{1900, "TOVIK"}}, "\r\n"), "TOVIK\r"},
      {"a line longer than a slot", lines_with({{700, long_line}, {1900, "TOVIK"}}), "TOVIK"},
      {"a match that is the last line, without a separator", lines_with({}) + "TOVIK at the end",
       "TOVIK"},
  };
  // Slots whose overlap (a 64th of them) is shorter than a line, so that each line that crosses
  // into one hands back to the windows, and longer, so that the search goes from slot to slot.
  for (const std::size_t slot_len : {std::size_t{4096}, std::size_t{8192}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", slots of " + std::to_string(slot_len));
      const Searched plain = searched_in_memory(c.content, sizes_without_slots(), c.prefix);
      EXPECT_EQ(plain.slot_reads, 0u);
      const Searched ahead = searched_in_memory(c.content, sizes_with_slots(slot_len), c.prefix);
      EXPECT_EQ(ahead.outcome, plain.outcome);
#ifndef _WIN32
      EXPECT_GT(ahead.slot_reads, 3u);
#else
      // Windows starts no second thread: the search runs alone.
      EXPECT_EQ(ahead.slot_reads, 0u);
#endif
      // The caller reads every slot itself, in file order.
      WindowSizes idle_start = sizes_with_slots(slot_len);
      idle_start.start_thread = &idle_thread;
      const Searched by_the_caller = searched_in_memory(c.content, idle_start, c.prefix);
      EXPECT_EQ(by_the_caller.outcome, plain.outcome);
      EXPECT_GT(by_the_caller.slot_reads, 3u);
      WindowSizes failing_start = sizes_with_slots(slot_len);
      failing_start.start_thread = &no_thread;
      const Searched alone = searched_in_memory(c.content, failing_start, c.prefix);
      EXPECT_EQ(alone.outcome, plain.outcome);
      EXPECT_EQ(alone.slot_reads, 0u);
    }
  }
}

TEST(SearchAheadTest, AReadErrorOfASlotTheSearchNeverReachesIsNeverReported) {
  // Reads fail from byte 20,000 on; the slots of 4 KiB are read up to 32 KiB ahead.
  const std::uint64_t failing_from = 20000;
  for (const std::size_t match : {std::size_t{200}, std::size_t{1900}}) {
    SCOPED_TRACE("match at line " + std::to_string(match));
    const std::string content = lines_with({{match, "TOVIK"}});
    const std::string plain = searched(std::make_unique<FailingFromFile>(content, failing_from),
                                       sizes_without_slots(), "TOVIK");
    const std::string ahead = searched(std::make_unique<FailingFromFile>(content, failing_from),
                                       sizes_with_slots(4096), "TOVIK");
    EXPECT_EQ(ahead, plain);
    EXPECT_EQ(plain.starts_with("TOVIK @"), match == 200) << plain;
  }
}

TEST(SearchAheadTest, ASlotThatDisagreesWithTheOneBeforeWhereTheyOverlapEndsInTheReport) {
  // Lines of 20 bytes, so that each slot of 4 KiB holds the line that crosses into it whole in
  // its 64 bytes of overlap. Just before slot 1 is read, a letter of that overlap changes, as
  // does a line after it, which then begins with the prefix: the lines of slot 1 and the line
  // before them, which slot 0 found, would come from two versions of the file.
  std::string content;
  for (int line = 0; line < 1000; ++line) {
    content += "line " + std::to_string(10000 + line) + " abcdefgh\n";
  }
  WindowSizes sizes = sizes_with_slots(4096);
  sizes.start_thread = &idle_thread;
  const std::uint64_t overlap_letter = 4096 - 2;
  ASSERT_NE(content[overlap_letter], '\n');
  const auto slot_one_read = [&] {
    auto [file, log] = testing::memory_file(content);
    (void)searched(std::move(file), sizes, "TOVIK");
    for (std::size_t read = 0; read < log->reads.size(); ++read) {
      if (log->reads[read].first == 4096 - 64) {
        return read;
      }
    }
    return log->reads.size();
  }();
  auto [file, log] = testing::memory_file(content);
  log->change_before_read = slot_one_read;
  log->change = [&](std::string& bytes) {
    bytes[overlap_letter] = 'X';
    bytes.replace(6000, 5, "TOVIK");
  };
  const std::string outcome = searched(std::move(file), sizes, "TOVIK");
  EXPECT_TRUE(outcome.ends_with("could not be read whole: the file changed while it was read\" }>"))
      << outcome;
}

}  // namespace
}  // namespace tovik
