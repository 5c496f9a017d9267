#pragma once
// Which cards the gallery, the large card view and the slideshow show, in what order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/state.hpp"

namespace quiravel {

// The gallery chip: 0 every card but the gone ones, 1 confirmed, 2 unconfirmed.
enum class GalleryMode : std::uint64_t { All = 0, Confirmed = 1, Unconfirmed = 2 };

// The positions of the cards that have an image and suit `mode`, and whose upper-cased call,
// band, mode, submode and locator hold every word (upper-case words, as `search_words` makes
// them), newest contact first; the sort is stable.
std::vector<std::size_t> gallery_card_list(const CoreState& state, GalleryMode mode, std::span<const std::string> words);

}  // namespace quiravel
