// The block sizes that the README and the manual state, checked against the output's own.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "tool/line_output.h"

namespace tovik {
namespace {

// The document's text as it reads: the manual's unbreakable spaces as spaces, and every run of
// white space, line ends included, as one space.
std::string text_of(const std::string& relative_path) {
  std::ifstream file(std::string(TOVIK_SOURCE_DIR) + "/" + relative_path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << relative_path;
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string text;
  const std::string raw = bytes.str();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const bool space = raw[i] == ' ' || raw[i] == '\n' || raw.compare(i, 2, "\\~") == 0;
    if (raw.compare(i, 2, "\\~") == 0) {
      ++i;
    }
    if (!space) {
      text += raw[i];
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string kib(std::size_t bytes) {
  EXPECT_EQ(bytes % 1024, 0U);
  return std::to_string(bytes / 1024) + " KiB";
}

// Each document states the sizes once, in the words below, with the output's own figures: a size
// changed in the code, or a second statement that could go stale, fails here.
TEST(BlockSizesTextTest, TheReadmeAndTheManualStateTheOutputsBlockSizesOnce) {
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  const std::size_t file_block = LineOutput::capacity_for(StreamKind::File);
  const std::size_t pipe_least = LineOutput::capacity_for(StreamKind::Pipe, 0);
  const std::size_t pipe_most = LineOutput::capacity_for(StreamKind::Pipe, most);
  const std::size_t socket_least = LineOutput::capacity_for(StreamKind::Socket, 0);
  const std::size_t socket_most = LineOutput::capacity_for(StreamKind::Socket, most);
  // "Half what it holds" between the least and the most.
  for (const StreamKind kind : {StreamKind::Pipe, StreamKind::Socket}) {
    const std::size_t least = LineOutput::capacity_for(kind, 0);
    const std::size_t largest = LineOutput::capacity_for(kind, most);
    for (std::size_t room = 2 * least; room <= 2 * largest; room += 4096) {
      ASSERT_EQ(LineOutput::capacity_for(kind, room), room / 2) << room;
    }
  }
  const std::string statement =
      "The blocks are " + kib(file_block) + " into a regular file; into a pipe, half what the " +
      "pipe holds, " + kib(pipe_least) + " to " + kib(pipe_most) +
      "; into a socket, half what its send buffer holds, " + kib(socket_least) + " to " +
      kib(socket_most) + "; " + kib(LineOutput::capacity_for(StreamKind::Other)) +
      " into anything else.";
  const std::string pipe_asked =
      "hold " + std::to_string(LineOutput::pipe_room_wanted >> 20) + " MiB";
  for (const char* document : {"README.md", "docs/tovik.1.in"}) {
    SCOPED_TRACE(document);
    const std::string text = text_of(document);
    EXPECT_EQ(count_of(text, statement), 1U) << statement;
    EXPECT_NE(text.find(pipe_asked), std::string::npos) << pipe_asked;
    // The figures only blocks have appear nowhere else.
    for (const std::size_t block : {file_block, pipe_most, socket_most}) {
      EXPECT_EQ(count_of(text, kib(block)), count_of(statement, kib(block))) << kib(block);
    }
  }
}

}  // namespace
}  // namespace tovik
