/*
 * Draws the program's name and a clickable row for each page, highlighting the current or hovered
 * one. An invisible button takes the input and reserves the space, then the background and text
 * are painted over its rectangle.
 */
#include "ui/nav_panel.hpp"

#include <string>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "widgets/layout.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"

namespace quiravel {

void draw_nav_panel(App& app, Locked& /*state*/, Instant /*now*/) {
  label("Quiravel", {FontFamily::Semi, 14.0f, palette::nav_secondary});
  vertical_space(14.0f);
  const float width = ImGui::GetContentRegionAvail().x;
  for (const Page page : all_pages) {
    const std::string_view shown = tr(page_label(page));
    const bool selected = app.page == page;
    // The rows share one button label, so the page number keeps their ImGui IDs apart.
    ImGui::PushID(static_cast<int>(page));
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##riga", {width, 38.0f});
    const bool hovered = ImGui::IsItemHovered();
    record_last_item(WidgetKind::Row, shown, {}, selected);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    if (selected || hovered) painter.AddRectFilled(top, {top.x + width, top.y + 38.0f}, palette::nav_row, 6.0f);
    const TextLook look{selected ? FontFamily::Semi : FontFamily::Proportional, 15.0f,
                        selected ? palette::white : palette::nav_secondary};
    const ImVec2 size = text_size(shown, look);
    // Text 18 high starts 10 below the row's top; 12 stays free at the left, at least 8 at the
    // right.
    paint_text(painter, {top.x + 12.0f, top.y + (38.0f - size.y) * 0.5f}, fit_to_width(shown, look, width - 20.0f), look);
    ImGui::PopID();
    if (clicked) app.go_to_page(page);
  }
}

}  // namespace quiravel
