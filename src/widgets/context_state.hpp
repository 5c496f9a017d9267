#pragma once
// Internal: what the widgets keep per ImGui context (the registry, key counts, repaint
// requests). Created on first use; a frame's start rotates it and the context's end frees it.

#include <array>
#include <cstdint>

#include <imgui.h>

#include "widgets/key_events.hpp"
#include "widgets/registry.hpp"

namespace quiravel::widgets_detail {

struct KeyCounts {
  std::array<std::uint16_t, keys::last + 1> presses{};
  std::array<std::uint16_t, keys::last + 1> ctrl_presses{};
};

// The widget that Tab (or the gallery's arrows) moved to, and whether it was drawn in the
// frame now being drawn.
struct KeyboardFocus {
  ImGuiID id = 0;
  bool drawn = false;
  bool tabbing = false;  // ImGui was asked to move its focus in the frame before (Tab, Ctrl+F)
};

struct ContextState {
  WidgetRegistry registry;
  KeyCounts pending;  // counted since the current frame began, for the next one
  KeyCounts frame;    // this frame's
  KeyboardFocus focus;
  double repaint_after;
};

// The state of the current context (which must exist).
ContextState& context_state();

}  // namespace quiravel::widgets_detail
