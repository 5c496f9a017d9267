#include "gallery/viewer.hpp"

#include <algorithm>

#include "model/keys.hpp"

namespace quiravel {

void open_viewer(std::optional<Viewer>& viewer, const CoreState& state, std::vector<std::size_t> cards,
                 std::size_t start, double interval, double now) {
  if (cards.empty()) return;
  const auto& all = state.account_data->cards;
  Viewer v;
  v.keys.reserve(cards.size());
  for (const std::size_t i : cards) v.keys.push_back(i < all.size() ? qso_match_key(all[i].qso) : std::string());
  v.position = std::min(start, cards.size() - 1);
  v.cards = std::move(cards);
  v.interval = interval;
  v.last_change = now;
  viewer = std::move(v);
}

void draw_viewer(std::optional<Viewer>& viewer, const CoreState& /*state*/, std::string_view /*caption*/) {
  viewer.reset();
}

}  // namespace quiravel
