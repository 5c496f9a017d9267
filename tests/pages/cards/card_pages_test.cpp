// The card pages in headless frames: chips and their counts, search, Ctrl+F, arrows and the
// table's rows, tick boxes, header sorting, the refresh block and the empty states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/page_header.hpp"
#include "app_harness.hpp"
#include "pages/cards/card_groups.hpp"
#include "pages/cards/card_list_page.hpp"
#include "pages/cards/card_table.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;
using testing::click_tick_box;
using testing::drawn_rows;

// Cards on "Da confermare": `ready` of them have an exact twin in the log, the others none.
void add_cards(AppHarness& h, unsigned count, unsigned ready = 0) {
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    for (unsigned i = 0; i < count; ++i) {
      // Card i and its log entry share the call and the number i * 10, which makes the first
      // `ready` cards exact matches. The table's default order puts higher numbers first, so the
      // last card added is the top row.
      data.cards.push_back(testing::pending_card("IK" + std::to_string(i) + "AA", i * 10));
      if (i < ready) data.log.push_back(testing::log_entry("IK" + std::to_string(i) + "AA", i * 10));
    }
    data.last_sync = h.clocks->utc_now();
    ++state->data_version;
    return 0;
  });
}

// Takes an index in stored order, not a row number: with 3 cards, index 2 is the top row. The
// index is not checked, so it must be below the card count.
std::string card_key(AppHarness& h, std::size_t i) {
  return h.with_state([&](Locked& state) { return qso_match_key(state->account_data->cards[i].qso); });
}

TEST(CardPages, ChipsShowTheirGroupAndCountsIgnoreTheSearch) {
  AppHarness h;
  add_cards(h, 5, 2);
  h.driver.step();
  EXPECT_EQ(h.driver.widget("Tutte  5").checked, true);
  EXPECT_TRUE(h.driver.widgets().find_label("Pronte  2"));
  EXPECT_TRUE(h.driver.widgets().find_label("Non nel log  3"));
  EXPECT_FALSE(h.driver.widgets().find_label("Inviate  0"));  // empty and not chosen
  EXPECT_EQ(drawn_rows(h).size(), 5u);

  ASSERT_TRUE(h.driver.click("Pronte  2"));
  h.driver.step();
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK1AA", "IK0AA"}));

  // The lower-case search finds IK1AA, so case does not matter. It cuts the 2 rows of the chosen
  // chip down to 1, while the chips go on counting the whole list.
  h.app.search = "ik1";
  h.driver.step(2);
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK1AA"}));
  EXPECT_TRUE(h.driver.widgets().find_label("Tutte  5"));
  EXPECT_TRUE(h.driver.widgets().find_label("Pronte  2"));

  h.app.search = "nessuno";
  h.driver.step(2);
  EXPECT_TRUE(drawn_rows(h).empty());
  // With no row left the selection is cleared rather than left on a hidden card.
  EXPECT_FALSE(h.app.selected);
}

TEST(CardPages, CtrlFFocusesTheSearchAndArrowsThenStayPut) {
  AppHarness h;
  add_cards(h, 3);
  h.driver.step();
  const std::string first = *h.app.selected;
  h.driver.press_key(keys::f, keys::mod_control);
  // The text is addressed to no widget, so it reaches the search because Ctrl+F gave it the focus.
  h.driver.type_text("ik2");
  h.driver.step();
  EXPECT_EQ(h.app.search, "ik2");
  h.driver.press_key(keys::down);
  EXPECT_EQ(h.app.selected, card_key(h, 2));  // the only visible row; the arrow moved nothing
}

TEST(CardPages, ArrowsMoveTheSelectionAndKeepItInView) {
  AppHarness h;
  add_cards(h, 80);
  h.driver.step();
  EXPECT_LT(drawn_rows(h).size(), 40u);  // only the rows in view are built
  for (int i = 0; i < 50; ++i) h.driver.press_key(keys::down);
  // The top row is index 79 and each press goes one index down, so 50 presses end on index 29.
  const std::string selected = card_key(h, 79 - 50);
  EXPECT_EQ(h.app.selected, selected);
  // Rows out of view are not built, so finding this one at all shows that the table scrolled with
  // the selection. The bound on its bottom edge below keeps it from being cut off.
  const WidgetRecord* row = h.driver.widgets().find_name(selected);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->checked, true);
  EXPECT_LE(row->max.y, 800.0f);
}

TEST(CardPages, RowsAre42ApartAndTheSelectedBandCoversOnlyItsRow) {
  AppHarness h;
  add_cards(h, 6);
  h.driver.step();
  std::vector<const WidgetRecord*> rows;
  for (const WidgetRecord& w : h.driver.widgets().records()) {
    // Card rows are named by their match key, whose parts are joined by '|'; the filter leaves out
    // other widgets recorded as rows. The kept pointers refer to the driver's records, so no frame
    // is drawn while they are in use.
    if (w.kind == WidgetKind::Row && w.name.find('|') != std::string::npos) rows.push_back(&w);
  }
  ASSERT_EQ(rows.size(), 6u);
  ASSERT_EQ(rows.front()->checked, true);  // the first row is selected
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // 34 points of row and 8 of spacing: the band (the row's selectable) is the whole step.
    EXPECT_FLOAT_EQ(rows[i]->max.y - rows[i]->min.y, 42.0f) << i;
    if (i > 0) {
      EXPECT_FLOAT_EQ(rows[i]->min.y, rows[i - 1]->max.y) << i;
    }
  }
}

TEST(CardPages, TickBoxesDoNotSelectAndRowClicksSelectByKey) {
  AppHarness h;
  add_cards(h, 3);
  h.driver.step();
  const std::string top = card_key(h, 2);
  const std::string middle = card_key(h, 1);
  ASSERT_EQ(h.app.selected, top);
  ASSERT_TRUE(click_tick_box(h, middle));
  // Clicking the tick box of a row ticks it but leaves the selection where it was.
  EXPECT_TRUE(h.app.chosen_rows.contains(middle));
  EXPECT_EQ(h.app.selected, top);

  // A click on the row's call selects it.
  const auto rows = h.driver.widgets().all_with_label("IK1AA");
  ASSERT_FALSE(rows.empty());
  // 120 points right of the left edge is past the tick box, so the click lands on the row itself
  // and selects it.
  h.driver.click_at({rows.front()->min.x + 120.0f, rows.front()->centre().y});
  EXPECT_EQ(h.app.selected, middle);

  // One row is ticked at this point, and the first click completes the set to 3 instead of
  // clearing it; the second, with all ticked, empties it.
  ASSERT_TRUE(h.driver.click_name("Scegli tutte"));
  EXPECT_EQ(h.app.chosen_rows.size(), 3u);
  ASSERT_TRUE(h.driver.click_name("Scegli tutte"));
  EXPECT_TRUE(h.app.chosen_rows.empty());
}

TEST(CardPages, HeaderClickSortsThenReverses) {
  AppHarness h;
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    // Sorted as text these would run 160m, 2m, 70cm, 80m. The expected order is by wavelength,
    // longest first: 160m, 80m, 2m, 70cm, hence IK1AA, IK3AA, IK0AA, IK2AA.
    const char* bands[] = {"2m", "160m", "70cm", "80m"};
    for (unsigned i = 0; i < 4; ++i) {
      Card c = testing::pending_card("IK" + std::to_string(i) + "AA", i);
      c.qso.band = bands[i];
      data.cards.push_back(c);
    }
    ++state->data_version;
    return 0;
  });
  h.driver.step();
  ASSERT_TRUE(h.driver.click("Banda"));
  h.driver.step();
  EXPECT_EQ(h.app.sort_states[0], (SortState{2, false}));
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK1AA", "IK3AA", "IK0AA", "IK2AA"}));
  ASSERT_TRUE(h.driver.click("Banda"));
  h.driver.step();
  EXPECT_EQ(drawn_rows(h), (std::vector<std::string>{"IK2AA", "IK0AA", "IK3AA", "IK1AA"}));
  // A column has its own starting direction: the first click on Banda gave false, the first on
  // Ricevuta gives true.
  ASSERT_TRUE(h.driver.click("Ricevuta"));
  EXPECT_EQ(h.app.sort_states[0], (SortState{4, true}));
}

TEST(RefreshBlock, EnabledStateAndWhyNot) {
  const Instant now = make_instant(2024, 5, 10, 12, 0);
  struct Case {
    const char* name;
    void (*setup)(CoreState&);
    bool enabled;
    const char* hover;
  };
  // Waits are measured from `now`, 12:00: a retry at 12:10 shows as 10 min, one at 12:01:30 as 90
  // s, and one at 11:00 no longer blocks.
  const Case cases[] = {
      {"demo, idle", [](CoreState&) {}, true, "Chiede a eQSL le cartoline arrivate e quali sono da confermare"},
      {"no account", [](CoreState& s) { s.demo_mode = false; }, false,
       "Prima inserisci account e password in Impostazioni"},
      {"login failed", [](CoreState& s) { s.login_failed = true; }, false,
       "Prima inserisci account e password in Impostazioni"},
      {"ten minutes to wait",
       [](CoreState& s) { s.retry_after = make_instant(2024, 5, 10, 12, 10); }, false,
       "Elenco appena aggiornato: di nuovo tra 10 min"},
      {"a minute and a half to wait", [](CoreState& s) { s.retry_after = Instant{make_instant(2024, 5, 10, 12, 1).secs + 30, 0}; },
       false, "Elenco appena aggiornato: di nuovo tra 90 s"},
      {"wait passed", [](CoreState& s) { s.retry_after = make_instant(2024, 5, 10, 11, 0); }, true,
       "Chiede a eQSL le cartoline arrivate e quali sono da confermare"},
      {"job running", [](CoreState& s) { s.job_label = "Scarico IK1AA"; }, false,
       "Aspetta la fine della richiesta in corso"},
      {"request waiting", [](CoreState& s) { s.inbox_request = InboxRequest::Full; }, false,
       "Aspetta la fine della richiesta in corso"},
  };
  for (const Case& c : cases) {
    CoreState s;
    // Demo mode counts as a working account. It is set before the setup runs so that the "no
    // account" case can switch it off.
    s.demo_mode = true;
    c.setup(s);
    const RefreshBlock b = refresh_block(s, now, true);
    EXPECT_EQ(b.enabled, c.enabled) << c.name;
    EXPECT_EQ(b.hover, c.hover) << c.name;
  }
}

TEST(RefreshBlock, StatusTextOnlyWhenWideSpinnerWhileAJobRuns) {
  const Instant now = make_instant(2024, 5, 10, 12, 0);
  CoreState s;
  s.demo_mode = true;
  EXPECT_EQ(refresh_block(s, now, true).status, "Mai aggiornato");
  s.account_data.edit().last_sync = make_instant(2024, 5, 10, 9, 0);
  EXPECT_EQ(refresh_block(s, now, true).status, "Aggiornato 3 ore fa");
  // The state is built up without a reset, so each new condition has to win over the earlier ones:
  // the failed login hides the 3 hours since the sync, and the running job then hides the failed
  // login.
  s.login_failed = true;
  EXPECT_EQ(refresh_block(s, now, true).status, "Accesso non riuscito");
  s.job_label = "Scarico IK1AA";
  EXPECT_EQ(refresh_block(s, now, true).status, "Scarico IK1AA…");
  EXPECT_TRUE(refresh_block(s, now, true).spinner);
  EXPECT_EQ(refresh_block(s, now, false).status, std::nullopt);
  EXPECT_TRUE(refresh_block(s, now, false).spinner);
}

TEST(RefreshBlock, ClickAsksForAnIncrementalSyncOnEveryPage) {
  AppHarness h;
  for (const Page page : all_pages) {
    h.app.go_to_page(page);
    h.driver.step();
    ASSERT_TRUE(h.driver.click("Controlla nuove eQSL")) << page_label(page);
    EXPECT_EQ(h.with_state([](Locked& s) { return s->inbox_request; }), InboxRequest::Incremental);
    h.driver.step();
    EXPECT_FALSE(h.driver.widget("Controlla nuove eQSL").enabled);
    // A waiting request disables the button, so it is cleared by hand; otherwise the click on the
    // next page would fail.
    h.with_state([](Locked& s) { return s->inbox_request = InboxRequest::None; });
  }
}

TEST(CardPages, EmptyAccountShowsTheFirstDownloadOrTheConnectBoxes) {
  AppHarness h;
  h.driver.step();
  // The demo counts as an account that works: the first download, no chips, no table.
  EXPECT_EQ(h.driver.widgets().all_with_label("Scarica l'elenco").size(), 2u);
  EXPECT_FALSE(h.driver.widgets().find_label("Tutte  0"));
  ASSERT_TRUE(h.driver.click("Scarica l'elenco"));
  EXPECT_EQ(h.with_state([](Locked& s) { return s->inbox_request; }), InboxRequest::Incremental);

  h.with_state([](Locked& s) { return s->demo_mode = false; });
  h.driver.step();
  EXPECT_FALSE(h.driver.widgets().find_label("Apri impostazioni"));
  EXPECT_TRUE(h.driver.widgets().find_label("Prova con dati di esempio"));
  EXPECT_FALSE(h.driver.widgets().find_label("Pronto per il primo aggiornamento"));
}

TEST(StartSteps, CurrentStepAndDoneSteps) {
  // The flags tell which steps are done and the number which one is current: in each state checked
  // here, the first step not done. Demo mode completes step 0, a sync step 1 and a log entry step
  // 2, after which the guide is hidden.
  CoreState s;
  EXPECT_EQ(start_steps(s), (StartSteps{{false, false, false}, 0}));
  s.demo_mode = true;
  EXPECT_EQ(start_steps(s), (StartSteps{{true, false, false}, 1}));
  s.account_data.edit().last_sync = make_instant(2024, 5, 1);
  EXPECT_EQ(start_steps(s), (StartSteps{{true, true, false}, 2}));
  EXPECT_TRUE(show_getting_started(s));
  s.account_data.edit().log.push_back(testing::log_entry("IK1AA", 0));
  EXPECT_FALSE(show_getting_started(s));
  s.login_failed = true;  // a failed login brings step 0 back
  EXPECT_EQ(start_steps(s), (StartSteps{{false, true, true}, 0}));
}

TEST(EmptyGroupText, FirstRuleThatApplies) {
  // A search text wins over page and chip. Without one, chip 0 of SwlReports and of ToConfirm has
  // its own sentence, and the remaining rows get the general one.
  const struct {
    CardPage page;
    std::uint64_t chip;
    const char* search;
    std::string_view text;
  } cases[] = {
      {CardPage::Inbox, 3, "x", "Nessuna eQSL corrisponde alla ricerca."},
      {CardPage::SwlReports, 0, "", "Nessun rapporto d'ascolto da confermare."},
      {CardPage::SwlReports, 1, "", "Nessuna eQSL in questo gruppo."},
      {CardPage::ToConfirm, 0, "", "Tutto a posto: non hai eQSL da confermare."},
      {CardPage::Inbox, 0, "", "Nessuna eQSL in questo gruppo."},
  };
  for (const auto& c : cases) EXPECT_EQ(empty_group_text(c.page, c.chip, c.search), c.text);
}

TEST(GroupChipShown, LastTwoChipsOnlyWhenUsed) {
  // The last two arguments are the chip's count and the chosen chip. With no cards, chip 4 is
  // shown on ToConfirm but hidden on SwlReports, so the first chip that can disappear depends on
  // the page; having a card or being chosen brings it back.
  EXPECT_TRUE(group_chip_shown(CardPage::ToConfirm, 4, 0, 0));
  EXPECT_FALSE(group_chip_shown(CardPage::ToConfirm, 5, 0, 0));
  EXPECT_TRUE(group_chip_shown(CardPage::ToConfirm, 5, 0, 5));
  EXPECT_FALSE(group_chip_shown(CardPage::SwlReports, 4, 0, 0));
  EXPECT_TRUE(group_chip_shown(CardPage::Inbox, 5, 1, 0));
  EXPECT_TRUE(group_chip_shown(CardPage::Inbox, 3, 0, 0));
}

TEST(ComparisonLabel, StateLogAndNarrowCut) {
  AccountData data;
  Card sent = testing::pending_card("IK1AA", 0);
  sent.sent_at = make_instant(2024, 5, 2);
  data.cards = {testing::pending_card("IK0AA", 0), sent};
  // One match per card, at the same index. The minutes in the label come from here, not from the
  // log, yet an empty log still wins over an exact match and gives "Manca il log".
  const std::vector<LogMatch> matches{{LogMatchKind::Exact, false, false, 0, 3}, {LogMatchKind::Exact, false, false, 0, 3}};
  EXPECT_EQ(comparison_label(CardPage::ToConfirm, data, 0, matches, {}, true).text, "Manca il log");
  data.log.push_back(testing::log_entry("IK0AA", 3));
  EXPECT_EQ(comparison_label(CardPage::ToConfirm, data, 0, matches, {}, true).text, "Nel tuo log, 3 min");
  EXPECT_EQ(comparison_label(CardPage::ToConfirm, data, 0, matches, {}, false).text, "Nel tuo log");
  // Card 1 has the same exact match as card 0, but its sent confirmation wins. The inbox shows the
  // card's state instead of the log comparison.
  EXPECT_EQ(comparison_label(CardPage::ToConfirm, data, 1, matches, {}, true).text, "Conferma inviata");
  EXPECT_EQ(comparison_label(CardPage::Inbox, data, 0, matches, {}, true).text, "Da confermare");
  // A match list left from other data reads as "not in the log" rather than reading past it.
  EXPECT_EQ(comparison_label(CardPage::ToConfirm, data, 0, {}, {}, true).text, "Non è nel tuo log");
}

TEST(ImageCell, FirstConditionWins) {
  Card c;
  EXPECT_EQ(image_cell(c, true, true).italian, "In arrivo");
  EXPECT_EQ(image_cell(c, false, true).italian, "In coda");
  c.image_error = "x";
  EXPECT_EQ(image_cell(c, false, false).italian, "Non c'è");
  c.image = "esempio";
  // The error set above is still there and both flags are on, so a stored image wins over all of
  // them.
  EXPECT_EQ(image_cell(c, true, true).italian, "Scaricata");
  EXPECT_EQ(image_cell(Card{}, false, false).italian, "");
}

TEST(CardPages, LanguageChangeReordersTheInboxStateColumn) {
  AppHarness h;
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    Card confirmed = testing::pending_card("IK0AA", 0);
    confirmed.confirm = Status::Confirmed;  // "Confermata" / "Confirmed"
    Card ignored = testing::pending_card("IK1AA", 1);
    ignored.ignored = true;  // "Ignorata" / "Ignored"
    Card waiting = testing::pending_card("IK2AA", 2);  // "Da confermare" / "To confirm"
    data.cards = {confirmed, ignored, waiting};
    ++state->data_version;
    return 0;
  });
  h.app.go_to_page(Page::Inbox);
  // Index 1 holds the inbox's own sort, apart from index 0 used by the page the app opens on;
  // column 5 is the state.
  h.app.sort_states[1] = {5, false};
  h.driver.step();
  const std::vector<std::string> italian = drawn_rows(h);
  // The data version is not raised here, so the language change alone has to renew the order.
  // Italian sorts Confermata, Da confermare, Ignorata; English sorts Confirmed, Ignored, To
  // confirm, which swaps the last two rows.
  set_language(Language::English);
  h.driver.step(2);
  const std::vector<std::string> english = drawn_rows(h);
  set_language(Language::Italian);
  EXPECT_EQ(italian, (std::vector<std::string>{"IK0AA", "IK2AA", "IK1AA"}));
  EXPECT_NE(english, italian);
}

}  // namespace
}  // namespace quiravel
