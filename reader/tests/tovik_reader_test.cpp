// Tests of the reader's construction, positioning and ownership of the file.
#include "reader/tovik_reader.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/fixed_seed.h"
#include "tests/support/memory_file.h"
#include "tests/support/reader_peer.h"
#include "tests/support/step_text.h"

namespace tovik {
namespace {

using testing::memory_file;
using testing::ReaderPeer;
using testing::step_text;

// Construction and positioning draw nothing.
testing::NoDraws no_draws;

TEST(TovikReaderTest, OneByteFileGivesAReaderBeforeItsFirstLine) {
  auto [file, log] = memory_file("x");
  auto reader = TovikReader::from_file(std::move(file), no_draws);
  ASSERT_TRUE(reader.has_value());
  // The length is known though no read was logged: it comes from seek_to_end, which leaves no
  // entry in reads.
  EXPECT_EQ(ReaderPeer::file_len(*reader), 1u);
  EXPECT_EQ(ReaderPeer::chunk_len(*reader), 200u);
  // An empty range at 0 stands for the place before the first line, so a forward step gives that
  // line.
  EXPECT_EQ(ReaderPeer::line_begin(*reader), 0u);
  EXPECT_EQ(ReaderPeer::line_end(*reader), 0u);
  EXPECT_TRUE(log->reads.empty());
  EXPECT_FALSE(log->closed);
}

TEST(TovikReaderTest, EmptyFileFailsAndIsClosed) {
  auto [file, log] = memory_file("");
  const auto reader = TovikReader::from_file(std::move(file), no_draws);
  ASSERT_FALSE(reader.has_value());
  EXPECT_EQ(reader.error(), IoError::custom(ErrorKind::UnexpectedEof, "Empty file"));
  EXPECT_EQ(reader.error().render(""), R"(Custom { kind: UnexpectedEof, error: "Empty file" })");
  // The file was moved into the failed call, so the test can't close it itself; its own share of
  // the log outlives the file and tells.
  EXPECT_TRUE(log->closed);
}

TEST(TovikReaderTest, LengthThatCannotBeTakenFailsWithTheSystemsErrorAndIsClosed) {
  auto [file, log] = memory_file("abc");
  // Set before the reader is made, since the length is taken during construction.
  log->seek_error = IoError::from_os_code(ESPIPE);
  const auto reader = TovikReader::from_file(std::move(file), no_draws);
  ASSERT_FALSE(reader.has_value());
  EXPECT_EQ(reader.error(), IoError::from_os_code(ESPIPE));
  EXPECT_TRUE(log->closed);
}

TEST(TovikReaderTest, PositioningAndDestruction) {
  auto [file, log] = memory_file("ab\ncd");
  {
    auto reader = TovikReader::from_file_with_chunk_len(std::move(file), no_draws, 3);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(ReaderPeer::chunk_len(*reader), 3u);
    reader->move_to_end();
    // The content is 5 bytes long, so the end is the empty range 5..5.
    EXPECT_EQ(ReaderPeer::line_begin(*reader), 5u);
    EXPECT_EQ(ReaderPeer::line_end(*reader), 5u);
    // A step that finds no line must not move the reader: the backward step after it still gives
    // "cd", which ends at 5 without a newline.
    EXPECT_EQ(step_text(reader->read_line(LineStep::Forward)), "<no line>");
    EXPECT_EQ(step_text(reader->read_line(LineStep::Backward)), "cd");
    reader->move_to_start();
    EXPECT_EQ(ReaderPeer::line_begin(*reader), 0u);
    EXPECT_EQ(ReaderPeer::line_end(*reader), 0u);
    // The same at the other edge: "ab" still comes next, and the file stays open after both failed
    // steps.
    EXPECT_EQ(step_text(reader->read_line(LineStep::Backward)), "<no line>");
    EXPECT_EQ(step_text(reader->read_line(LineStep::Forward)), "ab");
    EXPECT_FALSE(log->closed);
  }
  EXPECT_TRUE(log->closed);
}

}  // namespace
}  // namespace tovik
