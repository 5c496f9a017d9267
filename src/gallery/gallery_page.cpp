#include "gallery/gallery_page.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gallery/card_picture.hpp"
#include "i18n/tr.hpp"
#include "widgets/format.hpp"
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
  return format_day(q.when) + "  \u00b7  " + q.band + "  \u00b7  " + (q.submode.empty() ? q.mode : q.submode);
}

// One tile at the cursor; true when clicked.
bool draw_tile(const Card& card, std::size_t position, ThumbnailCache& cache, std::string_view owner,
               const TileGeometry& g) {
  const ImVec2 size{g.tile_width, g.picture_height + g.caption_height};
  ImGui::PushID(static_cast<int>(position));
  const bool clicked = ImGui::InvisibleButton("##cartolina", size);
  ImGui::PopID();
  const ImGuiContext& ctx = *ImGui::GetCurrentContext();
  const bool hovered = ImGui::IsItemHovered();
  const bool focused = ctx.NavId == ImGui::GetItemID() && !ctx.NavDisableHighlight;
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
  painter.AddCircleFilled({min.x + 5.0f, b + 16.0f}, 4.0f,
                          card.confirm == Status::Confirmed ? palette::green : palette::orange);
  paint_text(painter, {min.x + 15.0f, b + 7.0f}, call, call_look);
  paint_text(painter, {min.x + 15.0f, b + 28.0f}, tile_date_line(card.qso), date_look);
  return clicked;
}

// The tiles of grid row `row`; the clicked card's position goes to `clicked`.
void draw_gallery_row(std::size_t row, std::size_t columns, std::span<const std::size_t> list, const CoreState& state,
                      const TileGeometry& g, ThumbnailCache& cache, std::string_view owner,
                      std::optional<std::size_t>& clicked) {
  const auto& cards = state.account_data->cards;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  for (std::size_t c = 0; c < columns; ++c) {
    const std::size_t at = row * columns + c;
    if (at >= list.size()) break;
    ImGui::SetCursorScreenPos({start.x + g.column_pitch() * static_cast<float>(c), start.y});
    if (draw_tile(cards[list[at]], list[at], cache, owner, g)) clicked = list[at];
  }
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({g.column_pitch() * static_cast<float>(columns) - g.gap, g.row_pitch()});
}

void draw_gallery_empty() {
  const std::string_view shown = tr("Nessuna cartolina in questo gruppo.");
  const float width = text_size(shown, empty_look).x;
  const float avail = ImGui::GetContentRegionAvail().x;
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

std::size_t gallery_columns(float available_width, const TileGeometry& g) noexcept {
  const float fit = std::floor((available_width + g.gap) / g.column_pitch());
  return fit >= 1.0f ? static_cast<std::size_t>(fit) : 1;
}

void draw_gallery_chips(std::uint64_t& gallery_mode, const std::array<std::size_t, gallery_mode_count>& counts) {
  static constexpr std::array<std::string_view, gallery_mode_count> labels{"Tutte", "Confermate", "Da confermare"};
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, ImGui::GetStyle().ItemSpacing.y});
  for (std::size_t m = 0; m < gallery_mode_count; ++m) {
    if (m > 0) ImGui::SameLine();
    if (tab_chip(gallery_mode == m, labels[m], counts[m]).clicked) gallery_mode = m;
  }
  ImGui::PopStyleVar();
}

std::optional<std::size_t> draw_gallery_grid(GalleryFields fields, const CoreState& state,
                                             std::span<const std::size_t> list, std::string_view owner) {
  const TileGeometry g;
  ThumbnailCache& cache = ensure_thumbnail_cache(fields.thumbnails, fields.thumbnail_loader);
  std::optional<std::size_t> clicked;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {g.gap, 0.0f});
  if (ImGui::BeginChild("##griglia", {0.0f, 0.0f}, false)) {
    // Counted inside the scroll area, whose width leaves out its scroll bar once it shows, so
    // the bar never covers the last column.
    const std::size_t columns = gallery_columns(ImGui::GetContentRegionAvail().x, g);
    const std::size_t rows = (list.size() + columns - 1) / columns;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows), g.row_pitch());
    while (clipper.Step()) {
      for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
        draw_gallery_row(static_cast<std::size_t>(r), columns, list, state, g, cache, owner, clicked);
      }
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
  return clicked;
}

GalleryPageAction draw_gallery_body(GalleryFields fields, GalleryPageFields page, const CoreState& state,
                                    std::span<const std::string> words) {
  refresh_gallery_lists(page.lists, state, page.gallery_mode, page.search, words);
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
    const auto found = std::find(list.begin(), list.end(), *card);
    const std::size_t at = found == list.end() ? 0 : static_cast<std::size_t>(found - list.begin());
    open_viewer(fields.viewer, state, list, at, fields.slideshow_interval, ImGui::GetTime());
    if (fields.viewer) fields.viewer->playing = false;
  }
  return GalleryPageAction::None;
}

}  // namespace quiravel
