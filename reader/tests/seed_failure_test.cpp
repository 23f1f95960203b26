// Tests of a random step whose generator cannot be seeded: linked with a failing random source.
#include <gtest/gtest.h>

#include <cerrno>

#include "reader/tests/memory_file.h"
#include "reader/tests/step_text.h"
#include "reader/tovik_reader.h"

namespace tovik {
namespace {

using testing::step_text;

TEST(SeedFailureTest, RandomStepReturnsTheSourcesErrorAndOtherStepsStillWork) {
  auto [file, log] = testing::memory_file("one\ntwo\n");
  auto reader = TovikReader::from_file(std::move(file));
  ASSERT_TRUE(reader.has_value());
  const auto random = reader->read_line(LineStep::Random);
  ASSERT_FALSE(random.has_value());
  EXPECT_EQ(random.error(), IoError::from_os_code(ENOSYS));
  EXPECT_TRUE(log->reads.empty());

  reader->move_to_start();
  EXPECT_EQ(step_text(reader->read_line(LineStep::Forward)), "one");
}

}  // namespace
}  // namespace tovik
