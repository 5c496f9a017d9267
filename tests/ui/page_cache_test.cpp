#include <gtest/gtest.h>

#include "ui/page_cache.hpp"

namespace quiravel {
namespace {

TEST(PageCache, EmptyAccountGivesEmptyLists) {
  SharedState shared{CoreState{}, Services{}};
  PageCache cache;
  Locked state = shared.lock();
  refresh_page_cache(cache, state);
  EXPECT_EQ(cache.version_seen, 1U);
  EXPECT_TRUE(cache.log_matches.empty());
}

}  // namespace
}  // namespace quiravel
