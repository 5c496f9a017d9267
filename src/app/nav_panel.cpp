/*
 * Draws the navigation panel from top to bottom in one pass per frame: the account line, then the
 * account selector or the nick, the page rows and the download indicator. The rows are first made
 * as plain data from the state and the page cache, then drawn one by one, each handling its own
 * click. Nothing is kept here between frames: the selected page lives in the App, the accounts and
 * the queue in the locked state. Icons are painted as strokes and shapes around a centre point, so
 * they need no texture.
 */
#include "app/nav_panel.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "pages/downloads/pace_panel.hpp"
#include "pages/settings/account_selector.hpp"
#include "widgets/layout.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr float row_height = 38.0f;

std::size_t digits(std::uint64_t n) { return std::to_string(n).size(); }

// The label at 15, lowered by 0.5 while wider than `width`, down to 11.5.
float nav_label_size(std::string_view shown, FontFamily family, float width) {
  // Steps of 0.5 are exact in a float, so the size lands on 11.5 after seven of them and stops
  // there, even if the text is still wider.
  float size = 15.0f;
  while (size > 11.5f && text_size(shown, {family, size, palette::white}).x > width) size -= 0.5f;
  return size;
}

void draw_nav_row(App& app, const NavEntry& e, ImU32 secondary) {
  const std::string_view shown = tr(e.label);
  const bool selected = app.page == e.page;
  const float width = ImGui::GetContentRegionAvail().x;
  // Every row uses the same "##riga" label, so the page number on the ID stack is what tells ImGui
  // the rows apart.
  ImGui::PushID(static_cast<int>(e.page));
  const Response r = clickable_area("##riga", {width, row_height}, WidgetKind::Row, shown, selected);
  ImGui::PopID();
  const ImVec2 top = r.min;
  const ImVec2 bottom = r.max;
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  if (selected || r.hovered) painter.AddRectFilled(top, bottom, palette::nav_row, 6.0f);
  // Moved in by half the 1.5 stroke, so that the outline stays inside the row.
  if (r.focused) painter.AddRect({top.x + 0.75f, top.y + 0.75f}, {bottom.x - 0.75f, bottom.y - 0.75f}, palette::white, 6.0f, 0, 1.5f);
  const float middle = (top.y + bottom.y) * 0.5f;
  paint_nav_icon(painter, {top.x + 20.0f, middle}, e.icon, selected ? palette::white : secondary);

  const std::string count = std::to_string(e.count);
  // The icon takes 40 on the left, and a count takes 9 per digit plus 22 on the right. In a row
  // 240 wide, a count of 128 leaves 240 - 40 - 49 = 151 for the label; no count leaves 192.
  const float label_width =
      width - 40.0f - (e.count != 0 ? static_cast<float>(digits(e.count)) * 9.0f + 22.0f : 8.0f);
  const FontFamily family = selected ? FontFamily::Semi : FontFamily::Proportional;
  const TextLook look{family, nav_label_size(shown, family, label_width), palette::white};
  paint_text(painter, {top.x + 40.0f, middle - text_size(shown, look).y * 0.5f}, shown, look);

  if (e.count != 0) {
    const TextLook count_look{FontFamily::Num, 14.0f, palette::white};
    const ImVec2 t = text_size(count, count_look);
    // The number's right edge stays 16 from the row's edge however many digits it has. The pill
    // reaches 7 further on each side, so it ends 9 from the edge; it is painted first, to lie
    // under the number.
    const ImVec2 centre{bottom.x - 16.0f - t.x * 0.5f, middle};
    const ImVec2 box{t.x + 14.0f, t.y + 5.0f};
    if (e.highlight) {
      painter.AddRectFilled({centre.x - box.x * 0.5f, centre.y - box.y * 0.5f},
                            {centre.x + box.x * 0.5f, centre.y + box.y * 0.5f}, palette::orange, 9.0f);
    }
    paint_text_centred(painter, centre, count, count_look);
  }
  if (r.clicked) app.go_to_page(e.page);
}

}  // namespace

// The counts taken from `cache` are as old as its last refresh, while the others are read from the
// state at this call.
std::array<NavEntry, 7> nav_entries(const CoreState& state, const PageCache& cache) {
  const AccountData& data = *state.account_data;
  // A card in progress adds one to the queue's size: four queued and one current show 5.
  const std::uint64_t downloading = data.queue.size() + (state.current_card_key ? 1u : 0u);
  return {{
      {page_label(Page::ToConfirm), cache.to_confirm_count, Page::ToConfirm, 0, true},
      {page_label(Page::SwlReports), cache.swl_to_confirm_count, Page::SwlReports, 1, false},
      {page_label(Page::Inbox), data.cards.size(), Page::Inbox, 2, false},
      {page_label(Page::Gallery), cache.with_image_count, Page::Gallery, 3, false},
      {page_label(Page::Downloads), downloading, Page::Downloads, 4, false},
      {page_label(Page::LogPage), data.log.size(), Page::LogPage, 5, false},
      {page_label(Page::SettingsPage), 0, Page::SettingsPage, 6, false},
  }};
}

std::string_view nav_account_line(const CoreState& state) {
  if (state.demo_mode) return tr("ESEMPIO");
  // An `active` index past the end means that no account is open. The view returned points into
  // the account's own string, so it must be used before the accounts change.
  if (state.settings.active < state.settings.accounts.size()) return state.settings.accounts[state.settings.active].call;
  return tr("Nessun account");
}

std::vector<ImVec2> icon_arc_points(ImVec2 centre, int first, int last) {
  std::vector<ImVec2> points;
  for (int i = first; i <= last; ++i) {
    // Angles run from pi to 2 pi, and y grows downwards on the screen, so this is the upper half
    // circle: i = 0 gives (-7, 2) from the centre, i = 6 gives (0, -5) and i = 12 gives (7, 2).
    const double t = (static_cast<double>(i) / 12.0 + 1.0) * std::numbers::pi;
    points.push_back({centre.x + static_cast<float>(7.0 * std::cos(t)),
                      centre.y + static_cast<float>(7.0 * std::sin(t) + 2.0)});
  }
  return points;
}

void paint_nav_icon(ImDrawList& painter, ImVec2 c, std::uint8_t icon, ImU32 colour) {
  constexpr float w = 1.6f;
  const auto at = [c](float x, float y) { return ImVec2{c.x + x, c.y + y}; };
  const auto line = [&](float ax, float ay, float bx, float by) { painter.AddLine(at(ax, ay), at(bx, by), colour, w); };
  const auto polyline = [&](std::initializer_list<ImVec2> offsets) {
    std::vector<ImVec2> pts;
    for (const ImVec2& o : offsets) pts.push_back(at(o.x, o.y));
    // Flags of 0 leave the path open, so its last point is not joined to the first.
    painter.AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, 0, w);
  };
  const auto rect = [&](float ax, float ay, float bx, float by) { painter.AddRect(at(ax, ay), at(bx, by), colour, 2.0f, 0, w); };
  switch (icon) {
    case 0:
      painter.AddCircle(c, 8.0f, colour, 24, w);
      polyline({{-4.0f, 0.0f}, {-1.0f, 3.0f}, {4.5f, -3.5f}});
      break;
    case 1: {
      const std::vector<ImVec2> arc = icon_arc_points(c, 0, 12);
      painter.AddPolyline(arc.data(), static_cast<int>(arc.size()), colour, 0, w);
      // The two cups cover the arc's ends, which lie at (-7, 2) and (7, 2).
      painter.AddRectFilled(at(-9.0f, 1.0f), at(-5.0f, 8.0f), colour, 2.0f);
      painter.AddRectFilled(at(5.0f, 1.0f), at(9.0f, 8.0f), colour, 2.0f);
      break;
    }
    case 2:
      rect(-8.5f, -6.0f, 8.5f, 6.0f);
      polyline({{-8.5f, -6.0f}, {0.0f, 1.0f}, {8.5f, -6.0f}});
      break;
    case 3:
      rect(-8.5f, -6.5f, 8.5f, 6.5f);
      polyline({{-6.5f, 4.5f}, {-1.5f, -0.5f}, {2.0f, 2.5f}, {6.5f, 4.5f}});
      painter.AddCircleFilled(at(4.0f, -3.0f), 1.6f, colour, 12);
      break;
    case 4:
      line(0.0f, -8.0f, 0.0f, 3.0f);
      polyline({{-4.5f, -1.5f}, {0.0f, 3.0f}, {4.5f, -1.5f}});
      line(-7.5f, 7.5f, 7.5f, 7.5f);
      break;
    case 5:
      rect(-6.5f, -8.5f, 6.5f, 8.5f);
      for (const float y : {-3.5f, 0.0f, 3.5f}) line(-3.5f, y, 3.5f, y);
      break;
    default:
      for (const float y : {-5.0f, 0.0f, 5.0f}) line(-8.0f, y, 8.0f, y);
      for (const ImVec2 knob : {ImVec2{3.0f, -5.0f}, ImVec2{-3.5f, 0.0f}, ImVec2{1.0f, 5.0f}}) {
        // The navy disc hides the line behind the knob, so it must come after the lines and before
        // the ring.
        painter.AddCircleFilled(at(knob.x, knob.y), 2.6f, palette::navy, 16);
        painter.AddCircle(at(knob.x, knob.y), 2.6f, colour, 16, w);
      }
      break;
  }
}

void draw_nav_panel(App& app, Locked& state, Instant now, ImU32 secondary) {
  const CoreState& st = *state;
  // This colour holds until the pop at the end of the function; a return in between would leave
  // ImGui's style stack unbalanced.
  ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
  label("Quiravel", {FontFamily::Semi, 14.0f, secondary});

  const float width = ImGui::GetContentRegionAvail().x;
  const std::string_view account = nav_account_line(st);
  const TextLook account_look{FontFamily::Num, nav_account_line_size(account), palette::white};
  label(fit_to_width(account, account_look, width), account_look);

  // With no account open (one whose archive did not fit in memory) even a single account is
  // offered, so it can be opened again.
  const bool none_open = st.settings.active >= st.settings.accounts.size();
  // With one account, `active` 0 shows its nick below, while `active` 1 is past the end and brings
  // the selector. The demo, or an empty list, shows neither.
  if ((st.settings.accounts.size() >= 2 || (none_open && !st.settings.accounts.empty())) && !st.demo_mode) {
    draw_account_selector(state, app);
  } else if (const bool has_active = st.settings.active < st.settings.accounts.size(); has_active && !st.demo_mode) {
    const std::string& nick = st.settings.accounts[st.settings.active].nick;
    if (!nick.empty()) {
      const auto [size, family] = text_style_face(TextStyle::Small);
      label(fit_to_width(nick, {family, size, secondary}, width), {family, size, secondary});
    }
  }
  vertical_space(14.0f);

  // Only the vertical gap changes, to 3; the horizontal one is passed back as it was.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 3.0f});
  for (const NavEntry& e : nav_entries(*state, app.page_cache)) draw_nav_row(app, e, secondary);
  ImGui::PopStyleVar();

  if (draw_download_indicator(state, now)) app.go_to_page(Page::Downloads);
  ImGui::PopStyleColor();
}

}  // namespace quiravel
