/*
 * Sorts cards into the numbered groups of a page. A card is first condensed to a few facts, and
 * these, with the kinds of its log match and SWL match, become a bit set in which bit g means
 * group g. The single-card test and the counting pass both take their bits from card_group_bits,
 * so they cannot disagree. Matches are looked up by card position, so the match lists must be in
 * the order of the card list.
 */
#include "model/groups.hpp"

#include "model/parallel.hpp"
#include "model/prefetch.hpp"

namespace quiravel {

namespace {

unsigned group_bits(CardPage page, const Card& c, LogMatchKind log_kind, SwlMatchKind swl_kind) noexcept {
  return card_group_bits(page, card_facts(c), log_kind, swl_kind);
}

unsigned group_bits_at(CardPage page, const CardList& cards, std::size_t position,
                       const std::vector<LogMatch>& log_matches, const std::vector<SwlMatch>& swl_matches) noexcept {
  // A position past the end belongs to no group; this must come before the card is read.
  if (position >= cards.size()) return 0;
  return group_bits(page, cards[position], log_match_at(log_matches, position).kind,
                    swl_match_at(swl_matches, position).kind);
}

}  // namespace

CardFacts card_facts(const Card& card) noexcept {
  CardFacts f;
  // Only the two low bits are kept, so Status values must stay within 0 to 3: a 4 would turn into
  // 0.
  f.confirm = static_cast<std::uint8_t>(card.confirm) & 3u;
  f.ignored = card.ignored;
  f.sent = card.sent_at.has_value();
  f.image = card.image.has_value();
  f.swl = is_swl_report(card);
  return f;
}

std::vector<CardFacts> card_facts_of(const CardList& cards) {
  // Sized up front so that each thread writes its own positions, without a lock and in card order.
  std::vector<CardFacts> out(cards.size());
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t, std::size_t begin, std::size_t stop) {
    cards.for_each_run(begin, stop, [&](const Card* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        // The look-ahead stops at the end of the run, because the next chunk lies elsewhere in
        // memory.
        if (j + records_ahead < count) prefetch_group_fields(run[j + records_ahead]);
        out[at + j] = card_facts(run[j]);
      }
    });
  });
  return out;
}

// Every group rule lives here.
unsigned card_group_bits(CardPage page, CardFacts f, LogMatchKind log_kind, SwlMatchKind swl_kind) noexcept {
  const Status confirm = f.status();
  const bool gone = confirm == Status::Gone;
  const auto bit = [](std::size_t g, bool in) { return in ? 1u << g : 0u; };
  switch (page) {
    case CardPage::Inbox:
      // Groups overlap here: a confirmed card without an image, not ignored, gives 1 + 2 + 8 = 11,
      // so groups 0, 1 and 3. A gone card leaves groups 0 and 3 but can still be in 4.
      return bit(0, !gone) | bit(1, confirm == Status::Confirmed) | bit(2, confirm == Status::Unconfirmed && !f.ignored) |
             bit(3, !f.image && !gone) | bit(4, f.ignored) | bit(5, gone);
    case CardPage::ToConfirm: {
      if (confirm != Status::Unconfirmed || f.ignored || f.swl) return 0;
      // A sent card is in group 5 alone, so group 0 does not include it.
      if (f.sent) return bit(5, true);
      return bit(0, true) | bit(1, log_kind == LogMatchKind::Exact) | bit(2, log_kind == LogMatchKind::TimeDiffers) |
             bit(3, log_kind == LogMatchKind::BandModeDiffer) | bit(4, log_kind == LogMatchKind::NotInLog);
    }
    case CardPage::SwlReports: {
      if (confirm != Status::Unconfirmed || !f.swl) return 0;
      if (f.sent) return bit(5, true);
      // Tested after sent, so a card that is both sent and ignored counts in group 5 only.
      if (f.ignored) return bit(4, true);
      const bool on_air = swl_kind == SwlMatchKind::OnAir;
      const bool other = swl_kind == SwlMatchKind::OtherBandMode;
      // Group 3 takes whatever 1 and 2 leave, so these three always add up to group 0.
      return bit(0, true) | bit(1, on_air) | bit(2, other) | bit(3, !on_air && !other);
    }
  }
  return 0;
}

bool is_to_confirm(const Card& card) noexcept {
  // SWL reports count too, so this covers group 0 of both ToConfirm and SwlReports.
  return card.confirm == Status::Unconfirmed && !card.ignored && !card.sent_at.has_value();
}

bool card_in_group(CardPage page, std::size_t group, const CardList& cards, std::size_t position,
                   const std::vector<LogMatch>& log_matches, const std::vector<SwlMatch>& swl_matches) noexcept {
  // Keeps the shift below within the width of the bit set.
  if (group >= card_group_count) return false;
  return ((group_bits_at(page, cards, position, log_matches, swl_matches) >> group) & 1u) != 0;
}

std::vector<std::uint64_t> card_group_counts(CardPage page, std::size_t first, std::size_t end,
                                             const CardList& cards, const std::vector<LogMatch>& log_matches,
                                             const std::vector<SwlMatch>& swl_matches) {
  // An empty or reversed range gives no counters instead of wrapping around; first 2 and end 5
  // give three, for groups 2, 3 and 4.
  std::vector<std::uint64_t> counts(end > first ? end - first : 0, 0);
  if (counts.empty()) return counts;
  // One pass over the cards (split across a few threads for large accounts); each card's
  // groups come from the same rule as card_in_group.
  std::vector<std::array<std::uint64_t, card_group_count>> part_counts(range_count(cards.size(), cards_per_thread));
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t part, std::size_t begin, std::size_t stop) {
    // Each range has its own tally, summed once all ranges are done, so the threads share no
    // counter.
    std::array<std::uint64_t, card_group_count>& mine = part_counts[part];
    mine.fill(0);
    cards.for_each_run(begin, stop, [&](const Card* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + records_ahead < count) prefetch_group_fields(run[j + records_ahead]);
        const unsigned bits = group_bits(page, run[j], log_match_at(log_matches, at + j).kind,
                                         swl_match_at(swl_matches, at + j).kind);
        for (std::size_t g = 0; g < card_group_count; ++g) mine[g] += (bits >> g) & 1u;
      }
    });
  });
  for (const auto& mine : part_counts) {
    // Groups asked for beyond card_group_count keep a count of 0.
    for (std::size_t g = first; g < end && g < card_group_count; ++g) counts[g - first] += mine[g];
  }
  return counts;
}

// A label's place is its group's bit number in card_group_bits, so the two must change together.
std::array<std::string_view, card_group_count> card_group_labels(CardPage page) noexcept {
  switch (page) {
    case CardPage::ToConfirm:
      return {"Tutte", "Pronte", "Orario diverso", "Banda o modo", "Non nel log", "Inviate"};
    case CardPage::SwlReports:
      return {"Tutti", "Eri in aria", "Altra banda o modo", "Non eri in aria", "Ignorati", "Inviati"};
    case CardPage::Inbox:
      break;
  }
  return {"Tutte", "Confermate", "Da confermare", "Senza immagine", "Ignorate", "Tolte dal sito"};
}

}  // namespace quiravel
