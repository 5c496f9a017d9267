#pragma once
// The per-frame list of the widgets drawn: what a person would see of each (its text, its
// accessible name, where it is, whether it can be used, its hover text, its ticked or selected
// state). ImGui 1.86 has no accessibility tree; tests find what to click here. Each widget
// helper records itself; `record_last_item` records a plain ImGui widget.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace quiravel {

enum class WidgetKind : std::uint8_t {
  Button,
  PrimaryButton,
  LinkButton,
  Chip,
  TabChip,
  Badge,
  Checkbox,
  TextField,
  Combo,
  Row,      // a selectable row of a table or list
  Header,   // a clickable column header
  Other,
};

struct WidgetRecord {
  WidgetKind kind = WidgetKind::Other;
  std::string label;       // the text shown (translated)
  std::string name;        // accessible name or string id; the label when it has none
  ImGuiID id = 0;          // ImGui's id of the item
  ImVec2 min{};            // screen rectangle
  ImVec2 max{};
  bool enabled = true;
  std::string hover_text;  // shown while hovered (also while disabled); empty when none
  std::optional<bool> checked;  // ticked or selected, for widgets that have the state

  ImVec2 centre() const noexcept { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

class WidgetRegistry {
 public:
  const std::vector<WidgetRecord>& records() const noexcept { return records_; }
  void clear() noexcept { records_.clear(); }
  WidgetRecord& add(WidgetRecord record);

  // The first record with this label, name or id; none when absent.
  const WidgetRecord* find_label(std::string_view label) const noexcept;
  const WidgetRecord* find_name(std::string_view name) const noexcept;
  const WidgetRecord* find_id(ImGuiID id) const noexcept;
  // Every record whose label is `label`.
  std::vector<const WidgetRecord*> all_with_label(std::string_view label) const;

  // Sets the hover text of the latest record of `id` (no-op when there is none).
  void set_hover_text(ImGuiID id, std::string_view text);

 private:
  std::vector<WidgetRecord> records_;
};

// The registry of the current ImGui context: emptied when a frame begins, so between frames it
// holds the widgets of the frame just drawn.
WidgetRegistry& widget_registry();

// Records ImGui's last item (its id and rectangle, and whether it was drawn disabled).
WidgetRecord& record_last_item(WidgetKind kind, std::string_view label, std::string_view name = {},
                               std::optional<bool> checked = std::nullopt);

}  // namespace quiravel
