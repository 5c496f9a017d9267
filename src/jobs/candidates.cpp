// The cards whose image may still be fetched, and the country of every card they are
// filtered by.
#include <algorithm>

#include "country/country_table.hpp"
#include "jobs/chooser.hpp"
#include "model/filter.hpp"

namespace quiravel {

std::vector<std::size_t> image_queue_candidates(const CardList& cards, const Filter& filter,
                                                const CardCountries& countries) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card& c = cards[i];
    if (c.image || c.image_error || c.confirm == Status::Gone) continue;
    const std::string_view country = i < countries.size() ? std::string_view(countries[i]) : std::string_view();
    if (filter_matches(filter, c, country)) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> download_candidates(Locked& state) {
  std::shared_ptr<const CardCountries> countries = cached_card_countries(state);
  CoreState& st = *state;
  DownloadCandidates& cache = st.download_candidates;
  // Every change of the cards, and a new country table, moves the data version; the country
  // list's identity also catches a card count that changed without it.
  if (cache.countries == countries && cache.data_version == st.data_version && cache.filter == st.settings.filter) {
    return cache.positions;
  }
  const CardList& cards = st.account_data->cards;
  std::vector<std::size_t> out = image_queue_candidates(cards, st.settings.filter, *countries);
  if (st.settings.filter.oldest_first) {
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return cards[a].qso.when < cards[b].qso.when; });
  } else {
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return cards[b].qso.when < cards[a].qso.when; });
  }
  cache = DownloadCandidates{st.data_version, std::move(countries), st.settings.filter, out};
  return out;
}

std::shared_ptr<const CardCountries> cached_card_countries(Locked& state) {
  CoreState& st = *state;
  const AccountData& data = st.account_data.get();
  if (st.card_countries && st.card_countries_version == st.data_version && st.card_countries->size() == data.cards.size()) {
    return st.card_countries;
  }
  const CallCountryMap log_countries = log_call_countries(data.log);
  st.card_countries =
      std::make_shared<const CardCountries>(lookup_card_countries(data.cards, st.country_table.get(), log_countries));
  st.card_countries_version = st.data_version;
  return st.card_countries;
}

}  // namespace quiravel
