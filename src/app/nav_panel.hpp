#pragma once
// The dark navigation panel at the left of the window: the program's name, the active account
// (or the account selector when there are several), one row per page with its icon and count,
// and at the bottom the download indicator.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/app.hpp"
#include "core/shared_state.hpp"

namespace quiravel {

// One navigation row, built anew each frame.
struct NavEntry {
  std::string_view label;   // Italian; translated when drawn
  std::uint64_t count = 0;  // 0: no number
  Page page = Page::ToConfirm;
  std::uint8_t icon = 0;    // which icon `paint_nav_icon` draws
  bool highlight = false;   // the count stands on an orange pill
};

// The seven rows with the counts of the active account.
std::array<NavEntry, 7> nav_entries(const CoreState& state, const PageCache& cache);

// The account line: "ESEMPIO" in the demo, the active account's call, else "Nessun account"
// (translated); drawn at 28 when at most 10 bytes long, else at 21.
std::string_view nav_account_line(const CoreState& state);
constexpr float nav_account_line_size(std::string_view shown) noexcept { return shown.size() <= 10 ? 28.0f : 21.0f; }

// Points of the headphones' arc: for i in first..last, t = (i / 12 + 1) pi, the point
// centre + (7 cos t, 7 sin t + 2).
std::vector<ImVec2> icon_arc_points(ImVec2 centre, int first, int last);

// Paints icon `icon` (0..6, one per row) centred at `centre`.
void paint_nav_icon(ImDrawList& painter, ImVec2 centre, std::uint8_t icon, ImU32 colour);

// The whole panel; `secondary` is the colour of its secondary texts. A row's click goes to its
// page (also the page already shown); the selector may switch the active account; a click on
// the download strip opens the download page.
void draw_nav_panel(App& app, Locked& state, Instant now, ImU32 secondary);

}  // namespace quiravel
