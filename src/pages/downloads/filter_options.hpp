#pragma once
// The download filter's choice lists: the bands, modes and countries that the cards still
// waiting for their image carry, each with how many cards carry it, and how many of those
// cards the filter matches. Cached in the App and built again only when the data, the filter
// or the presence of a country table changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"

namespace quiravel {

// One offered value and how many waiting cards carry it.
struct OptionCount {
  std::string name;
  std::uint64_t count = 0;
  friend bool operator==(const OptionCount&, const OptionCount&) = default;
};

struct FilterOptions {
  std::string key;                   // what the lists were built from
  std::vector<OptionCount> bands;    // longest band first
  std::vector<OptionCount> modes;    // most frequent first
  std::vector<OptionCount> countries;  // most frequent first; known countries only
  std::uint64_t without_image = 0;   // no image, no image error, not Gone
  std::uint64_t matching = 0;        // of those, how many the stored filter takes
  std::uint64_t satellite = 0;       // of those, contacts through a satellite
  std::uint64_t no_country = 0;      // of those, cards whose country is unknown
  // For each card, whether it is counted above (no image, no image error, not Gone), and the
  // data version the lists stand at: a change of single cards' states alone counts those cards
  // out and in again instead of building the lists anew.
  std::vector<bool> counted;
  std::uint64_t version = 0;
};

// The length in metres that a band name stands for: "20m" 20, "70cm" 0.7, "13cm" 0.13,
// "3mm" 0.003; a name that does not start with a number is 0.
double band_metres(std::string_view band) noexcept;

// The lists and counts over the waiting cards (`countries` in card order; a missing entry is
// an unknown country). `key` and `matching` are left for the caller.
FilterOptions build_filter_options(const decltype(AccountData::cards)& cards, const CardCountries& countries);

// The inputs the lists depend on besides the data: the whole filter and whether a country
// table is loaded.
std::string filter_options_key(const CoreState& state);

// Builds `options` again when its key no longer matches the state; otherwise costs one key.
void refresh_filter_options(std::optional<FilterOptions>& options, Locked& state);

}  // namespace quiravel
