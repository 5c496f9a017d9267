/*
 * Lays out, frames and outlines ImGui content by moving the window's cursor and working bounds.
 * The frame and the right-to-left row work by scope: the constructor saves positions or bounds and
 * the destructor puts them back, so the same window must be current at both ends. The wrapping row
 * instead reads the last item's rectangle before each new item. The modal's Escape key, the focus
 * outline and the spinner's repaint request go through the per-context state behind key_events.
 */
#include "widgets/layout.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "widgets/key_events.hpp"

namespace quiravel {

ContentFrame::ContentFrame(const FrameStyle& style) : style_(style) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  painter_ = window->DrawList;
  outer_min_ = window->DC.CursorPos;
  outer_width_ = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Channel 0 stays empty for the background, whose size is not known until the destructor;
  // content goes to channel 1, and Merge puts 0 underneath.
  splitter_.Split(painter_, 2);
  splitter_.SetCurrentChannel(painter_, 1);
  ImGui::SetCursorScreenPos({outer_min_.x + style_.inner.left, outer_min_.y + style_.inner.top});
  ImGui::BeginGroup();
  if (style_.full_width) {
    // The content's available width ends at the frame's right margin.
    const float right = outer_min_.x + outer_width_ - style_.inner.right;
    // ImGui takes the available width from WorkRect inside tables and columns and from
    // ContentRegionRect elsewhere, so both are narrowed here and restored later.
    saved_work_max_x_ = window->WorkRect.Max.x;
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    window->WorkRect.Max.x = right;
    window->ContentRegionRect.Max.x = right;
  }
}

ContentFrame::~ContentFrame() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (style_.full_width) {
    window->WorkRect.Max.x = saved_work_max_x_;
    window->ContentRegionRect.Max.x = saved_content_max_x_;
  }
  ImGui::EndGroup();
  const ImVec2 content_max = ImGui::GetItemRectMax();
  const float right = style_.full_width ? outer_min_.x + outer_width_ : content_max.x + style_.inner.right;
  // With no content the frame still spans its top and bottom margins.
  const float bottom = std::max(content_max.y, outer_min_.y + style_.inner.top) + style_.inner.bottom;
  const ImVec2 outer_max{right, bottom};

  splitter_.SetCurrentChannel(painter_, 0);
  painter_->AddRectFilled(outer_min_, outer_max, ImGui::GetColorU32(style_.fill), style_.rounding);
  if (style_.stroke_width > 0.0f) {
    // The outline is centred on its path, so the path moves in by half the width to keep the
    // stroke inside the frame.
    const float h = style_.stroke_width * 0.5f;
    painter_->AddRect({outer_min_.x + h, outer_min_.y + h}, {outer_max.x - h, outer_max.y - h},
                      ImGui::GetColorU32(style_.stroke), style_.rounding, 0, style_.stroke_width);
  }
  splitter_.Merge(painter_);

  // The frame as one item of its own size, so the next item follows below it.
  ImGui::SetCursorScreenPos(outer_min_);
  const ImVec2 size{outer_max.x - outer_min_.x, outer_max.y - outer_min_.y};
  ImGui::ItemSize(size);
  ImGui::ItemAdd(ImRect(outer_min_, outer_max), 0);
}

void vertical_space(float height) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos.y += height;
  // Raising the maximum makes the gap count towards the enclosing group or window even when
  // nothing follows it.
  window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

WrapRow::WrapRow(float spacing)
    : spacing_(spacing < 0.0f ? ImGui::GetStyle().ItemSpacing.x : spacing), right_(ImGui::GetContentRegionMaxAbs().x) {}

void WrapRow::place(float item_width) {
  if (first_) {
    first_ = false;
    return;
  }
  // ImGui has already moved to a new line; SameLine takes that back when the item fits. With the
  // last item ending at 200, spacing 8 and a right edge of 300, a width of 92 still fits and 93
  // wraps.
  if (ImGui::GetItemRectMax().x + spacing_ + item_width <= right_) ImGui::SameLine(0.0f, spacing_);
}

RightToLeftRow::RightToLeftRow(ImVec2 top_left, float width, float height, float spacing)
    : start_x_(top_left.x),
      top_(top_left.y),
      height_(height),
      spacing_(spacing < 0.0f ? ImGui::GetStyle().ItemSpacing.x : spacing),
      next_right_(top_left.x + width),
      restore_(ImGui::GetCursorScreenPos()) {}

RightToLeftRow::~RightToLeftRow() { ImGui::SetCursorScreenPos(restore_); }

ImVec2 RightToLeftRow::place(ImVec2 item_size) {
  // Rounding down lands items on whole points and can only widen the gap to the right. From a
  // right edge of 300, an item 45.5 wide starts at 254, and with spacing 8 the next must end by
  // 246.
  const ImVec2 pos{std::floor(next_right_ - item_size.x), std::floor(top_ + (height_ - item_size.y) * 0.5f)};
  next_right_ = pos.x - spacing_;
  ImGui::SetCursorScreenPos(pos);
  return pos;
}

void equal_columns(std::string_view id, int count, const std::function<void(int)>& column) {
  if (count <= 0) return;
  const std::string table_id(id);
  // Each cell gets half the item spacing on both sides, so neighbours stand one full spacing
  // apart, while NoPadOuterX keeps the outer edges flush.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {ImGui::GetStyle().ItemSpacing.x * 0.5f, 0.0f});
  if (ImGui::BeginTable(table_id.c_str(), count, ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX)) {
    for (int i = 0; i < count; ++i) {
      ImGui::TableNextColumn();
      column(i);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void draw_state_outline(ImVec2 min, ImVec2 max, float rounding, OutlineState state, float width) {
  const bool lit = state.hovered || state.active || state.focused;
  const float h = width * 0.5f;
  ImGui::GetWindowDrawList()->AddRect({min.x + h, min.y + h}, {max.x - h, max.y - h},
                                      ImGui::GetColorU32(lit ? palette::accent : palette::widget_outline), rounding, 0,
                                      width);
}

// Items without an id report 0, which is also keyboard_focus_id's value for no focus; the test
// against 0 keeps them from lighting up.
void outline_last_item(float rounding) {
  // Lit by the keyboard focus the user moved with Tab, not by ImGui's navigation id: a window
  // that takes the focus gives its first item that id, which would light a field nobody chose.
  const bool focused = ImGui::GetItemID() != 0 && keyboard_focus_id() == ImGui::GetItemID();
  draw_state_outline(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), rounding,
                     {ImGui::IsItemHovered(), ImGui::IsItemActive(), focused});
}

ModalResponse modal(std::string_view id, bool& open, const std::function<void()>& body, ModalOptions options) {
  ModalResponse response;
  const std::string popup_id(id);
  // Read before OpenPopup below, so it is false in the opening frame; the dismissal check relies
  // on that.
  const bool was_open = ImGui::IsPopupOpen(popup_id.c_str());
  if (!open) {
    // The caller cleared open outside the body. CloseCurrentPopup acts on the popup being drawn,
    // so it is begun once more just to be closed.
    if (was_open && ImGui::BeginPopupModal(popup_id.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return response;
  }
  if (!was_open) ImGui::OpenPopup(popup_id.c_str());

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
  if (options.width > 0.0f) ImGui::SetNextWindowSize({options.width, 0.0f});
  if (options.max_width > 0.0f) ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f}, {options.max_width, FLT_MAX});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  if (!ImGui::BeginPopupModal(popup_id.c_str(), nullptr, flags)) {
    open = false;  // closed from elsewhere
    return response;
  }
  response.shown = true;
  body();
  if (open && was_open) {
    // Only the top popup listens, and not in the frame it opened in: the click that opened it
    // must not close it again.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* self = ImGui::GetCurrentWindow();
    const bool on_top = g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().Window == self;
    const bool outside = !self->Rect().Contains(ImGui::GetIO().MousePos);
    if (on_top && (key_pressed(keys::escape) || (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && outside))) {
      open = false;
      response.dismissed = true;
    }
  }
  // Serves closing by the body as well as by dismissal, and must run before EndPopup, while this
  // popup is still current.
  if (!open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return response;
}

void spinner(float size, ImU32 colour) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + size, pos.y + size});
  ImGui::ItemSize(bb.GetSize());
  if (!ImGui::ItemAdd(bb, 0)) return;
  const float thickness = std::max(size / 8.0f, 1.5f);
  // Half the thickness comes off so the stroke's outer edge meets the box: size 24 gives thickness
  // 3 and radius 10.5.
  const float radius = size * 0.5f - thickness * 0.5f;
  const auto t = static_cast<float>(ImGui::GetTime());
  const float start = t * 6.0f;
  constexpr float pi = std::numbers::pi_v<float>;
  window->DrawList->PathArcTo(bb.GetCenter(), radius, start, start + pi * 1.5f, 24);
  window->DrawList->PathStroke(ImGui::GetColorU32(colour), 0, thickness);
  // Requests are emptied when a frame begins, so each drawn frame asks again; a clipped spinner
  // has returned above and asks for nothing.
  request_repaint_after(1.0 / 30.0);
}

}  // namespace quiravel
