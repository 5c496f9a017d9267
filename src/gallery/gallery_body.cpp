/*
 * Draws the gallery page afresh each frame from lists that are rebuilt only on a change. The body
 * refreshes the lists, lets the chips alter the mode, refreshes again, and hands the resulting
 * list to the grid. The grid draws the rows its clipper asks for, and each tile reports clicks and
 * focus into one shared response. The arrow keys are handled after the rows, because they start
 * from the focused tile and first row found while drawing. Two kinds of index run through the
 * code: positions in the account's cards and positions in the filtered list.
 */
#include "gallery/gallery_body.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gallery/card_picture.hpp"
#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/key_events.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr ImU32 picture_fill = rgb(0xDDE4EC);
constexpr TextLook call_look{FontFamily::Num, 16.0f, palette::text};
constexpr TextLook date_look{FontFamily::Proportional, 12.5f, palette::muted};
constexpr TextLook empty_look{FontFamily::Semi, 16.0f, palette::text};

std::string tile_date_line(const Qso& q) {
  // The submode replaces the mode when there is one: mode MFSK with submode FT4 shows FT4.
  return format_day(q.when) + "  \u00b7  " + q.band + "  \u00b7  " + (q.submode.empty() ? q.mode : q.submode);
}

constexpr const char* tile_id = "##cartolina";

// The ImGui id of the tile of the card at `position` in the account's cards, in the grid's window.
ImGuiID tile_item_id(std::size_t position) {
  // Must push the same number and label as draw_tile, in the same window, or the arrows would give
  // the focus to an id that no tile has.
  ImGui::PushID(static_cast<int>(position));
  const ImGuiID id = ImGui::GetID(tile_id);
  ImGui::PopID();
  return id;
}

struct TileResponse {
  bool clicked = false;
  bool focused = false;
};

// One tile at the cursor: clicked, or pressed with Space or Enter while it has the keyboard focus.
TileResponse draw_tile(const Card& card, std::size_t position, ThumbnailCache& cache, std::string_view owner,
                       const TileGeometry& g) {
  const ImVec2 size{g.tile_width, g.picture_height + g.caption_height};
  // The id comes from the card's position in the account, not in the list, so a tile keeps its id,
  // and with it the focus, when a chip or search changes the list around it.
  ImGui::PushID(static_cast<int>(position));
  ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);  // a tab stop, as the other clickable widgets
  bool clicked = ImGui::InvisibleButton(tile_id, size);
  ImGui::PopItemFlag();
  ImGui::PopID();
  // Read right after the button: the id, hover state and rectangle below all belong to the last
  // item, and painting into the draw list adds none.
  const ImGuiID id = ImGui::GetItemID();
  const bool focused = keyboard_focused(id, true);
  // The keyboard test stands first so that it runs even in a frame where the mouse has already
  // clicked the tile.
  clicked = keyboard_pressed(id, true) || clicked;
  const bool hovered = ImGui::IsItemHovered();
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const std::string& call = card.qso.call;
  record_last_item(WidgetKind::Other, call, trf("Cartolina di {}", call));

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 picture_max{min.x + g.tile_width, min.y + g.picture_height};
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const bool lit = hovered || focused;
  painter.AddRectFilled(min, picture_max, lit ? palette::selection : picture_fill, 6.0f);
  const float inset = g.picture_inset;
  paint_card_image(painter, cache, {min.x + inset, min.y + inset}, {picture_max.x - inset, picture_max.y - inset}, card,
                   owner, gallery_thumbnail_size, palette::widget_fill);
  if (lit) painter.AddRect({min.x + 1.0f, min.y + 1.0f}, {picture_max.x - 1.0f, picture_max.y - 1.0f}, palette::accent, 6.0f, 0, 2.0f);
  const float b = picture_max.y;
  // Green is for confirmed cards only; any other status gets orange.
  painter.AddCircleFilled({min.x + 5.0f, b + 16.0f}, 4.0f,
                          card.confirm == Status::Confirmed ? palette::green : palette::orange);
  paint_text(painter, {min.x + 15.0f, b + 7.0f}, call, call_look);
  paint_text(painter, {min.x + 15.0f, b + 28.0f}, tile_date_line(card.qso), date_look);
  return {clicked, focused};
}

// What the rows of one frame report: the card clicked, and the list position of the tile that
// holds the keyboard focus.
struct GridResponse {
  std::optional<std::size_t> clicked;
  std::optional<std::size_t> focused_at;
};

// The tiles of grid row `row`.
void draw_gallery_row(std::size_t row, std::size_t columns, std::span<const std::size_t> list, const CoreState& state,
                      const TileGeometry& g, ThumbnailCache& cache, std::string_view owner, GridResponse& out) {
  const auto& cards = state.account_data->cards;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  for (std::size_t c = 0; c < columns; ++c) {
    // Example with 2 columns and the list {7, 3, 9}: row 1, column 0 is list position 2, which is
    // card 9. A click there reports 9, while focus reports 2, because the arrows count in list
    // positions.
    const std::size_t at = row * columns + c;
    if (at >= list.size()) break;
    ImGui::SetCursorScreenPos({start.x + g.column_pitch() * static_cast<float>(c), start.y});
    const TileResponse tile = draw_tile(cards[list[at]], list[at], cache, owner, g);
    if (tile.clicked) out.clicked = list[at];
    if (tile.focused) out.focused_at = at;
  }
  // The tiles were placed by hand, so the cursor goes back and one Dummy takes up the whole row.
  // This advances the layout by exactly one row pitch, even for a short last row.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({g.column_pitch() * static_cast<float>(columns) - g.gap, g.row_pitch()});
}

// Scrolls the grid's window so that the tiles of `row` are wholly in view.
void scroll_tile_into_view(std::size_t row, const TileGeometry& g) {
  // With the default sizes row 3 starts at 3 * 207 = 621 and ends at 814, the gap left out. In a
  // window 500 high scrolled to 0 this scrolls to 314. A row already wholly in view leaves the
  // scroll alone.
  const float top = g.row_pitch() * static_cast<float>(row);
  const float bottom = top + g.picture_height + g.caption_height;
  const float scroll = ImGui::GetScrollY();
  const float height = ImGui::GetWindowHeight();
  if (top < scroll) {
    ImGui::SetScrollY(top);
  } else if (bottom > scroll + height) {
    ImGui::SetScrollY(bottom - height);
  }
}

void draw_gallery_empty() {
  const std::string_view shown = tr("Nessuna cartolina in questo gruppo.");
  const float width = text_size(shown, empty_look).x;
  const float avail = ImGui::GetContentRegionAvail().x;
  // Text wider than the space starts at the left edge instead of being pushed out of view.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) * 0.5f));
  label(shown, empty_look);
  record_last_item(WidgetKind::Other, shown);
}

bool draw_gallery_no_images() {
  wrapped_label(tr("Le immagini arrivano una alla volta, nei tempi di eQSL. Scegli quali scaricare dalla Posta in "
                   "arrivo, oppure aggiungi le più recenti alla coda."));
  return primary_button(true, tr("Vai a Scarica immagini")).clicked;
}

}  // namespace

std::optional<std::size_t> gallery_focus_target(std::optional<std::size_t> focused, std::size_t first_in_view,
                                                int across, int down, std::size_t columns, std::size_t count) noexcept {
  if (count == 0) return std::nullopt;
  // Without a usable focus the first key press only lands on a tile; the direction of the arrow is
  // ignored.
  if (!focused || *focused >= count) return std::min(first_in_view, count - 1);
  // Signed arithmetic, since a move up may go below zero. With 4 columns and 10 tiles, down from 5
  // gives 9, down again 13, clamped to 9; up from 1 gives -3, clamped to 0.
  const auto moved = static_cast<long long>(*focused) + across + static_cast<long long>(down) * static_cast<long long>(columns);
  return static_cast<std::size_t>(std::clamp(moved, 0LL, static_cast<long long>(count) - 1));
}

std::size_t gallery_columns(float available_width, const TileGeometry& g) noexcept {
  // The last column needs no gap after it, so one gap is added to the width: 970 gives 984 / 246 =
  // 4 columns, 969 only 3.
  const float fit = std::floor((available_width + g.gap) / g.column_pitch());
  return fit >= 1.0f ? static_cast<std::size_t>(fit) : 1;
}

void draw_gallery_chips(std::uint64_t& gallery_mode, const std::array<std::size_t, gallery_mode_count>& counts) {
  static constexpr std::array<std::string_view, gallery_mode_count> labels{"Tutte", "Confermate", "Da confermare"};
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, ImGui::GetStyle().ItemSpacing.y});
  for (std::size_t m = 0; m < gallery_mode_count; ++m) {
    if (m > 0) ImGui::SameLine();
    // The chip's index is its GalleryMode value, so the labels must keep that order. The clicked
    // chip has already been drawn with the old mode and lights up in the next frame.
    if (tab_chip(gallery_mode == m, labels[m], counts[m]).clicked) gallery_mode = m;
  }
  ImGui::PopStyleVar();
}

std::optional<std::size_t> draw_gallery_grid(GalleryFields fields, const CoreState& state,
                                             std::span<const std::size_t> list, std::string_view owner) {
  const TileGeometry g;
  ThumbnailCache& cache = ensure_thumbnail_cache(fields.thumbnails, fields.thumbnail_loader);
  GridResponse out;
  // No vertical spacing: the row pitch already holds the gap, and any extra would make the rows
  // drift from the height given to the clipper.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {g.gap, 0.0f});
  // Flattened: Tab goes on from the page's widgets into the tiles.
  if (ImGui::BeginChild("##griglia", {0.0f, 0.0f}, false, ImGuiWindowFlags_NavFlattened)) {
    // Counted inside the scroll area, whose width leaves out its scroll bar once it shows, so
    // the bar never covers the last column.
    const std::size_t columns = gallery_columns(ImGui::GetContentRegionAvail().x, g);
    // Rounded up so that a part-filled last row counts: 10 cards in 4 columns make 3 rows.
    const std::size_t rows = (list.size() + columns - 1) / columns;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows), g.row_pitch());
    // Starts past the end, meaning no row drawn yet; gallery_focus_target brings such a value back
    // to the last tile.
    std::size_t first_in_view = list.size();
    while (clipper.Step()) {
      for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
        const auto row = static_cast<std::size_t>(r);
        first_in_view = std::min(first_in_view, row * columns);
        draw_gallery_row(row, columns, list, state, g, cache, owner, out);
      }
    }
    // The arrows move the focus from tile to tile, unless they belong to a text field or to the
    // large card view drawn over the page.
    const int across = key_presses(keys::right) - key_presses(keys::left);
    const int down = arrow_row_step();
    // The viewer and a focused text field keep the arrows for themselves. Left and right pressed
    // together cancel out and move nothing.
    if ((across != 0 || down != 0) && !fields.viewer && !has_keyboard_focus()) {
      const std::optional<std::size_t> target =
          gallery_focus_target(out.focused_at, first_in_view, across, down, columns, list.size());
      if (target) {
        set_keyboard_focus(tile_item_id(list[*target]));
        scroll_tile_into_view(*target / columns, g);
      }
    }
  }
  // EndChild is called even when BeginChild returned false, as ImGui requires.
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return out.clicked;
}

GalleryPageAction draw_gallery_body(GalleryFields fields, GalleryPageFields page, const CoreState& state,
                                    std::span<const std::string> words) {
  refresh_gallery_lists(page.lists, state, page.gallery_mode, page.search, words);
  // This count ignores the search, so a search without hits leads to the empty-group line further
  // down and not to this section.
  if (page.lists.counts[0] == 0) {
    vertical_space(24.0f);
    bool go = false;
    section_frame("Ancora nessuna immagine", [&] { go = draw_gallery_no_images(); });
    return go ? GalleryPageAction::GoToDownloads : GalleryPageAction::None;
  }
  draw_gallery_chips(page.gallery_mode, page.lists.counts);
  vertical_space(2.0f);
  // A chip clicked just now shows its group from this frame on.
  refresh_gallery_lists(page.lists, state, page.gallery_mode, page.search, words);
  const std::vector<std::size_t>& list = page.lists.list;
  draw_slideshow_start(list, fields, page.search, state);
  vertical_space(6.0f);
  if (list.empty()) {
    vertical_space(40.0f);
    draw_gallery_empty();
    return GalleryPageAction::None;
  }
  if (const auto card = draw_gallery_grid(fields, state, list, owner_label(state))) {
    // The grid reports a position in the account's cards, but the viewer is opened at a position
    // in the list, so the card is looked up again.
    const auto found = std::find(list.begin(), list.end(), *card);
    const std::size_t at = found == list.end() ? 0 : static_cast<std::size_t>(found - list.begin());
    open_viewer(fields.viewer, state, list, at, fields.slideshow_interval, ImGui::GetTime());
    // A card opened from its tile stands still; this must follow open_viewer, which sets up the
    // viewer.
    if (fields.viewer) fields.viewer->playing = false;
  }
  return GalleryPageAction::None;
}

}  // namespace quiravel
