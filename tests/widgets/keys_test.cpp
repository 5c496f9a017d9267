/*
 * Checks that key events noted between two frames are counted for the next frame only, and how the
 * arrow step, Ctrl+F and text focus follow from the keyboard. The first two tests feed events by
 * hand between steps, while the last two use the driver's clicks, key presses and typing on a real
 * search box.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imgui_driver.hpp"
#include "widgets/key_events.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

using testing::ImguiDriver;

struct KeyEvent {
  int key, action, mods;
};

// A press or repeat of down adds 1 and one of up takes 1 away, so down, up, down gives 1 - 1 + 1 =
// 1.
TEST(KeyEvents, ArrowRowStepFromOneFramesPresses) {
  using namespace keys;
  const struct {
    const char* name;
    std::vector<KeyEvent> events;
    int step;
    bool ctrl_f;
  } cases[] = {
      {"nothing", {}, 0, false},
      {"down", {{down, press, 0}}, 1, false},
      {"up", {{up, press, 0}}, -1, false},
      {"down and up cancel", {{down, press, 0}, {up, press, 0}}, 0, false},
      {"every press counts", {{down, press, 0}, {down, repeat, 0}, {down, press, 0}}, 3, false},
      {"net of both arrows", {{down, press, 0}, {up, press, 0}, {down, press, 0}}, 1, false},
      {"a held key repeats", {{up, repeat, 0}}, -1, false},
      {"a release is no press", {{down, release, 0}}, 0, false},
      {"ctrl+f", {{f, press, mod_control}}, 0, true},
      {"f alone", {{f, press, 0}}, 0, false},
      {"unknown keys are ignored", {{-1, press, 0}, {last + 1, press, 0}}, 0, false},
  };
  for (const auto& c : cases) {
    ImguiDriver d;
    // No case expects 99, so a frame that leaves it unwritten fails.
    int step = 99;
    bool ctrl_f = true;
    d.ui([&] {
      step = arrow_row_step();
      ctrl_f = ctrl_f_pressed();
    });
    d.step();  // the context's key counts exist from the first frame
    ImGui::SetCurrentContext(d.context());
    for (const auto& e : c.events) note_key_event(e.key, e.action, e.mods);
    d.step();
    EXPECT_EQ(step, c.step) << c.name;
    EXPECT_EQ(ctrl_f, c.ctrl_f) << c.name;
    // The counts belong to that one frame, and reading them does not use them up.
    d.ui([&] { step = arrow_row_step() + arrow_row_step(); });
    d.step();
    EXPECT_EQ(step, 0) << c.name;
  }
}

TEST(KeyEvents, PressesCountedBetweenFramesReachTheNextFrame) {
  ImguiDriver d;
  std::vector<int> seen;
  d.ui([&] { seen.push_back(key_presses(keys::escape)); });
  d.step();
  ImGui::SetCurrentContext(d.context());
  // A press and its release in one batch of events: ImGui's polled state never sees it.
  note_key_event(keys::escape, keys::press, 0);
  note_key_event(keys::escape, keys::release, 0);
  note_key_event(keys::escape, keys::press, 0);
  d.step(2);
  // One entry per step: nothing before the events, two presses with the release left out, then
  // nothing again.
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 0}));
}

TEST(KeyEvents, KeyboardFocusFollowsTheTextField) {
  ImguiDriver d;
  std::string search;
  bool focus = true;
  d.ui([&] {
    focus = has_keyboard_focus();
    draw_search_box(search);
    chip(false, "Tutte");
  });
  d.step();
  EXPECT_FALSE(focus);
  ASSERT_TRUE(d.click_name("ricerca"));
  // The callback reads the focus before it draws the box, so one more frame is needed to read the
  // state after the click.
  d.step();
  EXPECT_TRUE(focus);
  d.type_text("IK2");
  EXPECT_EQ(search, "IK2");
  ASSERT_TRUE(d.click("Tutte"));
  d.step();
  EXPECT_FALSE(focus);
}

TEST(KeyEvents, CtrlFFocusesTheSearchBox) {
  ImguiDriver d;
  std::string search;
  d.ui([&] { draw_search_box(search); });
  d.step();
  d.press_key(keys::f, keys::mod_control);
  // Nothing was clicked, so the text can reach the field only through the focus Ctrl+F gave it.
  d.type_text("20m");
  EXPECT_EQ(search, "20m");
}

}  // namespace
}  // namespace quiravel
