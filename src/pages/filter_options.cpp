/*
 * Tallies the cards that still lack an image into choice lists by band, mode and country, and
 * keeps the result until its key changes. refresh_filter_options compares a key made from the
 * state with the one stored in the options. On a mismatch it gets the countries, has
 * build_filter_options count the cards, adds the number of download candidates and replaces the
 * old options whole.
 */
#include "pages/filter_options.hpp"

#include <algorithm>
#include <charconv>
#include <compare>
#include <unordered_map>

#include "jobs/chooser.hpp"

namespace quiravel {
namespace {

bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

using Tally = std::unordered_map<std::string_view, std::uint64_t>;

// Count descending, then name in byte order.
std::vector<OptionCount> sorted_options(const Tally& tally) {
  std::vector<OptionCount> out;
  out.reserve(tally.size());
  for (const auto& [name, count] : tally) out.push_back({std::string(name), count});
  std::stable_sort(out.begin(), out.end(), [](const OptionCount& a, const OptionCount& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.name < b.name;
  });
  return out;
}

}  // namespace

// Splits the name at its first ASCII letter, then converts by unit: "70cm" gives 70 and "cm", so
// 0.7, while "20m" stays 20.
double band_metres(std::string_view band) noexcept {
  const auto letter = std::find_if(band.begin(), band.end(), is_ascii_letter);
  const std::string_view number = band.substr(0, static_cast<std::size_t>(letter - band.begin()));
  const std::string_view unit = band.substr(number.size());
  // A leading "+" is a sign like "-"; from_chars takes only the latter.
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  // The number must be read to its last character: "2 m" leaves a space over and counts as 0,
  // which sorts behind every positive length.
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) value = 0.0;
  if (unit == "cm") return value / 100.0;
  if (unit == "mm") return value / 1000.0;
  return value;
}

FilterOptions build_filter_options(const decltype(AccountData::cards)& cards, const CardCountries& countries) {
  FilterOptions out;
  // The tallies hold views into `cards` and `countries`, not copies; sorted_options makes strings
  // of them.
  Tally bands;
  Tally modes;
  Tally country_tally;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card& c = cards[i];
    if (c.image || c.image_error || c.confirm == Status::Gone) continue;
    ++out.without_image;
    ++bands[c.qso.band];
    ++modes[c.qso.submode.empty() ? std::string_view(c.qso.mode) : std::string_view(c.qso.submode)];
    // `countries` runs parallel to `cards`; a card past its end counts as having no country.
    const std::string_view country = i < countries.size() ? std::string_view(countries[i]) : std::string_view();
    if (country.empty()) {
      ++out.no_country;
    } else {
      ++country_tally[country];
    }
    if (c.qso.prop_mode == "SAT" || !c.qso.sat_name.empty()) ++out.satellite;
  }
  out.bands = sorted_options(bands);
  // Longest band first; equal lengths keep the count order. The total order of doubles keeps
  // the sort well defined whatever a name reads as.
  std::stable_sort(out.bands.begin(), out.bands.end(), [](const OptionCount& a, const OptionCount& b) {
    return std::strong_order(band_metres(b.name), band_metres(a.name)) < 0;
  });
  out.modes = sorted_options(modes);
  out.countries = sorted_options(country_tally);
  return out;
}

std::string filter_options_key(const CoreState& state) {
  std::string key = std::to_string(state.data_version);
  key += '/';
  key += filter_text(state.settings.filter);
  // Options built before the country table was there get a different key from those built with it,
  // so its arrival forces a rebuild.
  key += state.country_table ? "/true" : "/false";
  return key;
}

void refresh_filter_options(std::optional<FilterOptions>& options, Locked& state) {
  std::string key = filter_options_key(*state);
  if (options && options->key == key) return;
  const std::shared_ptr<const CardCountries> countries = cached_card_countries(state);
  FilterOptions built = build_filter_options(state->account_data->cards, *countries);
  built.matching = download_candidates(state).size();
  // The key goes in last and the options are replaced after that, so an exception on the way
  // leaves the old pair in place and the next call tries again.
  built.key = std::move(key);
  options = std::move(built);
}

}  // namespace quiravel
