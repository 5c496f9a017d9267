/*
 * Keeps the visible rows of the current table, its ticked rows and its selection in step with the
 * data. A refresh function builds a text key from what the rows depend on and rebuilds them just
 * when it differs from app.rows_key; selecting and moving then work on the rows left in `app`. The
 * page cache must be brought up to date before a refresh, since rows built from old match lists
 * would be kept under the new key. One rows_key and one rows list serve all the tables, so
 * changing table also forces a rebuild.
 */
#include "ui/table_steps.hpp"

#include <algorithm>
#include <vector>

namespace quiravel {
namespace {

void append_sort_and_version(std::string& key, const App& app, TableIndex t, std::uint64_t data_version) {
  const SortState& sort = app.sort_states[static_cast<std::size_t>(t)];
  key += '/';
  key += std::to_string(sort.column);
  key += sort.descending ? "/true/" : "/false/";
  key += std::to_string(data_version);
}

// The match key of the row at `position` of `rows`.
std::string row_key(const App& app, const CoreState& state, std::size_t position) {
  // `position` counts visible rows, while app.rows[position] counts cards or log entries; app.page
  // says which list it points into. The caller must keep `position` below app.rows.size().
  const AccountData& data = *state.account_data;
  const std::size_t i = app.rows[position];
  if (app.page == Page::LogPage) return i < data.log.size() ? qso_match_key(data.log[i].qso) : std::string();
  return i < data.cards.size() ? qso_match_key(data.cards[i].qso) : std::string();
}

// Stores the rebuilt rows, then drops the ticked keys (and, on card pages, the selection)
// that no visible row has. `add_keys` puts the keys of the rows into a set.
template <class AddKeys>
void store_rows(App& app, std::string key, std::vector<std::size_t> rows, AddKeys add_keys,
                bool clear_hidden_selection) {
  // Key and rows are replaced together, because the key is what vouches for the positions. The
  // rows must be in `app` before add_keys reads them below.
  app.rows_key = std::move(key);
  app.rows = std::move(rows);
  KeySet visible;
  visible.reserve(app.rows.size());
  add_keys(visible, app.rows);
  // Ticks are held as match keys rather than positions, so they survive a new sort order and go
  // when their row is filtered out.
  std::erase_if(app.chosen_rows, [&](const std::string& k) { return !visible.contains(k); });
  if (clear_hidden_selection && app.selected && !visible.contains(*app.selected)) app.selected.reset();
}

}  // namespace

// Whatever changes the rows must be part of this key, or a stale list would stay on screen. Table
// 0 with chip 2, search "ik", column 1 descending and data version 7 gives "0/2/ik/1/true/7".
std::string card_rows_key(const App& app, CardPage page, std::uint64_t data_version) {
  const TableIndex t = card_table_index(page);
  std::string key = std::to_string(static_cast<unsigned>(t));
  key += '/';
  key += std::to_string(app.group_chips[static_cast<std::size_t>(t)]);
  key += '/';
  key += app.search;
  append_sort_and_version(key, app, t, data_version);
  return key;
}

std::string log_rows_key(const App& app, std::uint64_t data_version) {
  // Card tables start with a number, so a log key can't equal a card key.
  std::string key = "log/";
  key += std::to_string(app.group_chips[static_cast<std::size_t>(TableIndex::Log)]);
  key += '/';
  key += app.search;
  append_sort_and_version(key, app, TableIndex::Log, data_version);
  return key;
}

// state.account_data must be set by the time a rebuild is due, as it is dereferenced unchecked.
std::optional<GroupCounts> refresh_card_rows(App& app, const CoreState& state, CardPage page) {
  std::string key = card_rows_key(app, page, state.data_version);
  if (key == app.rows_key) return std::nullopt;
  const TableIndex t = card_table_index(page);
  const AccountData& data = *state.account_data;
  const CardRowContext ctx{page, app.group_chips[static_cast<std::size_t>(t)], data.cards,
                           app.page_cache.log_matches, app.page_cache.swl_matches};
  const std::vector<std::string> words = search_words(app.search);
  std::vector<std::size_t> rows;
  // Positions are gathered in rising order, and the stable sort keeps that order for rows that
  // compare equal.
  for (std::size_t i = 0; i < data.cards.size(); ++i) {
    if (card_row_visible(ctx, words, i)) rows.push_back(i);
  }
  const SortState sort = app.sort_states[static_cast<std::size_t>(t)];
  std::stable_sort(rows.begin(), rows.end(),
                   [&](std::size_t a, std::size_t b) { return compare_card_rows(ctx, sort, a, b); });
  const std::vector<std::uint64_t> counts = card_group_counts(page, 0, card_group_count, data.cards,
                                                              app.page_cache.log_matches, app.page_cache.swl_matches);
  // Starts as zeros, so a group that card_group_counts gives no count for reads 0, and surplus
  // counts are cut off.
  GroupCounts out{};
  std::copy_n(counts.begin(), std::min(counts.size(), out.size()), out.begin());

  store_rows(
      app, std::move(key), std::move(rows),
      [&](KeySet& keys, const std::vector<std::size_t>& r) { add_card_keys_to_set(keys, r, data.cards); }, true);
  return out;
}

// Needs the rows to be refreshed first, and leaves an existing selection alone. The selection is
// stored as a match key, like the ticks.
void select_first_row(App& app, const CoreState& state) {
  if (app.selected || app.rows.empty()) return;
  app.selected = row_key(app, state, 0);
}

void refresh_log_rows(App& app, const CoreState& state) {
  std::string key = log_rows_key(app, state.data_version);
  if (key == app.rows_key) return;
  const AccountData& data = *state.account_data;
  const std::uint64_t chip = app.group_chips[static_cast<std::size_t>(TableIndex::Log)];
  const std::vector<LogAnswer>& answers = app.page_cache.answers;
  const std::vector<std::string> words = search_words(app.search);
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < data.log.size(); ++i) {
    if (log_row_visible(i, chip, answers, data.log, words)) rows.push_back(i);
  }
  const SortState sort = app.sort_states[static_cast<std::size_t>(TableIndex::Log)];
  std::stable_sort(rows.begin(), rows.end(),
                   [&](std::size_t a, std::size_t b) { return compare_log_rows(data.log, answers, sort, a, b); });
  // The false keeps a selection that the filter has hidden; the ticks are cut to the visible rows
  // all the same.
  store_rows(
      app, std::move(key), std::move(rows),
      [&](KeySet& keys, const std::vector<std::size_t>& r) { add_log_keys_to_set(keys, r, data.log); }, false);
}

// The search builds a key for each row until one fits, so its result is kept until the rows key or
// the selection changes. Not finding the row is remembered too. Where several rows share the key,
// the first one counts.
std::optional<std::size_t> selected_row_position(App& app, const CoreState& state) {
  if (!app.selected) return std::nullopt;
  SelectedRowMemo& memo = app.selected_memo;
  if (memo.rows_key != app.rows_key || memo.selected != *app.selected) {
    memo.rows_key = app.rows_key;
    memo.selected = *app.selected;
    memo.position.reset();
    for (std::size_t p = 0; p < app.rows.size(); ++p) {
      if (row_key(app, state, p) == *app.selected) {
        memo.position = p;
        break;
      }
    }
  }
  return memo.position;
}

void move_selection(App& app, const CoreState& state, int step) {
  if (step == 0 || app.rows.empty()) return;
  std::size_t target = 0;
  if (const auto p = selected_row_position(app, state)) {
    // Signed arithmetic lets a step above the first row go below zero instead of wrapping round.
    // With 10 rows, row 2 moved by -5 gives -3 and is held at 0; row 8 moved by 5 gives 13 and is
    // held at 9.
    const auto moved = static_cast<long long>(*p) + step;
    target = moved < 0 ? 0 : std::min(static_cast<std::size_t>(moved), app.rows.size() - 1);
  }
  app.selected = row_key(app, state, target);
  app.scroll_to_selected = true;
}

}  // namespace quiravel
