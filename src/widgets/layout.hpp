#pragma once
// Layout that ImGui 1.86 lacks, written once: frames sized by their content, rows that wrap,
// rows laid out from the right, equal columns, outlines per widget state, modals closed by a
// backdrop click or Escape, and a spinner.

#include <functional>
#include <string_view>

#include <imgui.h>

#include "widgets/palette.hpp"

namespace quiravel {

struct Margins {
  float left = 0, right = 0, top = 0, bottom = 0;
};
constexpr Margins margins(float all) noexcept { return {all, all, all, all}; }
constexpr Margins margins(float x, float y) noexcept { return {x, x, y, y}; }

struct FrameStyle {
  ImU32 fill = palette::window;
  ImU32 stroke = palette::stroke;
  float stroke_width = 0.0f;  // 0: no outline
  float rounding = 0.0f;
  Margins inner{};
  bool full_width = true;  // the frame takes the available width; else it hugs its content
};

// A filled, outlined frame around content of any height. The content is drawn first (its
// background is put behind it when the frame ends), so the frame fits the content exactly.
// Inside, the available width is the frame's minus its margins.
class ContentFrame {
 public:
  explicit ContentFrame(const FrameStyle& style);
  ~ContentFrame();
  ContentFrame(const ContentFrame&) = delete;
  ContentFrame& operator=(const ContentFrame&) = delete;

 private:
  FrameStyle style_;
  ImDrawListSplitter splitter_;
  ImDrawList* painter_;
  ImVec2 outer_min_;
  float outer_width_;
  float saved_work_max_x_ = 0.0f;
  float saved_content_max_x_ = 0.0f;
};

// Vertical space of `height` points.
void vertical_space(float height);

// A row whose items continue on a new line when the next one does not fit the available width.
// Call `place` with each item's width just before drawing it.
class WrapRow {
 public:
  explicit WrapRow(float spacing = -1.0f);  // negative: the style's item spacing
  void place(float item_width);

 private:
  float spacing_;
  float right_;
  bool first_ = true;
};

// A row of a given height laid out from its right edge leftwards, each item vertically centred.
// `place` moves the cursor to where an item of that size goes; `left` is the left edge of what
// was placed so far. The destructor moves the cursor below the row.
class RightToLeftRow {
 public:
  RightToLeftRow(ImVec2 top_left, float width, float height, float spacing = -1.0f);
  ~RightToLeftRow();
  RightToLeftRow(const RightToLeftRow&) = delete;
  RightToLeftRow& operator=(const RightToLeftRow&) = delete;

  ImVec2 place(ImVec2 item_size);
  float left() const noexcept { return next_right_ + spacing_; }
  float width_left() const noexcept { return next_right_ - start_x_; }
  float height() const noexcept { return height_; }

 private:
  float start_x_;
  float top_;
  float height_;
  float spacing_;
  float next_right_;
  ImVec2 restore_;
};

// `count` columns of equal width side by side; `column(i)` draws the i-th inside its column
// (whose available width is the column's). `id` keeps the layout's state apart from others.
void equal_columns(std::string_view id, int count, const std::function<void(int)>& column);

// An outline drawn inside (min, max) in the colour of the widget's state: accent while hovered,
// pressed or focused, #B4C1CE otherwise.
struct OutlineState {
  bool hovered = false;
  bool active = false;
  bool focused = false;
};
void draw_state_outline(ImVec2 min, ImVec2 max, float rounding, OutlineState state, float width = 1.0f);
// The same around ImGui's last item (a plain button, text field or combo).
void outline_last_item(float rounding = 6.0f);

// A modal window centred on the display over a black backdrop at alpha 100. `open` says whether
// it shows; a click on the backdrop or Escape sets it false, and so does the caller's body.
struct ModalOptions {
  float width = 0.0f;  // 0: as wide as its content
  float max_width = 0.0f;
};
struct ModalResponse {
  bool shown = false;              // the body ran this frame
  bool dismissed = false;          // closed this frame by the backdrop or Escape
};
ModalResponse modal(std::string_view id, bool& open, const std::function<void()>& body, ModalOptions options = {});

// A turning arc of the given size (diameter) and colour; asks for the next frames while shown.
void spinner(float size, ImU32 colour);

}  // namespace quiravel
