// The steps the frame runs for the current table: rebuild by key, selection, ticked rows and
// arrow keys, on an App without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/table_steps.hpp"
#include "ui_fixture.hpp"

namespace quiravel {
namespace {

using testing::log_entry;
using testing::pending_card;

// Runs the table steps in frame order on an App that shares its state with the test: the page
// cache is refreshed, the rows are rebuilt if their key changed, and then the selection is settled
// and moved. Card pages also select a first row, which the log leaves out. The tests change the
// search, sort or data between frames and read the outcome from the App. Every helper takes the
// state's lock itself, so the tests call them with no lock held.
class TableSteps : public ::testing::Test {
 protected:
  TableSteps() : core(testing::make_core()), app(core, std::nullopt, std::nullopt) {
    Locked state = core->lock();
    AccountData& data = state->account_data.edit();
    for (unsigned i = 0; i < 10; ++i) data.cards.push_back(pending_card("IK" + std::to_string(i) + "AA", i * 10));
    for (unsigned i = 0; i < 4; ++i) data.log.push_back(log_entry("DL" + std::to_string(i) + "ZZ", i * 10));
  }

  // One frame's steps on the current card page, or on the log.
  std::optional<GroupCounts> card_frame(int arrow = 0) {
    Locked state = core->lock();
    refresh_page_cache(app.page_cache, state);
    const CardPage page = app.page == Page::SwlReports ? CardPage::SwlReports
                          : app.page == Page::Inbox     ? CardPage::Inbox
                                                        : CardPage::ToConfirm;
    // Comes before the selection steps because they work on the rows it leaves in the App. It
    // returns counts only when it rebuilt the rows, which is how the tests tell a rebuild from a
    // kept list.
    auto counts = refresh_card_rows(app, *state, page);
    select_first_row(app, *state);
    move_selection(app, *state, arrow);
    return counts;
  }
  void log_frame(int arrow = 0) {
    Locked state = core->lock();
    refresh_page_cache(app.page_cache, state);
    refresh_log_rows(app, *state);
    move_selection(app, *state, arrow);
  }
  std::string key_of_card(std::size_t i) {
    Locked state = core->lock();
    return qso_match_key(state->account_data->cards[i].qso);
  }
  // Takes a place in the displayed rows, whereas key_of_card takes a position in the stored cards.
  // The row must exist, and the rows must have been built for the current page, since the page
  // decides which list they index.
  std::string key_of_row(std::size_t row) {
    Locked state = core->lock();
    const auto& d = *state->account_data;
    return qso_match_key(app.page == Page::LogPage ? d.log[app.rows[row]].qso : d.cards[app.rows[row]].qso);
  }

  // Declared before the App because members are initialised in this order and the App is
  // constructed from it.
  std::shared_ptr<SharedState> core;
  App app;
};

TEST_F(TableSteps, FirstVisibleRowIsSelectedNewestFirst) {
  const auto counts = card_frame();
  ASSERT_TRUE(counts);
  EXPECT_EQ((*counts)[0], 10u);  // "Tutte"
  EXPECT_EQ((*counts)[4], 10u);  // "Non nel log": nothing in the log matches
  ASSERT_EQ(app.rows.size(), 10u);
  EXPECT_EQ(app.rows.front(), 9u);
  EXPECT_EQ(app.selected, key_of_card(9));
  EXPECT_FALSE(card_frame());  // nothing changed: the rows are kept, no counts computed
}

TEST_F(TableSteps, RowsFollowTheirKey) {
  card_frame();
  const std::string first_key = app.rows_key;
  // The data version closes the key, so a frame notices changed data only through a new version.
  EXPECT_EQ(first_key, "0/0//1/true/" + std::to_string(core->lock()->data_version));
  app.sort_states[0] = SortState{0, false};
  EXPECT_TRUE(card_frame());
  EXPECT_EQ(app.rows.front(), 0u);  // IK0AA first by call
  {
    Locked state = core->lock();
    state->account_data.edit().cards[0].ignored = true;
    // Without this step the key would stay the same and the ignored card would remain listed; with
    // it the rows go from 10 to 9.
    ++state->data_version;
  }
  EXPECT_TRUE(card_frame());
  EXPECT_EQ(app.rows.size(), 9u);
}

TEST_F(TableSteps, SearchHidingTheSelectionMovesItToTheFirstVisibleRow) {
  card_frame();
  app.selected = key_of_card(5);
  app.search = "ik3";
  card_frame();
  ASSERT_EQ(app.rows, (std::vector<std::size_t>{3}));
  EXPECT_EQ(app.selected, key_of_card(3));
  // No card matches, so there is no first row to fall back on and the selection is cleared.
  app.search = "nessuno";
  card_frame();
  EXPECT_TRUE(app.rows.empty());
  EXPECT_FALSE(app.selected);
}

// Hiding a row removes its tick for good: clearing the search brings card 2 back into the rows,
// but not its tick.
TEST_F(TableSteps, TickedRowsHiddenBySearchStayUnticked) {
  card_frame();
  app.chosen_rows = {key_of_card(1), key_of_card(2)};
  app.search = "ik1";
  card_frame();
  EXPECT_EQ(app.chosen_rows, (KeySet{key_of_card(1)}));
  app.search.clear();
  card_frame();
  EXPECT_EQ(app.chosen_rows, (KeySet{key_of_card(1)}));
}

TEST_F(TableSteps, ArrowsMoveWithinTheRows) {
  card_frame();  // 10 rows, row 0 selected
  const struct {
    std::optional<std::size_t> selected_row;  // none: nothing selected; 99: a hidden key
    int step;
    std::size_t expected_row;
  } rows[] = {
      {9, 1, 9}, {0, -1, 0}, {4, 1, 5}, {4, -1, 3}, {std::nullopt, 1, 0}, {std::nullopt, -1, 0}, {99, 1, 0},
  };
  // Steps stop at both ends: row 9 down stays at 9 and row 0 up stays at 0. With nothing selected,
  // or a key that no row has, either direction lands on row 0.
  for (const auto& r : rows) {
    app.scroll_to_selected = false;
    if (!r.selected_row) {
      app.selected.reset();
    } else {
      app.selected = *r.selected_row == 99 ? std::string("NOBODY|x") : key_of_row(*r.selected_row);
    }
    {
      Locked state = core->lock();
      // Called directly, because a whole card frame would first select a row and so hide the case
      // of no selection.
      move_selection(app, *state, r.step);
    }
    // The scroll request is made even where the selection stays put, as at row 9 going down.
    EXPECT_TRUE(app.scroll_to_selected);
    EXPECT_EQ(app.selected, key_of_row(r.expected_row)) << r.step;
  }
}

TEST_F(TableSteps, LogKeepsAHiddenSelectionAndArrowsStartAtTheTop) {
  // The page is changed before the first frame, so that the rows and key_of_row both refer to the
  // log.
  app.go_to_page(Page::LogPage);
  log_frame();
  EXPECT_FALSE(app.selected);  // never chosen automatically on the log
  app.selected = key_of_row(2);
  app.search = "dl1";
  log_frame();
  ASSERT_EQ(app.rows.size(), 1u);
  EXPECT_TRUE(app.selected);  // hidden, but kept
  log_frame(1);
  EXPECT_EQ(app.selected, key_of_row(0));
}

}  // namespace
}  // namespace quiravel
