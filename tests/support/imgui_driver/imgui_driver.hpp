#pragma once
// A headless ImGui driver for window tests: a context without a renderer (the font atlas is
// built, nothing is uploaded), a fake clock, and a person's input turned into frames. The user
// interface under test is a function drawn once per frame; the widget registry of the frame
// just drawn tells the test what is on screen and where.
//
//   ImguiDriver d;
//   d.ui([&] { if (primary_button(true, "Invia").clicked) ++sent; });
//   d.step();
//   ASSERT_TRUE(d.click("Invia"));

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <imgui.h>

#include "widgets/registry.hpp"

namespace quiravel::testing {

struct DriverOptions {
  ImVec2 display{1280.0f, 800.0f};
  double frame_seconds = 1.0 / 60.0;  // fake time between two frames
  bool fonts = true;                  // the program's fonts and theme (a shared atlas, built once)
  // Pixels per point, as a window's content scale gives it (io.DisplayFramebufferScale). Any
  // other than 1 bakes an atlas of the driver's own.
  float scale = 1.0f;
  bool keyboard_navigation = true;    // ImGuiConfigFlags_NavEnableKeyboard, as the window sets it
};

class ImguiDriver {
 public:
  using Draw = std::function<void()>;

  ImguiDriver();
  explicit ImguiDriver(const DriverOptions& options);
  ~ImguiDriver();
  ImguiDriver(const ImguiDriver&) = delete;
  ImguiDriver& operator=(const ImguiDriver&) = delete;

  ImGuiContext* context() const noexcept { return context_; }

  // The interface drawn in each frame. With `in_window` it is drawn inside a window that fills
  // the display (no title, no padding changes); without, the function opens its own windows.
  void ui(Draw draw, bool in_window = true);

  // Draws `frames` frames with the input as it stands; the clock moves `frame_seconds` each.
  void step(int frames = 1);
  // Moves the fake clock forward; the next frame's delta time includes it.
  void advance(double seconds);
  double time() const noexcept { return time_; }

  // Pointer: each call draws the frames it needs (move: 1; click: move, press, release).
  void move_mouse(ImVec2 pos);
  void mouse_down(int button = 0);
  void mouse_up(int button = 0);
  void click_at(ImVec2 pos, int button = 0);
  // Clicks the centre of the first widget of the last frame with that label (or name); false
  // when the last frame drew none.
  bool click(std::string_view label);
  bool click_name(std::string_view name);
  // Moves the pointer over a widget; false when absent.
  bool hover(std::string_view label);

  // Keyboard: a press counted for the next frame and held down in it, released in the frame
  // after (2 frames). `mods` are GLFW modifier bits (keys::mod_control).
  void press_key(int glfw_key, int mods = 0);
  // Text typed into the focused field (1 frame).
  void type_text(std::string_view utf8);

  // The widgets of the frame just drawn.
  const WidgetRegistry& widgets() const;
  // The first widget with that label; a test failure (exception) when absent.
  const WidgetRecord& widget(std::string_view label) const;
  const WidgetRecord& widget_named(std::string_view name) const;

 private:
  void frame();
  void activate() const;

  DriverOptions options_;
  ImGuiContext* context_ = nullptr;
  Draw draw_;
  bool in_window_ = true;
  double time_ = 0.0;
  double extra_delta_ = 0.0;
  std::unique_ptr<ImFontAtlas> own_atlas_;
};

}  // namespace quiravel::testing
