#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/page_cache.hpp"
#include "app/table_steps.hpp"
#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "country/country_table.hpp"
#include "jobs/chooser.hpp"
#include "jobs/log_merge.hpp"
#include "merge/inbox.hpp"
#include "merge/log.hpp"
#include "model/keys.hpp"
#include "model/work_meter.hpp"
#include "pages/cards/card_actions.hpp"
#include "pages/downloads/filter_options.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

using testing::qso;

Card card(std::string call, unsigned minute, Status status = Status::Unconfirmed) {
  Card c;
  c.qso = qso(std::move(call), make_date_time(2024, 5, 1, 10, minute));
  c.confirm = status;
  return c;
}

class PageCacheTest : public ::testing::Test {
 protected:
  // Changes the account's data as the program does: through edit(), then a new version.
  void change(const std::function<void(AccountData&)>& f, bool bump = true) {
    Locked state = shared.lock();
    f(state->account_data.edit());
    if (bump) state->data_version += 1;
  }
  void refresh() {
    Locked state = shared.lock();
    refresh_page_cache(cache, state);
  }

  SharedState shared{CoreState{}, Services{}};
  PageCache cache;
};

TEST_F(PageCacheTest, EmptyAccountGivesEmptyListsOnTheFirstFrame) {
  refresh();
  EXPECT_EQ(cache.version_seen, 1U);
  EXPECT_TRUE(cache.log_matches.empty());
  EXPECT_TRUE(cache.answers.empty());
  EXPECT_TRUE(cache.swl_matches.empty());
  EXPECT_TRUE(cache.queued_cards.empty());
  EXPECT_EQ(cache.to_confirm_count, 0U);
  EXPECT_EQ(cache.swl_to_confirm_count, 0U);
}

TEST_F(PageCacheTest, CountsAndListsFollowTheCards) {
  change([](AccountData& d) {
    d.log.push_back(LogEntry{qso("IK1AAA", make_date_time(2024, 5, 1, 10, 0)), true});
    d.log.push_back(LogEntry{qso("DL1BBB", make_date_time(2024, 5, 1, 11, 0)), false});
    d.cards.push_back(card("IK1AAA", 0));                 // to confirm, in the log
    d.cards.push_back(card("IK1SWL", 5));                 // "SWL" in the call: a report
    d.cards.push_back(card("F5CCC", 10));                 // to confirm
    d.cards.push_back(card("F5DDD", 15));
    d.cards.back().sent_at = make_instant(2024, 5, 2);    // already confirmed from here
    d.cards.push_back(card("F5EEE", 20));
    d.cards.back().ignored = true;
    d.cards.push_back(card("F5FFF", 25, Status::Confirmed));
    d.cards.back().image = "esempio";
    d.cards.push_back(card("ONL1234", 30, Status::Unknown));
    d.cards.back().image = "/cartoline/ONL1234.png";
  });
  refresh();
  EXPECT_EQ(cache.to_confirm_count, 2U);
  EXPECT_EQ(cache.swl_to_confirm_count, 1U);
  EXPECT_EQ(cache.with_image_count, 2U);
  Locked state = shared.lock();
  const AccountData& d = *state->account_data;
  // The same lists as the comparisons give on their own.
  EXPECT_EQ(cache.log_matches, match_cards_to_log(d));
  EXPECT_EQ(cache.swl_matches, match_swl_reports(d));
  EXPECT_EQ(cache.answers, log_answers(d, cache.log_matches));
  EXPECT_EQ(cache.log_matches[0].kind, LogMatchKind::Exact);
  EXPECT_EQ(cache.answers.size(), 2U);
}

TEST_F(PageCacheTest, QueuedCardsAreTheLastCardOfEachQueuedKey) {
  change([](AccountData& d) {
    d.cards = {card("IK1AAA", 0), card("IK1BBB", 1), card("IK1AAA", 0), card("IK1CCC", 2), card("IK1|DDD", 3),
               card("IK1CCC", 2)};
    d.cards[3].qso.band = "40m";  // the same call and time on another band is another contact
    d.cards[5].qso.submode = "USB";  // read as SSB: the same key as a plain SSB contact
    d.queue = {qso_match_key(d.cards[0].qso), "GONE|202401010000|20m|SSB", qso_match_key(d.cards[5].qso),
               qso_match_key(d.cards[4].qso), "IK1AAA|202405011000|20m|SSB|"};
  });
  refresh();
  // The key index of the cards names the same positions.
  PositionSet expected;
  {
    Locked state = shared.lock();
    const KeyMap index = card_key_index(state->account_data->cards);
    for (const std::string& key : state->account_data->queue) {
      if (const auto it = index.find(key); it != index.end()) expected.insert(it->second);
    }
  }
  EXPECT_EQ(expected, (PositionSet{2, 4, 5}));
  EXPECT_EQ(cache.queued_cards, expected);
}

TEST_F(PageCacheTest, LargeAccountsGiveTheSameAnswerOnSeveralThreads) {
  // Enough cards for the pass over them to be split and run beside the comparisons, with a
  // key given twice far apart, so the later card must win across the parts.
  constexpr std::size_t count = 20'000;
  change([](AccountData& d) {
    for (std::size_t i = 0; i < count; ++i) {
      d.cards.push_back(card("I" + std::to_string(i % 6000) + "X", static_cast<unsigned>(i % 60)));
      d.cards.back().confirm = i % 3 == 0 ? Status::Unconfirmed : Status::Confirmed;
      if (i % 97 == 0) d.queue.push_back(qso_match_key(d.cards.back().qso));
    }
  });
  refresh();
  Locked state = shared.lock();
  const AccountData& d = *state->account_data;
  const KeyMap index = card_key_index(d.cards);
  PositionSet expected;
  for (const std::string& key : d.queue) expected.insert(index.at(key));
  EXPECT_TRUE(expected.contains(18'000));  // card 0's key again, the last time
  EXPECT_EQ(cache.queued_cards, expected);
  std::uint64_t to_confirm = 0;
  for (const Card& c : d.cards) to_confirm += is_still_to_confirm(c);
  EXPECT_EQ(cache.to_confirm_count, to_confirm);
}

TEST_F(PageCacheTest, RebuiltOnlyWhenTheVersionMoves) {
  refresh();
  change([](AccountData& d) { d.cards.push_back(card("IK1AAA", 0)); }, false);
  refresh();
  EXPECT_TRUE(cache.log_matches.empty());  // a change without a new version is not seen
  EXPECT_EQ(cache.to_confirm_count, 0U);
  change([](AccountData& d) { d.cards.push_back(card("IK1BBB", 1)); });
  refresh();
  EXPECT_EQ(cache.log_matches.size(), 2U);
  EXPECT_EQ(cache.swl_matches.size(), 2U);
  EXPECT_EQ(cache.to_confirm_count, 2U);
}

// --- The cache brought up to date change by change equals a rebuild from scratch ---------

// A random account: calls from a small set so cards meet log entries, a few listeners'
// reports, every state, images and a queue; `twins` gives two cards one key.
AccountData random_account(std::mt19937& rng, bool twins) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const char* const calls[] = {"IK1AAA", "DL2BB", "F5CCC", "EA3DDD", "G4EEE", "JA1FFF", "SWL-12", "ONL4321"};
  const char* const bands[] = {"20m", "40m", "15m"};
  AccountData d;
  for (std::size_t i = 0; i < 40 + pick(40); ++i) {
    Qso q = qso(calls[pick(6)], make_date_time(2024, 5, 1 + static_cast<unsigned>(pick(3)), static_cast<unsigned>(pick(24)),
                                               static_cast<unsigned>(pick(60))));
    q.band = bands[pick(3)];
    q.country = pick(2) == 0 ? "Italy" : "";
    d.log.push_back(LogEntry{q, pick(2) == 0});
  }
  for (std::size_t i = 0; i < 30 + pick(40); ++i) {
    Card c;
    // Few distinct times, so rows often tie on their sort column and their time.
    if (pick(3) == 0) {
      c.qso = d.log[i % d.log.size()].qso;  // each entry once: one key per card
    } else {
      c.qso = qso(std::string(calls[pick(std::size(calls))]) + static_cast<char>('A' + pick(6)),
                  make_date_time(2024, 5, 1 + static_cast<unsigned>(pick(2)), static_cast<unsigned>(pick(4)), 0));
      c.qso.band = bands[pick(3)];
      if (pick(2) == 0) c.qso.mode = "CW";
    }
    c.confirm = static_cast<Status>(pick(4));
    c.ignored = pick(6) == 0;
    if (pick(8) == 0) c.sent_at = make_instant(2024, 5, 3);
    if (pick(3) == 0) c.image = "/cartoline/" + std::to_string(i) + ".jpg";
    if (pick(4) == 0) c.qso.country = "Japan";
    d.cards.push_back(c);
  }
  if (twins) d.cards.push_back(d.cards[0]);
  for (std::size_t i = 0; i < d.cards.size(); ++i) {
    if (!d.cards[i].image && pick(2) == 0) d.queue.push_back(qso_match_key(d.cards[i].qso));
  }
  return d;
}

// A card page's rows as an App keeps them, against a fresh App's.
struct TableUnderTest {
  CardPage page;
  std::unique_ptr<App> app;
};

void expect_same_cache(const PageCache& got, const PageCache& want, const std::string& when) {
  EXPECT_EQ(got.log_matches, want.log_matches) << when;
  EXPECT_EQ(got.answers, want.answers) << when;
  EXPECT_EQ(got.swl_matches, want.swl_matches) << when;
  EXPECT_EQ(got.queued_cards, want.queued_cards) << when;
  EXPECT_EQ(got.to_confirm_count, want.to_confirm_count) << when;
  EXPECT_EQ(got.swl_to_confirm_count, want.swl_to_confirm_count) << when;
  EXPECT_EQ(got.with_image_count, want.with_image_count) << when;
  EXPECT_EQ(got.facts, want.facts) << when;
  EXPECT_EQ(got.group_counts, want.group_counts) << when;
  EXPECT_EQ(got.version_seen, want.version_seen) << when;
}

// The download page's lists kept up to date against lists made from scratch: the cards' countries,
// the download candidates in their order, and the filter's option lists.
void expect_same_download_lists(Locked& state, std::optional<FilterOptions>& kept, const std::string& when) {
  const AccountData& d = *state->account_data;
  const CardCountries countries = lookup_card_countries(d.cards, nullptr, log_call_countries(d.log));
  EXPECT_EQ(*cached_card_countries(state), countries) << when;
  std::vector<std::size_t> candidates = image_queue_candidates(d.cards, state->settings.filter, countries);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](std::size_t a, std::size_t b) { return d.cards[b].qso.when < d.cards[a].qso.when; });
  EXPECT_EQ(download_candidates(state), candidates) << when;
  refresh_filter_options(kept, state);
  const FilterOptions fresh = build_filter_options(d.cards, countries);
  EXPECT_EQ(kept->bands, fresh.bands) << when;
  EXPECT_EQ(kept->modes, fresh.modes) << when;
  EXPECT_EQ(kept->countries, fresh.countries) << when;
  EXPECT_EQ(kept->without_image, fresh.without_image) << when;
  EXPECT_EQ(kept->satellite, fresh.satellite) << when;
  EXPECT_EQ(kept->no_country, fresh.no_country) << when;
  EXPECT_EQ(kept->matching, candidates.size()) << when;
}

TEST(PageCacheUpdates, EqualARebuildAfterRandomEdits) {
  std::mt19937 rng(2024);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto shared = std::make_shared<SharedState>(CoreState{}, Services{});
  {
    Locked state = shared->lock();
    replace_account_data(state, random_account(rng, false));
  }
  std::vector<TableUnderTest> tables;
  for (const CardPage page : {CardPage::ToConfirm, CardPage::SwlReports, CardPage::Inbox}) {
    tables.push_back({page, std::make_unique<App>(shared, std::nullopt, std::nullopt)});
  }
  std::size_t single_card_updates = 0;
  std::size_t prepared_rebuilds = 0;
  std::optional<FilterOptions> options;
  // A merge worked out off the lock (an import, an outbox read, an upload), applied a few
  // changes later; what happened meanwhile decides whether its tables and comparisons hold.
  struct PendingMerge {
    LogMergeWork work;
    bool in_outbox = false;
  };
  std::optional<PendingMerge> pending;
  for (int step = 0; step < 600; ++step) {
    std::string what;
    if (!pending && pick(4) == 0) {
      QsoBatches contacts(1);
      {
        Locked state = shared->lock();
        const AccountData& d = *state->account_data;
        for (std::size_t n = 1 + pick(3); n > 0; --n) {
          Qso q = d.cards.empty() ? qso("IK1AAA", make_date_time(2024, 5, 1, 10, 0)) : d.cards[pick(d.cards.size())].qso;
          if (pick(2) == 0) q.when = add_seconds(q.when, 60 * static_cast<std::int64_t>(pick(90)));  // near, not the same
          contacts[0].push_back(q);
        }
      }
      const bool in_outbox = pick(2) == 0;
      pending = PendingMerge{prepare_log_merge_off_lock(*shared, std::move(contacts), in_outbox), in_outbox};
    }
    {
      Locked state = shared->lock();
      CoreState& st = *state;
      const AccountData& d = *st.account_data;
      const std::size_t card = pick(d.cards.size());
      switch (pick(pending ? 12 : 10)) {
        case 0:
        case 1:  // an image stored, as the image job does: the card's key leaves the queue
          what = "image stored";
          if (!d.queue.empty()) {
            const std::string key = d.queue.front();
            AccountData& e = st.account_data.edit();
            e.queue.pop_front();
            const auto p = find_card_by_key(e.cards, key);
            if (p) e.cards[*p].image = "/cartoline/nuova.jpg";
            note_cards_changed(st, p ? std::vector<std::size_t>{*p} : std::vector<std::size_t>{});
          }
          break;
        case 2:  // an image error: the card keeps no image, its key goes to the back
          what = "image error";
          st.account_data.edit().cards[card].image_error = "non trovata";
          note_cards_changed(st, {card});
          break;
        case 3:
          what = "ignored";
          set_cards_ignored(state, {card, pick(d.cards.size())}, pick(2) == 0);
          break;
        case 4:
          what = "queued";
          (void)queue_images(state, {qso_match_key(d.cards[card].qso), qso_match_key(d.cards[pick(d.cards.size())].qso)},
                             true);
          break;
        case 5:
          what = "fetched again";
          fetch_card_image_again(state, card);
          break;
        case 6:  // the log changes (an import, an outbox read, an upload), noted as such or not
          (void)merge_log_qsos(st.account_data.edit(), std::vector<Qso>{d.cards[card].qso}, pick(2) == 0);
          if (pick(2) == 0) {
            what = "log, noted";
            note_log_changed(st);
          } else {
            what = "log";
            st.data_version += 1;
            st.log_version += 1;
          }
          break;
        case 7:  // the inbox changes a card's state, or its contact, without a note
          if (pick(2) == 0 || d.log.empty()) {
            what = "confirmed";
            st.account_data.edit().cards[card].confirm = static_cast<Status>(pick(4));
          } else {
            what = "contact changed";
            st.account_data.edit().cards[card].qso = d.log[pick(d.log.size())].qso;
          }
          st.data_version += 1;
          break;
        case 8:
          what = pick(4) == 0 ? "another account, two cards with one key" : "another account";
          replace_account_data(state, random_account(rng, what.size() > 16));
          break;
        case 10:
        case 11: {  // the prepared merge swapped in; as an upload stores it, a card marked sent first
          what = "prepared merge";
          if (pick(2) == 0 && !d.cards.empty()) {
            what += " with a card sent";
            st.account_data.edit().cards[card].sent_at = make_instant(2024, 5, 4);
            note_cards_changed(st, {card});
          }
          LogList old_log;
          (void)apply_log_merge_work(state, std::move(pending->work), pending->in_outbox, old_log);
          pending.reset();
          if (pick(3) == 0 && !d.cards.empty()) {  // an inbox sync before the next frame
            what += ", then a contact changed";
            st.account_data.edit().cards[pick(d.cards.size())].qso = d.log[pick(d.log.size())].qso;
            st.data_version += 1;
          }
          break;
        }
        default:  // a change noted for no card (a queue key that names none)
          what = "nothing";
          note_cards_changed(st, {});
          break;
      }
    }
    if (pick(3) == 0) continue;  // several changes before the next frame
    Locked state = shared->lock();
    expect_same_download_lists(state, options, "step " + std::to_string(step) + " (" + what + ")");
    const PageCache want = rebuilt_page_cache(state);
    for (TableUnderTest& t : tables) {
      App& app = *t.app;
      const TableIndex table = card_table_index(t.page);
      if (pick(8) == 0) app.group_chips[static_cast<std::size_t>(table)] = pick(6);
      if (pick(8) == 0) app.sort_states[static_cast<std::size_t>(table)] = SortState{pick(7), pick(2) == 0};
      if (pick(12) == 0) app.search = pick(2) == 0 ? "" : "20M";
      const std::uint64_t seen = app.page_cache.version_seen;
      const std::uint64_t generation = app.page_cache.generation;
      const bool new_log = app.page_cache.log_version_seen != state->log_version;
      work_meter::reset();
      refresh_page_cache(app.page_cache, state);
      single_card_updates += app.page_cache.generation == generation && app.page_cache.version_seen != seen ? 1 : 0;
      // A new log whose tables and comparisons came with it: nothing of the log walked here.
      prepared_rebuilds += new_log && work_meter::walked_under_lock() == 0 && !state->account_data->log.empty() ? 1U : 0U;
      const std::string when = "step " + std::to_string(step) + " (" + what + "), page " +
                               std::to_string(static_cast<int>(t.page));
      expect_same_cache(app.page_cache, want, when);

      // The rows kept up to date against rows made from scratch with the same choices.
      App fresh(shared, std::nullopt, std::nullopt);
      fresh.group_chips = app.group_chips;
      fresh.sort_states = app.sort_states;
      fresh.search = app.search;
      fresh.chosen_rows = app.chosen_rows;
      fresh.selected = app.selected;
      refresh_page_cache(fresh.page_cache, state);
      (void)refresh_card_rows(app, *state, t.page);
      (void)refresh_card_rows(fresh, *state, t.page);
      ASSERT_EQ(app.rows, fresh.rows) << when;
      EXPECT_EQ(app.chosen_rows, fresh.chosen_rows) << when;
      EXPECT_EQ(app.selected, fresh.selected) << when;
      // Tick a row now and then, so the rows' cards carry ticks and a selection.
      if (!app.rows.empty() && pick(4) == 0) {
        const std::string key = qso_match_key(state->account_data->cards[app.rows[pick(app.rows.size())]].qso);
        app.chosen_rows.insert(key);
        app.selected = key;
      }
    }
  }
  // The test must have gone through the single-card road, not only through rebuilds, and
  // through rebuilds that took a prepared merge's comparisons.
  EXPECT_GT(single_card_updates, 100U);
  EXPECT_GT(prepared_rebuilds, 10U);
}

}  // namespace
}  // namespace quiravel
