#include <gtest/gtest.h>

#include "logo/logo.hpp"

namespace quiravel {
namespace {

TEST(Logo, IconFileHasItsLength) { EXPECT_EQ(build_icon_file().size(), 372526U); }

}  // namespace
}  // namespace quiravel
