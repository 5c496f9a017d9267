#pragma once
// The download filter: which cards the image downloads take, and the short text that says it.

#include <string>
#include <string_view>

#include "model/records.hpp"

namespace quiravel {

// Whether the card passes every test of the filter: band, effective mode (submode, else mode)
// and country in their sets when those are not empty, satellite only, SWL reports (1 without,
// 2 only), state (1 Confirmed only, 2 Unconfirmed only). Comparisons are exact bytes.
// `country` is the card's country name as the country lookup gives it.
bool filter_matches(const Filter& filter, const Card& card, std::string_view country);

// The filter in a few words, already translated: e.g. "solo da confermare · 10m, 15m, 20m,
// 40m e altri 1 · senza SWL", or "tutte le cartoline" when it lets everything through.
std::string filter_summary(const Filter& filter);

}  // namespace quiravel
