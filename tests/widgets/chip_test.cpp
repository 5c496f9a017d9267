/*
 * A chip drawn with text "Tutte" and count 3 is clicked as "Tutte  3", and its caller flips the
 * flag.
 */
#include <gtest/gtest.h>

#include "imgui_driver.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

using testing::ImguiDriver;

TEST(Chip, ClickSelects) {
  ImguiDriver d;
  bool selected = false;
  d.ui([&] {
    if (chip(selected, "Tutte", 3).clicked) selected = !selected;
  });
  d.step();
  ASSERT_TRUE(d.click("Tutte  3"));
  EXPECT_TRUE(selected);
}

}  // namespace
}  // namespace quiravel
