/*
 * Checks that a capped read gives either the whole file or an error, never a shortened text.
 */
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

TEST(Files, CappedReadTakesFilesUpToTheLimit) {
  const testing::TempDir dir;
  const auto file = dir.write("log.adi", std::string(1000, 'x'));
  // The limit is inclusive: 1000 bytes pass with a cap of 1000 and fail with 999.
  const struct {
    std::size_t cap;
    bool ok;
  } cases[] = {{1000, true}, {5000, true}, {999, false}, {0, false}};
  for (const auto& c : cases) {
    const auto r = read_whole_file_capped(file, c.cap);
    ASSERT_EQ(r.has_value(), c.ok) << c.cap;
    if (r) {
      EXPECT_EQ(r->size(), 1000U);
    } else {
      EXPECT_EQ(r.error(), ReadFailure::TooLarge);
    }
  }
  EXPECT_EQ(read_whole_file_capped(dir / "none", 10).error(), ReadFailure::Missing);
  // An empty file fits even a cap of 0.
  EXPECT_EQ(read_whole_file_capped(dir.write("empty", ""), 0).value(), "");
}

}  // namespace
}  // namespace quiravel
