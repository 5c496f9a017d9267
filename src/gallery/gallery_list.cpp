#include "gallery/gallery_list.hpp"

#include <algorithm>

#include "model/text.hpp"

namespace quiravel {
namespace {

bool suits(const Card& card, GalleryMode mode) {
  if (!card.image) return false;
  switch (mode) {
    case GalleryMode::All: return card.confirm != Status::Gone;
    case GalleryMode::Confirmed: return card.confirm == Status::Confirmed;
    case GalleryMode::Unconfirmed: return card.confirm == Status::Unconfirmed;
  }
  return false;
}

bool holds_words(const Qso& q, std::span<const std::string> words) {
  if (words.empty()) return true;
  std::string text;
  for (const std::string* field : {&q.call, &q.band, &q.mode, &q.submode, &q.grid}) {
    text += to_ascii_upper(*field);
    text += '\n';
  }
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
}

}  // namespace

std::vector<std::size_t> gallery_card_list(const CoreState& state, GalleryMode mode, std::span<const std::string> words) {
  const auto& cards = state.account_data->cards;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (suits(cards[i], mode) && holds_words(cards[i].qso, words)) out.push_back(i);
  }
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return cards[a].qso.when > cards[b].qso.when; });
  return out;
}

}  // namespace quiravel
