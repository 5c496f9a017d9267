#include "jobs/card_lookup.hpp"

namespace quiravel {

KeyMap first_card_positions(const CardList& cards, const KeySet* wanted) {
  KeyMap index;
  if (wanted != nullptr && wanted->empty()) return index;
  index.reserve(wanted != nullptr ? wanted->size() : cards.size());
  std::string key;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    key.clear();
    append_qso_match_key(key, cards[i].qso);
    if (wanted != nullptr && wanted->find(key) == wanted->end()) continue;
    index.emplace(key, i);  // an earlier card with the key stays
  }
  return index;
}

}  // namespace quiravel
