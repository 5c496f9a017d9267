#pragma once
// The gallery page "Le mie cartoline": the group chips, the slideshow row and a grid of tiles,
// one per downloaded card, newest contact first; a click on a tile opens the large card view
// on that card. Only the rows of tiles in view are laid out and ask for thumbnails. The arrows
// move the keyboard focus from tile to tile, and Space or Enter opens the focused one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/state.hpp"
#include "gallery/gallery_list.hpp"
#include "gallery/viewer.hpp"

namespace quiravel {

// Tile geometry, in points.
struct TileGeometry {
  float tile_width = 232.0f;
  float picture_height = 145.0f;
  float caption_height = 48.0f;
  float gap = 14.0f;
  float picture_inset = 6.0f;
  float column_pitch() const noexcept { return tile_width + gap; }
  float row_pitch() const noexcept { return picture_height + caption_height + gap; }
};

// The columns of tiles that fit `available_width` (at least one).
std::size_t gallery_columns(float available_width, const TileGeometry& geometry = {}) noexcept;

// The page's own App fields.
struct GalleryPageFields {
  std::string& search;
  std::uint64_t& gallery_mode;
  GalleryLists& lists;
};

enum class GalleryPageAction : std::uint8_t { None, GoToDownloads };

// The page body under its header: the section "Ancora nessuna immagine" while no card has an
// image, else the chips, the slideshow row and the grid (or the empty-group line). `words`
// are the search words of `page.search`. The caller carries out the action.
GalleryPageAction draw_gallery_body(GalleryFields fields, GalleryPageFields page, const CoreState& state,
                                    std::span<const std::string> words);

// The three chips; a click changes `gallery_mode` at once.
void draw_gallery_chips(std::uint64_t& gallery_mode, const std::array<std::size_t, gallery_mode_count>& counts);

// The tile the arrows move the keyboard focus to, as a position in the gallery list: from the
// focused tile `across` tiles sideways and `down` rows down, kept within the list; without a
// focused tile, the first tile in view. None for an empty list.
std::optional<std::size_t> gallery_focus_target(std::optional<std::size_t> focused, std::size_t first_in_view,
                                                int across, int down, std::size_t columns, std::size_t count) noexcept;

// The scrolling grid of `list`; creates the thumbnail cache when it is still absent. Returns
// the position in the account's cards of the tile clicked in this frame.
std::optional<std::size_t> draw_gallery_grid(GalleryFields fields, const CoreState& state,
                                             std::span<const std::size_t> list, std::string_view owner);

}  // namespace quiravel
