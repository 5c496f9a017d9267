// The cards whose image may still be fetched, and the country of every card they are
// filtered by.
#include <algorithm>

#include "country/country_table.hpp"
#include "jobs/chooser.hpp"
#include "model/filter.hpp"
#include "model/parallel.hpp"

namespace quiravel {

namespace {

bool is_candidate(const CardList& cards, std::size_t i, const Filter& filter, const CardCountries& countries) {
  const Card& c = cards[i];
  if (c.image || c.image_error || c.confirm == Status::Gone) return false;
  const std::string_view country = i < countries.size() ? std::string_view(countries[i]) : std::string_view();
  return filter_matches(filter, c, country);
}

// The download order: by contact time (oldest or newest first), equal times in card order.
bool downloads_before(const CardList& cards, bool oldest_first, std::size_t a, std::size_t b) {
  const DateTime ta = cards[a].qso.when, tb = cards[b].qso.when;
  if (ta != tb) return oldest_first ? ta < tb : tb < ta;
  return a < b;
}

// The candidates after changes of single cards' states alone: each of `changed` taken out and
// put back where it belongs when it still qualifies (the same list as a rebuild gives).
void update_candidates(std::vector<std::size_t>& positions, const std::vector<std::size_t>& changed,
                       const CardList& cards, const Filter& filter, const CardCountries& countries) {
  std::erase_if(positions, [&](std::size_t p) { return std::binary_search(changed.begin(), changed.end(), p); });
  for (const std::size_t p : changed) {
    if (p >= cards.size() || !is_candidate(cards, p, filter, countries)) continue;
    const auto at = std::partition_point(positions.begin(), positions.end(), [&](std::size_t q) {
      return downloads_before(cards, filter.oldest_first, q, p);
    });
    positions.insert(at, p);
  }
}

}  // namespace

std::vector<std::size_t> image_queue_candidates(const CardList& cards, const Filter& filter,
                                                const CardCountries& countries) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (is_candidate(cards, i, filter, countries)) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> download_candidates(Locked& state) {
  std::shared_ptr<const CardCountries> countries = cached_card_countries(state);
  CoreState& st = *state;
  DownloadCandidates& cache = st.download_candidates;
  // Every change of the cards, and a new country table, moves the data version; the country
  // list's identity also catches a card count that changed without it.
  const CardList& cards = st.account_data->cards;
  if (cache.countries == countries && cache.filter == st.settings.filter) {
    if (cache.data_version == st.data_version) return cache.positions;
    // After an image download or another change of single cards' states, only those cards
    // move.
    if (const auto changed = cards_changed_since(st, cache.data_version)) {
      update_candidates(cache.positions, *changed, cards, st.settings.filter, *countries);
      cache.data_version = st.data_version;
      return cache.positions;
    }
  }
  std::vector<std::size_t> out = image_queue_candidates(cards, st.settings.filter, *countries);
  const bool oldest_first = st.settings.filter.oldest_first;
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return downloads_before(cards, oldest_first, a, b); });
  cache = DownloadCandidates{st.data_version, std::move(countries), st.settings.filter, out};
  return out;
}

std::shared_ptr<const CardCountries> cached_card_countries(Locked& state) {
  CoreState& st = *state;
  const AccountData& data = st.account_data.get();
  if (st.card_countries && st.card_countries->size() == data.cards.size()) {
    if (st.card_countries_version == st.data_version) return st.card_countries;
    // Changes of single cards' states leave their contacts, so their countries, as they were.
    if (cards_changed_since(st, st.card_countries_version)) {
      st.card_countries_version = st.data_version;
      return st.card_countries;
    }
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
