#pragma once
// The download filter's edits without drawing: the country search, the reset, and writing an
// edited filter back into the settings.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"
#include "pages/downloads/filter_options.hpp"

namespace quiravel {

// `s` in lower case, for ASCII, Latin-1 and Latin Extended-A letters (the letters of country
// names); every other character stays as it is. Ill-formed UTF-8 becomes U+FFFD.
std::string lower_latin(std::string_view s);

// Positions in `countries` of the names that contain the search text, both in lower case (an
// empty search keeps every name); at most `limit` of them, in list order.
std::vector<std::size_t> country_search_hits(const std::vector<OptionCount>& countries, std::string_view search,
                                             std::size_t limit = 400);

// Whether the filter narrows anything: a set not empty, a state, an SWL choice or satellite.
bool filter_has_criteria(const Filter& filter) noexcept;
// "Azzera il filtro": every criterion cleared; the order stays.
void clear_filter_criteria(Filter& filter) noexcept;

// Stores `edited` as the download filter when it differs and marks the settings changed. While
// the automatic download is on, the image queue is emptied too, so that the next refill
// follows the new filter. Returns whether anything was written.
bool store_download_filter(Locked& state, const Filter& edited);

}  // namespace quiravel
