// The cards whose image may still be fetched, and the country of every card they are
// filtered by.
#include <algorithm>

#include "country/country_table.hpp"
#include "jobs/chooser.hpp"
#include "model/filter.hpp"
#include "model/parallel.hpp"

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
  // The log's map is made again only when the log changed: most changes are of cards (each
  // downloaded image is one). The length is checked too, so an append that forgot to move the
  // log version is still seen. When it is made again, that happens beside the country file's
  // answers, which do not need it.
  LogCountries& kept = st.log_countries;
  std::vector<const std::string*> answers;
  if (!kept.map || kept.log_version != st.log_version || kept.log_size != data.log.size()) {
    std::shared_ptr<const CallCountryMap> map;
    run_side_by_side([&] { map = std::make_shared<const CallCountryMap>(log_call_countries(data.log)); },
                     [&] { answers = table_answers(data.cards, st.country_table.get()); });
    kept = LogCountries{st.log_version, data.log.size(), std::move(map)};
  } else {
    answers = table_answers(data.cards, st.country_table.get());
  }
  st.card_countries = std::make_shared<const CardCountries>(card_countries_from(data.cards, answers, *kept.map));
  st.card_countries_version = st.data_version;
  return st.card_countries;
}

}  // namespace quiravel
