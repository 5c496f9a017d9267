#include <gtest/gtest.h>

#include "widgets/format.hpp"

namespace quiravel {
namespace {

TEST(FormatDuration, FollowsTheUnitRules) {
  const struct {
    std::int64_t secs;
    const char* text;
  } cases[] = {
      {-5, "-5 s"},       {0, "0 s"},          {119, "119 s"},       {120, "2 min"},
      {121, "3 min"},     {3599, "60 min"},    {3600, "1 h 00 min"}, {3725, "1 h 02 min"},
      {90061, "25 h 01 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration(c.secs), c.text) << c.secs;
}

}  // namespace
}  // namespace quiravel
