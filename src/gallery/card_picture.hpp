#pragma once
// A card's picture painted into a rectangle: its image from the thumbnail cache, the loading
// box while the loader works on it, or the card drawn from its data when there is no image
// (none stored, the demo's marker, or a file that failed).

#include <cstdint>
#include <string_view>

#include <imgui.h>

#include "gallery/thumbnail_cache.hpp"
#include "model/records.hpp"

namespace quiravel {

// The image path of the demo's cards, with no file behind it.
inline constexpr std::string_view demo_image_marker = "esempio";

// Whether the card has a picture file to ask the cache for.
bool has_image_file(const Card& card) noexcept;

// The number of dots of the loading box at input time `seconds`: 1, 2, 3, changing every
// half second.
int loading_dots(double seconds) noexcept;

// Paints the card into (min, max) with `painter`: the picture of longest side `size` scaled to
// fill the rectangle one way (aspect kept, enlarged or reduced) and centred; the loading box
// in `loading_fill` with its dots; or the drawn preview (1.6:1, centred, as large as fits)
// with `owner` as its addressee.
void paint_card_image(ImDrawList& painter, ThumbnailCache& cache, ImVec2 min, ImVec2 max, const Card& card,
                      std::string_view owner, std::uint32_t size, ImU32 loading_fill);

}  // namespace quiravel
