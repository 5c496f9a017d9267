#include "jobs/card_lookup.hpp"

#include "model/key_probe.hpp"

namespace quiravel {

KeyMap first_card_positions(const CardList& cards, const KeySet* wanted) {
  KeyMap index;
  std::string key;
  if (wanted == nullptr) {
    index.reserve(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      key.clear();
      append_qso_match_key(key, cards[i].qso);
      index.emplace(key, i);  // an earlier card with the key stays
    }
    return index;
  }
  // A few keys among tens of thousands of cards (an upload's batch, under the lock): each card
  // is told by its own fields, without writing its key, and the walk ends once every key has
  // its first card.
  if (wanted->empty()) return index;
  KeyProbe probe(wanted->size());
  std::vector<const std::string*> texts;  // by the probe's number
  for (const std::string& k : *wanted) {
    if (probe.insert(k) == texts.size()) texts.push_back(&k);
  }
  for (std::size_t i = 0; i < cards.size() && index.size() < texts.size(); ++i) {
    if (const auto number = probe.find(cards[i].qso, key)) index.emplace(*texts[*number], i);
  }
  return index;
}

}  // namespace quiravel
