/*
 * Filters and sorts the account's cards into lists of positions, and keeps the results until their
 * inputs change. One status test serves both the chip counts and the list, so without a search a
 * chip's count equals the length of its list. The lists hold positions and not cards, so they hold
 * good only for the data version they were built from. Building needs state.account_data to be
 * set.
 */
#include "gallery/gallery_list.hpp"

#include <algorithm>
#include <utility>

#include "i18n/tr.hpp"

namespace quiravel {
namespace {

bool suits(const Card& card, GalleryMode mode) {
  if (!card.image) return false;
  switch (mode) {
    case GalleryMode::Confirmed: return card.confirm == Status::Confirmed;
    case GalleryMode::Unconfirmed: return card.confirm == Status::Unconfirmed;
    // Also takes mode values outside the enum, which can arrive through the cast from a stored
    // number.
    default: return card.confirm != Status::Gone;
  }
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

bool card_matches_words(const Card& card, std::span<const std::string> words) {
  const Qso& q = card.qso;
  const std::string& shown_mode = q.submode.empty() ? q.mode : q.submode;
  // Each word may be met by a different field. "20M" fits the band 20m, but "FT" does not fit the
  // mode FT8, which must be equal as a whole; only the call is searched for parts.
  return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
    return q.call.find(w) != std::string::npos || equal_ignoring_ascii_case(q.band, w) || shown_mode == w;
  });
}

std::vector<std::size_t> gallery_card_list(const CoreState& state, GalleryMode mode, std::span<const std::string> words) {
  const auto& cards = state.account_data->cards;
  std::vector<std::pair<DateTime, std::size_t>> taken;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card& card = cards[i];
    if (suits(card, mode) && card_matches_words(card, words)) taken.emplace_back(card.qso.when, i);
  }
  // Only the times are compared: cards 0, 1 and 2 at 10:00, 12:00 and 10:00 come out as 1, 0, 2.
  std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> out;
  out.reserve(taken.size());
  for (const auto& item : taken) out.push_back(item.second);
  return out;
}

std::string owner_label(const CoreState& state) {
  if (state.demo_mode) return std::string(tr("ESEMPIO"));
  const auto& accounts = state.settings.accounts;
  // An active index past the end, as with no accounts, gives an empty label.
  return state.settings.active < accounts.size() ? accounts[state.settings.active].call : std::string();
}

void refresh_gallery_lists(GalleryLists& lists, const CoreState& state, std::uint64_t mode, std::string_view search,
                           std::span<const std::string> words) {
  if (lists.counts_version != state.data_version) {
    lists.counts = {};
    for (const Card& card : state.account_data->cards) {
      // The test's result adds 0 or 1, so a confirmed card with an image counts under both All and
      // Confirmed.
      for (std::size_t m = 0; m < gallery_mode_count; ++m) lists.counts[m] += suits(card, static_cast<GalleryMode>(m));
    }
    lists.counts_version = state.data_version;
  }
  // The words are not compared, so the caller must make them from this same search text; other
  // words with an unchanged text would leave the old list standing.
  if (lists.list_version != state.data_version || lists.mode != mode || lists.search != search) {
    lists.list = gallery_card_list(state, static_cast<GalleryMode>(mode), words);
    lists.list_version = state.data_version;
    lists.mode = mode;
    lists.search = search;
  }
}

}  // namespace quiravel
