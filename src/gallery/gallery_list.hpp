#pragma once
// Which cards the gallery, the large card view and the slideshow show, in what order, and the
// gallery's lists kept between frames until the data, the chip or the search change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"

namespace quiravel {

// The gallery chip: 0 every card but the gone ones, 1 confirmed, 2 unconfirmed. Any other
// value shows what 0 shows.
enum class GalleryMode : std::uint64_t { All = 0, Confirmed = 1, Unconfirmed = 2 };
inline constexpr std::size_t gallery_mode_count = 3;

// The search test of one card against upper-case words (as `search_words` makes them): each
// word must be inside the call (exact case), equal to the band (ASCII case ignored), or equal
// to the shown mode (the submode when there is one). No words: every card.
bool card_matches_words(const Card& card, std::span<const std::string> words);

// The positions of the cards that have an image (any path; the file is not looked at), suit
// `mode` and match `words`, newest contact first; equal times keep the order of the cards.
std::vector<std::size_t> gallery_card_list(const CoreState& state, GalleryMode mode, std::span<const std::string> words);

// The addressee painted on drawn preview cards: tr("ESEMPIO") in the demo, else the call of the
// active account, else nothing.
std::string owner_label(const CoreState& state);

// The gallery list of one chip and search, and the three chip counts (without search),
// rebuilt only when the data version, the chip or the search text changes.
struct GalleryLists {
  std::uint64_t counts_version = 0;  // data versions start at 1: 0 is "never built"
  std::array<std::size_t, gallery_mode_count> counts{};
  std::uint64_t list_version = 0;
  std::uint64_t mode = 0;
  std::string search;
  std::vector<std::size_t> list;
};
void refresh_gallery_lists(GalleryLists& lists, const CoreState& state, std::uint64_t mode, std::string_view search,
                           std::span<const std::string> words);

}  // namespace quiravel
