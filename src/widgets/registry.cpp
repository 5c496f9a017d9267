/*
 * Keeps widget records in the order they were added and searches them linearly. A widget is drawn
 * first, then `record_last_item` copies what ImGui holds about it into a record, and `add` appends
 * that to the current context's registry. The pointers and references handed out point into the
 * vector, so they hold only until the next `add` or `clear`.
 */
#include "widgets/registry.hpp"

#include <imgui_internal.h>

#include "widgets/context_state.hpp"

namespace quiravel {

WidgetRecord& WidgetRegistry::add(WidgetRecord record) {
  if (record.name.empty()) record.name = record.label;
  return records_.emplace_back(std::move(record));
}

const WidgetRecord* WidgetRegistry::find_label(std::string_view label) const noexcept {
  for (const auto& r : records_) {
    if (r.label == label) return &r;
  }
  return nullptr;
}

const WidgetRecord* WidgetRegistry::find_name(std::string_view name) const noexcept {
  for (const auto& r : records_) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

const WidgetRecord* WidgetRegistry::find_id(ImGuiID id) const noexcept {
  for (const auto& r : records_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

std::vector<const WidgetRecord*> WidgetRegistry::all_with_label(std::string_view label) const {
  std::vector<const WidgetRecord*> out;
  for (const auto& r : records_) {
    if (r.label == label) out.push_back(&r);
  }
  return out;
}

void WidgetRegistry::set_hover_text(ImGuiID id, std::string_view text) {
  // Searches from the back, so when an id was recorded twice the later record gets the text,
  // whereas `find_id` returns the earlier one.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->id == id) {
      it->hover_text = text;
      return;
    }
  }
}

WidgetRegistry& widget_registry() { return widgets_detail::context_state().registry; }

WidgetRecord& record_last_item(WidgetKind kind, std::string_view label, std::string_view name,
                               std::optional<bool> checked) {
  // Call this before submitting another item, because LastItemData then describes that one.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  WidgetRecord r;
  r.kind = kind;
  r.label = label;
  r.name = name;
  r.id = g.LastItemData.ID;
  r.min = g.LastItemData.Rect.Min;
  r.max = g.LastItemData.Rect.Max;
  r.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  r.checked = checked;
  return widget_registry().add(std::move(r));
}

}  // namespace quiravel
