/*
 * Draws the notice as a borderless ImGui window that sizes itself to its content: the text at the
 * left, wrapped when long, and a flat close button at the right. The text and the button label are
 * measured first, because the row height and both positions follow from those sizes. A click
 * empties the caller's `status_line`.
 */
#include "app/status_notice.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

// Limits text, gap and button together; the window padding of 16 points on each side comes on top.
constexpr float max_width = 560.0f;
constexpr float pad_x = 16.0f;
constexpr float pad_y = 10.0f;

}  // namespace

void show_status_notice(std::uint32_t fill, const StatusLine& line, std::optional<StatusLine>& status_line) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Anchored by its bottom centre 22 points above the window's bottom edge: a longer text
  // grows the notice upwards.
  ImGui::SetNextWindowPos({viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y - 22.0f},
                          ImGuiCond_Always, {0.5f, 1.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {pad_x, pad_y});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb(fill));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav;
  // ImGui wants `End` called whatever `Begin` returns, so it stands outside this block.
  if (ImGui::Begin("##avviso", nullptr, flags)) {
    const TextLook text_look{FontFamily::Proportional, 14.5f, palette::white};
    const TextLook close_look{FontFamily::Proportional, 13.0f, palette::white};
    const std::string_view close = tr("Chiudi");
    const float close_width = text_size(close, close_look).x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // With a button 40 wide and a gap of 8, the text wraps at 560 - 40 - 8 = 512; a shorter text
    // keeps its own width.
    const float text_width = std::min(text_size(line.text, text_look).x, max_width - close_width - spacing);
    const ImVec2 text_box = text_size(line.text, text_look, text_width);
    const float row_height = std::max(text_box.y, text_size(close, close_look).y);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({top.x, top.y + (row_height - text_box.y) * 0.5f});
    wrapped_label(line.text, text_look, text_width);
    ImGui::SetCursorScreenPos({top.x + text_width + spacing, top.y});
    // Transparent in all three states, so only the label shows.
    ImGui::PushStyleColor(ImGuiCol_Button, 0u);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, 0u);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0f, 0.0f});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    bool clicked = false;
    {
      // Must match `close_look`, with which `close_width` was measured.
      const FontScope font(FontFamily::Proportional, 13.0f);
      ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
      // ImGui shows only what stands before "##"; the rest just helps make the id unique.
      const std::string id = std::string(close) + "##chiudi-avviso";
      clicked = ImGui::Button(id.c_str(), {close_width, row_height});
      ImGui::PopStyleColor();
    }
    record_last_item(WidgetKind::Button, close, "Chiudi");
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(3);
    // Cleared last, when `line` is no longer read.
    if (clicked) status_line.reset();
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace quiravel
