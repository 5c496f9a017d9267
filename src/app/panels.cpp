#include "app/panels.hpp"

#include <algorithm>

namespace quiravel {

void begin_panel(const char* id, ImVec2 min, ImVec2 max, const PanelStyle& style) {
  ImGui::SetNextWindowPos(min);
  ImGui::SetNextWindowSize({std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)});
  // ImGui's window padding is one value per axis: the smaller margins are the padding, and the
  // extra on the top and left is added as space.
  const float pad_x = std::min(style.inner.left, style.inner.right);
  const float pad_y = std::min(style.inner.top, style.inner.bottom);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pad_x, pad_y});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, style.fill);
  // A panel that appears (the card detail) does not take the keyboard's Tab from the others.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::Begin(id, nullptr, flags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  if (style.separator_left) {
    ImGui::GetWindowDrawList()->AddLine({min.x + 0.5f, min.y}, {min.x + 0.5f, max.y}, palette::stroke, 1.0f);
  }
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({cursor.x + (style.inner.left - pad_x), cursor.y + (style.inner.top - pad_y)});
}

void end_panel() { ImGui::End(); }

float detail_panel_width(float display_width) noexcept { return std::clamp(display_width * 0.29f, 290.0f, 368.0f); }

}  // namespace quiravel
