/*
 * Checks how cards fall into the six groups of each of the three pages. A fixed table states the
 * rules card by card, and random cards then test what must hold between groups and between pages.
 * `groups_of` asks `card_in_group` about each group in turn; the random test adds up its answers
 * and compares them with `card_group_counts`, so the two functions have to agree. Matches belong
 * to cards by index, and their lists may be shorter than the list of cards.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/groups.hpp"

namespace quiravel {
namespace {

constexpr CardPage pages[] = {CardPage::ToConfirm, CardPage::SwlReports, CardPage::Inbox};

// The groups of one card on a page, written as six '0'/'1' characters, group 0 first.
std::string groups_of(CardPage page, const CardList& cards, std::size_t i, const std::vector<LogMatch>& lm,
                      const std::vector<SwlMatch>& sm) {
  std::string s;
  for (std::size_t g = 0; g < card_group_count; ++g) s.push_back(card_in_group(page, g, cards, i, lm, sm) ? '1' : '0');
  return s;
}

struct CardShape {
  const char* call;
  Status confirm;
  bool ignored = false;
  bool sent = false;
  bool image = false;
};

Card make_card(const CardShape& s) {
  Card c;
  c.qso.call = s.call;
  c.confirm = s.confirm;
  c.ignored = s.ignored;
  if (s.sent) c.sent_at = make_instant(2024, 5, 1);
  if (s.image) c.image = "esempio";
  return c;
}

TEST(Groups, RulesTable) {
  using L = LogMatchKind;
  using S = SwlMatchKind;
  // On the first two pages, group 0 holds cards neither sent nor ignored, the next groups split it
  // by kind of match, and group 5 holds the sent ones; group 4 is NotInLog on the first and the
  // ignored reports on the second. The inbox has, in order: all but Gone, confirmed, to confirm,
  // without image, ignored, Gone. An ignored unconfirmed contact without image thus gives "100110"
  // there: it leaves group 2 but stays in 0, 3 and 4.
  const struct {
    CardShape card;
    L log_kind;
    S swl_kind;
    const char* to_confirm;
    const char* swl;
    const char* inbox;
  } rows[] = {
      {{"N0CALL", Status::Unconfirmed}, L::Exact, S::NotSwl, "110000", "000000", "101100"},
      {{"N0CALL", Status::Unconfirmed}, L::TimeDiffers, S::NotSwl, "101000", "000000", "101100"},
      {{"N0CALL", Status::Unconfirmed}, L::BandModeDiffer, S::NotSwl, "100100", "000000", "101100"},
      {{"N0CALL", Status::Unconfirmed, false, false, true}, L::NotInLog, S::NotSwl, "100010", "000000", "101000"},
      // Sent: only "Inviate", whatever the match.
      {{"N0CALL", Status::Unconfirmed, false, true}, L::Exact, S::NotSwl, "000001", "000000", "101100"},
      // Ignored: leaves the page of cards to confirm entirely.
      {{"N0CALL", Status::Unconfirmed, true}, L::Exact, S::NotSwl, "000000", "000000", "100110"},
      {{"N0CALL", Status::Confirmed}, L::Exact, S::NotSwl, "000000", "000000", "110100"},
      {{"N0CALL", Status::Unknown, false, false, true}, L::Exact, S::NotSwl, "000000", "000000", "100000"},
      // Gone: only "Tolte dal sito", and "Ignorate" when ignored; never "Senza immagine".
      {{"N0CALL", Status::Gone}, L::Exact, S::NotSwl, "000000", "000000", "000001"},
      {{"N0CALL", Status::Gone, true}, L::Exact, S::NotSwl, "000000", "000000", "000011"},
      {{"SWL-1", Status::Unconfirmed}, L::NotInLog, S::OnAir, "000000", "110000", "101100"},
      {{"SWL-1", Status::Unconfirmed}, L::NotInLog, S::OtherBandMode, "000000", "101000", "101100"},
      {{"SWL-1", Status::Unconfirmed}, L::NotInLog, S::NotOnAir, "000000", "100100", "101100"},
      {{"SWL-1", Status::Unconfirmed}, L::NotInLog, S::NotSwl, "000000", "100100", "101100"},
      {{"SWL-1", Status::Unconfirmed, true}, L::NotInLog, S::OnAir, "000000", "000010", "100110"},
      {{"SWL-1", Status::Unconfirmed, true, true}, L::NotInLog, S::OnAir, "000000", "000001", "100110"},
      {{"SWL-1", Status::Unconfirmed, false, true}, L::NotInLog, S::OnAir, "000000", "000001", "101100"},
      {{"SWL-1", Status::Confirmed}, L::NotInLog, S::OnAir, "000000", "000000", "110100"},
  };
  for (const auto& r : rows) {
    const CardList cards = {make_card(r.card)};
    const std::vector<LogMatch> lm = {LogMatch{r.log_kind, false, false, 0, 0}};
    const std::vector<SwlMatch> sm = {SwlMatch{r.swl_kind, 0, 0}};
    const std::string what = std::string(r.card.call) + " confirm " + std::to_string(static_cast<int>(r.card.confirm)) +
                             " ignored " + std::to_string(r.card.ignored) + " sent " + std::to_string(r.card.sent);
    EXPECT_EQ(groups_of(CardPage::ToConfirm, cards, 0, lm, sm), r.to_confirm) << what;
    EXPECT_EQ(groups_of(CardPage::SwlReports, cards, 0, lm, sm), r.swl) << what;
    EXPECT_EQ(groups_of(CardPage::Inbox, cards, 0, lm, sm), r.inbox) << what;
  }
}

// Lists built for fewer cards: a missing LogMatch is NotInLog, a missing SwlMatch NotOnAir.
TEST(Groups, ShortMatchListsAndOddArguments) {
  const CardList cards = {make_card({"N0CALL", Status::Unconfirmed}), make_card({"SWL-1", Status::Unconfirmed})};
  EXPECT_EQ(groups_of(CardPage::ToConfirm, cards, 0, {}, {}), "100010");
  EXPECT_EQ(groups_of(CardPage::SwlReports, cards, 1, {}, {}), "100100");
  // Index 2 is past the last card and group 6 past the last group; both answer no.
  EXPECT_EQ(groups_of(CardPage::Inbox, cards, 2, {}, {}), "000000");
  EXPECT_FALSE(card_in_group(CardPage::Inbox, 6, cards, 0, {}, {}));

  EXPECT_EQ(card_group_counts(CardPage::ToConfirm, 0, 6, cards, {}, {}), (std::vector<std::uint64_t>{1, 0, 0, 0, 1, 0}));
  // The range leaves out its end: 3 to 8 gives five counts, of which those for groups 6 and 7,
  // which do not exist, are 0. A range that starts after its end gives an empty list.
  EXPECT_EQ(card_group_counts(CardPage::SwlReports, 3, 8, cards, {}, {}), (std::vector<std::uint64_t>{1, 0, 0, 0, 0}));
  EXPECT_TRUE(card_group_counts(CardPage::Inbox, 4, 2, cards, {}, {}).empty());
  EXPECT_EQ(card_group_counts(CardPage::Inbox, 0, 6, {}, {}, {}), std::vector<std::uint64_t>(6, 0));
  // The first argument wins when both are true.
  EXPECT_EQ(card_page_of(true, true), CardPage::SwlReports);
  EXPECT_EQ(card_page_of(false, true), CardPage::ToConfirm);
  EXPECT_EQ(card_page_of(false, false), CardPage::Inbox);
}

// Over random cards and match lists (sometimes shorter than the cards): the chips of each page
// split its cards as the rules say, and the counts are the members of each group.
TEST(Groups, PartitionsOverRandomCards) {
  // The fixed seed makes a failure repeat, though another standard library may draw other cards,
  // since the distributions are not laid down exactly.
  std::mt19937 rng(7);
  const char* const calls[] = {"N0CALL", "EA/N0CALL", "SWL-1", "XYZ", "ABC123"};
  std::bernoulli_distribution coin(0.4);
  for (int round = 0; round < 200; ++round) {
    CardList cards(std::uniform_int_distribution<std::size_t>(0, 40)(rng));
    std::vector<LogMatch> lm;
    std::vector<SwlMatch> sm;
    for (Card& c : cards) {
      // The casts reach only the values 0 to 3, and -1 to 2 for the SWL kind below; an enumerator
      // outside these ranges would never be drawn.
      c = make_card({calls[std::uniform_int_distribution<std::size_t>(0, 4)(rng)],
                     static_cast<Status>(std::uniform_int_distribution<int>(0, 3)(rng)), coin(rng), coin(rng), coin(rng)});
      // Has to follow the assignment above, which replaces the whole card. It lets any call carry
      // the flag.
      c.swl = std::bernoulli_distribution(0.1)(rng);
      lm.push_back(LogMatch{static_cast<LogMatchKind>(std::uniform_int_distribution<int>(0, 3)(rng)), false, false, 0, 0});
      sm.push_back(SwlMatch{static_cast<SwlMatchKind>(std::uniform_int_distribution<int>(-1, 2)(rng)), 0, 0});
    }
    if (coin(rng)) {
      // The lists are cut to different lengths: with 12 cards, 6 log matches and 4 SWL matches
      // remain, so cards 4 and 5 have one but not the other.
      lm.resize(lm.size() / 2);
      sm.resize(sm.size() / 3);
    }

    for (const CardPage page : pages) {
      std::vector<std::uint64_t> members(card_group_count, 0);
      for (std::size_t i = 0; i < cards.size(); ++i) {
        const std::string g = groups_of(page, cards, i, lm, sm);
        for (std::size_t k = 0; k < card_group_count; ++k) members[k] += g[k] == '1';
        const auto n = [&g](std::initializer_list<std::size_t> ks) {
          int count = 0;
          for (const std::size_t k : ks) count += g[k] == '1';
          return count;
        };
        const Card& c = cards[i];
        const bool unconfirmed = c.confirm == Status::Unconfirmed;
        const bool report = is_swl_report(c);
        switch (page) {
          case CardPage::ToConfirm:
            // "Tutte" splits into exactly one of its four kinds; "Tutte" and "Inviate" cover
            // the page's cards once each.
            ASSERT_EQ(n({1, 2, 3, 4}), g[0] == '1' ? 1 : 0) << g;
            ASSERT_EQ(n({0, 5}), unconfirmed && !c.ignored && !report ? 1 : 0) << g;
            break;
          case CardPage::SwlReports:
            ASSERT_EQ(n({1, 2, 3}), g[0] == '1' ? 1 : 0) << g;
            // Ignored reports stay on this page, in group 4 or, once sent, in group 5, so
            // `ignored` is not part of the condition as it is for the cards to confirm.
            ASSERT_EQ(n({0, 4, 5}), unconfirmed && report ? 1 : 0) << g;
            break;
          case CardPage::Inbox:
            ASSERT_EQ(n({0, 5}), 1) << g;
            // Both can be empty: a card in state Unknown is in neither, nor is an ignored
            // unconfirmed one.
            ASSERT_LE(n({1, 2}), 1) << g;
            // Group 4 is left out because an ignored card that is Gone is in 4 and 5 but not in 0.
            ASSERT_TRUE(n({1, 2, 3}) == 0 || g[0] == '1') << g;
            // "Da confermare" of the inbox holds the unignored cards of both other pages.
            {
              const std::string tc = groups_of(CardPage::ToConfirm, cards, i, lm, sm);
              const std::string sw = groups_of(CardPage::SwlReports, cards, i, lm, sm);
              // Only the sent reports need the extra test: group 5 of the SWL page keeps a card
              // that is both sent and ignored, while group 2 of the inbox drops it. The first page
              // has no ignored cards at all, and group 0 of the SWL page has none either.
              ASSERT_EQ(g[2] == '1', tc[0] == '1' || tc[5] == '1' || sw[0] == '1' || (sw[5] == '1' && !c.ignored)) << g;
            }
            break;
        }
      }
      // Runs for an empty list too, where the counts must be six zeros.
      EXPECT_EQ(card_group_counts(page, 0, card_group_count, cards, lm, sm), members);
    }
  }
}

}  // namespace
}  // namespace quiravel
