/*
 * Counts the cards still without an image by band, mode and country, and keeps those counts
 * current. refresh_filter_options returns at once when key and version are unchanged, adjusts the
 * lists in place when only single cards changed, and otherwise rebuilds them from all cards. Both
 * ways rely on the same small card tests, so that a card is counted out exactly as it was counted
 * in. The flags in `counted` record which cards the totals include.
 */
#include "pages/downloads/filter_options.hpp"

#include <algorithm>
#include <charconv>
#include <compare>
#include <unordered_map>

#include "jobs/chooser.hpp"

namespace quiravel {
namespace {

bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

using Tally = std::unordered_map<std::string_view, std::uint64_t>;

// Count descending, then name in byte order; bands longest first, equal lengths in that order.
void order_options(std::vector<OptionCount>& list, bool bands) {
  std::sort(list.begin(), list.end(), [](const OptionCount& a, const OptionCount& b) {
    if (a.count != b.count) return a.count > b.count;
    // The tally comes from a hash map in no fixed order, so the name decides between equal counts
    // and the list looks the same after each rebuild.
    return a.name < b.name;
  });
  // The total order of doubles keeps the sort well defined whatever a name reads as.
  if (bands) {
    // Being stable, the second sort keeps the first one's order among bands of equal length. The
    // swapped arguments put the longest first, 160m before 80m.
    std::stable_sort(list.begin(), list.end(), [](const OptionCount& a, const OptionCount& b) {
      return std::strong_order(band_metres(b.name), band_metres(a.name)) < 0;
    });
  }
}

std::vector<OptionCount> sorted_options(const Tally& tally, bool bands) {
  std::vector<OptionCount> out;
  out.reserve(tally.size());
  // The tally's keys are views into the cards and the country list; the options get copies, since
  // they outlive this call.
  for (const auto& [name, count] : tally) out.push_back({std::string(name), count});
  order_options(out, bands);
  return out;
}

// A card stops counting once it has an image, has an image error recorded or is Gone.
// refresh_filter_options detects changes by this test alone.
bool counted_card(const Card& c) noexcept { return !c.image && !c.image_error && c.confirm != Status::Gone; }
std::string_view mode_of(const Card& c) noexcept {
  // The submode wins when there is one: MFSK with submode FT4 counts as FT4.
  return c.qso.submode.empty() ? std::string_view(c.qso.mode) : std::string_view(c.qso.submode);
}
bool satellite_card(const Card& c) noexcept { return c.qso.prop_mode == "SAT" || !c.qso.sat_name.empty(); }

// Adds `step` (1 or -1) to the count of `name`; a count that reaches 0 leaves the list.
void add_to(std::vector<OptionCount>& list, std::string_view name, int step) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const OptionCount& o) { return o.name == name; });
  if (it == list.end()) {
    if (step > 0) list.push_back({std::string(name), 1});
    return;
  }
  // Converted to unsigned, -1 becomes the largest value, and adding it wraps round to one less: 3
  // becomes 2.
  it->count += static_cast<std::uint64_t>(static_cast<std::int64_t>(step));
  if (it->count == 0) list.erase(it);
}

// Counts a card out of (`step` -1) or into (+1) the lists.
void count_card(FilterOptions& out, const Card& c, std::string_view country, int step) {
  const auto add = [step](std::uint64_t& n) { n += static_cast<std::uint64_t>(static_cast<std::int64_t>(step)); };
  add(out.without_image);
  add_to(out.bands, c.qso.band, step);
  add_to(out.modes, mode_of(c), step);
  // A card without a country goes into its own number, so the country list never gets an entry
  // with an empty name.
  if (country.empty()) {
    add(out.no_country);
  } else {
    add_to(out.countries, country, step);
  }
  if (satellite_card(c)) add(out.satellite);
}

}  // namespace

double band_metres(std::string_view band) noexcept {
  const auto letter = std::find_if(band.begin(), band.end(), is_ascii_letter);
  // "70cm" splits into "70" and "cm" and gives 0.7; a band without a letter is all number and has
  // an empty unit.
  const std::string_view number = band.substr(0, static_cast<std::size_t>(letter - band.begin()));
  const std::string_view unit = band.substr(number.size());
  // A leading "+" is a sign like "-"; from_chars takes only the latter.
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  // The whole number part has to be readable: "1,25m" stops at the comma and counts as 0, which
  // places it after the real bands.
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty()) value = 0.0;
  if (unit == "cm") return value / 100.0;
  if (unit == "mm") return value / 1000.0;
  return value;
}

FilterOptions build_filter_options(const decltype(AccountData::cards)& cards, const CardCountries& countries) {
  FilterOptions out;
  Tally bands;
  Tally modes;
  Tally country_tally;
  out.counted.resize(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card& c = cards[i];
    if (!counted_card(c)) continue;
    out.counted[i] = true;
    ++out.without_image;
    ++bands[c.qso.band];
    ++modes[mode_of(c)];
    // The country list may be shorter than the card list; a card past its end counts as having no
    // country.
    const std::string_view country = i < countries.size() ? std::string_view(countries[i]) : std::string_view();
    if (country.empty()) {
      ++out.no_country;
    } else {
      ++country_tally[country];
    }
    if (satellite_card(c)) ++out.satellite;
  }
  out.bands = sorted_options(bands, true);
  out.modes = sorted_options(modes, false);
  out.countries = sorted_options(country_tally, false);
  return out;
}

std::string filter_options_key(const CoreState& state) {
  // The key covers what changes the result without a new data version: the filter and whether the
  // country table is loaded.
  std::string key = filter_text(state.settings.filter);
  key += state.country_table ? "/true" : "/false";
  return key;
}

void refresh_filter_options(std::optional<FilterOptions>& options, Locked& state) {
  std::string key = filter_options_key(*state);
  // The usual case on a drawn frame, decided before countries or candidates are looked up.
  if (options && options->version == state->data_version && options->key == key) return;
  const std::shared_ptr<const CardCountries> countries = cached_card_countries(state);
  const CardList& cards = state->account_data->cards;
  if (options && options->key == key && options->counted.size() == cards.size()) {
    // After an image download or another change of single cards' states, those cards alone
    // are counted out and in again.
    if (const auto changed = cards_changed_since(*state, options->version)) {
      for (const std::size_t p : *changed) {
        // Only a card whose counted state flipped needs work; one that changed in another way
        // leaves the totals as they are.
        if (p >= cards.size() || options->counted[p] == counted_card(cards[p])) continue;
        const std::string_view country = p < countries->size() ? std::string_view((*countries)[p]) : std::string_view();
        // Flipped first, so the new flag gives the direction: a card whose image has just arrived
        // turns false and is counted out with -1.
        options->counted[p] = !options->counted[p];
        count_card(*options, cards[p], country, options->counted[p] ? 1 : -1);
      }
      // Counts have changed and new names were appended at the end, so all three lists are sorted
      // again.
      order_options(options->bands, true);
      order_options(options->modes, false);
      order_options(options->countries, false);
      options->matching = download_candidates(state).size();
      options->version = state->data_version;
      return;
    }
  }
  FilterOptions built = build_filter_options(cards, *countries);
  built.matching = download_candidates(state).size();
  built.key = std::move(key);
  built.version = state->data_version;
  // The old options stay in place until the new ones are complete with key and version, which the
  // next call compares.
  options = std::move(built);
}

}  // namespace quiravel
