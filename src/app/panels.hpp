#pragma once
// The fixed regions of the window: the navigation panel at the left, the card detail at the
// right and the central panel between them. Each is an undecorated ImGui window that neither
// moves nor comes to the front, so dialogs and the notice always stand above it.

#include <imgui.h>

#include "widgets/layout.hpp"

namespace quiravel {

struct PanelStyle {
  ImU32 fill = 0;
  Margins inner{};
  bool separator_left = false;  // a 1-point line along the left edge
};

// Opens the panel over [min, max] of the display; always pair with `end_panel`.
void begin_panel(const char* id, ImVec2 min, ImVec2 max, const PanelStyle& style);
void end_panel();

inline constexpr float nav_panel_width = 226.0f;

// Width of the card detail for a display this wide: 0.29 of it, kept within 290 .. 368.
float detail_panel_width(float display_width) noexcept;

}  // namespace quiravel
