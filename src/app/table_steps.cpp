#include "app/table_steps.hpp"

#include <algorithm>
#include <vector>

#include "model/parallel.hpp"

namespace quiravel {
namespace {

void append_sort(std::string& key, const App& app, TableIndex t) {
  const SortState& sort = app.sort_states[static_cast<std::size_t>(t)];
  key += '/';
  key += std::to_string(sort.column);
  key += sort.descending ? "/true" : "/false";
}

// Writes the match key of the row at `position` of `rows` into `out`.
void set_row_key(std::string& out, const App& app, const CoreState& state, std::size_t position) {
  out.clear();
  const AccountData& data = *state.account_data;
  const std::size_t i = app.rows[position];
  if (app.page == Page::LogPage) {
    if (i < data.log.size()) append_qso_match_key(out, data.log[i].qso);
  } else if (i < data.cards.size()) {
    append_qso_match_key(out, data.cards[i].qso);
  }
}

std::string row_key(const App& app, const CoreState& state, std::size_t position) {
  std::string out;
  set_row_key(out, app, state, position);
  return out;
}

// The visible rows in the table's order: the order keys are taken out once and sorted stably.
std::vector<std::size_t> sorted_rows(std::vector<RowOrderKey> keys, OrderBy by, bool descending) {
  stable_sort_rows(keys, by, descending);
  std::vector<std::size_t> rows;
  rows.reserve(keys.size());
  for (const RowOrderKey& k : keys) rows.push_back(k.position);
  return rows;
}

// Stores the rebuilt rows, then drops the ticked keys (and, on card pages, the selection) that
// no visible row has. Only the keys that are ticked or selected are looked for, so a rebuild
// with nothing ticked makes no key at all. `append_key` writes the match key of a row.
template <class AppendKey>
void store_rows(App& app, std::string key, std::vector<std::size_t> rows, AppendKey append_key,
                bool clear_hidden_selection) {
  app.rows_key = std::move(key);
  app.rows = std::move(rows);
  ++app.rows_generation;
  app.rows_edit_serial = app.page_cache.edit_serial;
  const bool check_selected = clear_hidden_selection && app.selected.has_value();
  if (app.chosen_rows.empty() && !check_selected) return;
  const std::size_t wanted =
      app.chosen_rows.size() + (check_selected && !app.chosen_rows.contains(*app.selected) ? 1 : 0);
  KeySet found;
  std::string row_key;
  for (const std::size_t position : app.rows) {
    row_key.clear();
    append_key(row_key, position);
    if (app.chosen_rows.contains(row_key) || (check_selected && row_key == *app.selected)) {
      found.insert(row_key);
      if (found.size() == wanted) break;
    }
  }
  std::erase_if(app.chosen_rows, [&](const std::string& k) { return !found.contains(k); });
  if (check_selected && !found.contains(*app.selected)) app.selected.reset();
}

}  // namespace

std::string card_rows_key(const App& app, CardPage page, std::uint64_t cards_generation) {
  const TableIndex t = card_table_index(page);
  std::string key = std::to_string(static_cast<unsigned>(t));
  key += '/';
  key += std::to_string(app.group_chips[static_cast<std::size_t>(t)]);
  key += '/';
  key += app.search;
  append_sort(key, app, t);
  key += '/';
  key += std::to_string(cards_generation);
  return key;
}

std::string log_rows_key(const App& app, std::uint64_t log_version, std::uint64_t answers_generation) {
  std::string key = "log/";
  key += std::to_string(app.group_chips[static_cast<std::size_t>(TableIndex::Log)]);
  key += '/';
  key += app.search;
  append_sort(key, app, TableIndex::Log);
  key += '/';
  key += std::to_string(log_version);
  key += '/';
  key += std::to_string(answers_generation);
  return key;
}

namespace {

// The cards updated one by one since the rows were made, or none when the rows are too far
// behind (the page cache no longer remembers every such card).
std::optional<std::vector<std::size_t>> edited_since(const PageCache& cache, std::uint64_t serial) {
  if (serial == cache.edit_serial) return std::vector<std::size_t>{};
  if (cache.edits.empty() || cache.edits.front().serial > serial + 1) return std::nullopt;
  std::vector<std::size_t> cards;
  for (const CardEdit& e : cache.edits) {
    if (e.serial > serial) cards.push_back(e.position);
  }
  std::sort(cards.begin(), cards.end());
  cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  return cards;
}

// Takes each of `cards` out of the rows and puts it back where it now belongs, when it still
// belongs: the rows then equal a rebuild (the order is the sort's, ties in card order). A card
// that left the rows leaves the ticked rows and the selection too.
void patch_card_rows(App& app, const CoreState& state, CardPage page, const std::vector<std::size_t>& cards) {
  const TableIndex t = card_table_index(page);
  const AccountData& data = *state.account_data;
  const CardRowContext ctx{page, app.group_chips[static_cast<std::size_t>(t)], data.cards,
                           app.page_cache.log_matches, app.page_cache.swl_matches};
  const std::vector<std::string> words = search_words(app.search);
  const SortState sort = app.sort_states[static_cast<std::size_t>(t)];
  const OrderBy by = card_order_by(page, sort.column);
  std::vector<std::size_t>& rows = app.rows;
  // First every such card out (its place is its old one, which says nothing now), then each
  // back where it belongs among rows that are all in order.
  std::vector<std::size_t> shown;  // `cards` is sorted
  std::erase_if(rows, [&](std::size_t r) {
    if (!std::binary_search(cards.begin(), cards.end(), r)) return false;
    shown.push_back(r);
    return true;
  });
  std::sort(shown.begin(), shown.end());
  for (const std::size_t card : cards) {
    if (card_row_visible(ctx, words, card)) {
      const RowOrderKey key = card_order_key(ctx, sort.column, card);
      const auto place = std::partition_point(rows.begin(), rows.end(), [&](std::size_t r) {
        const RowOrderKey other = card_order_key(ctx, sort.column, r);
        return order_before(other, key, by, sort.descending) ||
               (!order_before(key, other, by, sort.descending) && r < card);
      });
      rows.insert(place, card);
    } else if (std::binary_search(shown.begin(), shown.end(), card)) {
      const std::string gone = qso_match_key(data.cards[card].qso);
      app.chosen_rows.erase(gone);
      if (app.selected == gone) app.selected.reset();
    }
  }
  ++app.rows_generation;
}

}  // namespace

std::optional<GroupCounts> refresh_card_rows(App& app, const CoreState& state, CardPage page) {
  if (app.rows_language != current_language()) {
    app.rows_language = current_language();
    app.rows_key.clear();
  }
  const PageCache& cache = app.page_cache;
  const GroupCounts& counts = cache.group_counts[static_cast<std::size_t>(page)];
  std::string key = card_rows_key(app, page, cache.generation);
  if (key == app.rows_key) {
    if (app.rows_edit_serial == cache.edit_serial) return std::nullopt;
    if (const auto cards = edited_since(cache, app.rows_edit_serial)) {
      patch_card_rows(app, state, page, *cards);
      app.rows_edit_serial = cache.edit_serial;
      return counts;
    }
  }
  const TableIndex t = card_table_index(page);
  const AccountData& data = *state.account_data;
  const CardRowContext ctx{page, app.group_chips[static_cast<std::size_t>(t)], data.cards,
                           cache.log_matches, cache.swl_matches};
  const std::vector<std::string> words = search_words(app.search);
  const SortState sort = app.sort_states[static_cast<std::size_t>(t)];
  // The groups are told by the page cache's facts, so only the cards in the chip's group are
  // read (for the search and their order); tens of thousands of cards are read on a few threads.
  const bool have_facts = cache.facts.size() == data.cards.size();
  const std::uint64_t chip = app.group_chips[static_cast<std::size_t>(t)];
  std::vector<std::vector<RowOrderKey>> parts(range_count(data.cards.size(), cards_per_thread));
  for_each_range(data.cards.size(), cards_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::vector<RowOrderKey>& mine = parts[part];
    for (std::size_t i = first; i < last; ++i) {
      if (have_facts) {
        if (chip >= card_group_count) return;
        const unsigned bits = card_group_bits(page, cache.facts[i], log_match_at(cache.log_matches, i).kind,
                                              swl_match_at(cache.swl_matches, i).kind);
        if (((bits >> chip) & 1u) == 0 || !record_matches_search(data.cards[i].qso, words)) continue;
      } else if (!card_row_visible(ctx, words, i)) {
        continue;
      }
      mine.push_back(card_order_key(ctx, sort.column, i));
    }
  });
  std::vector<RowOrderKey> keys = std::move(parts.front());
  for (std::size_t part = 1; part < parts.size(); ++part) keys.insert(keys.end(), parts[part].begin(), parts[part].end());
  std::vector<std::size_t> rows = sorted_rows(std::move(keys), card_order_by(page, sort.column), sort.descending);
  store_rows(
      app, std::move(key), std::move(rows),
      [&](std::string& key_out, std::size_t i) { append_qso_match_key(key_out, data.cards[i].qso); }, true);
  return counts;
}

void select_first_row(App& app, const CoreState& state) {
  if (app.selected || app.rows.empty()) return;
  app.selected = row_key(app, state, 0);
}

void refresh_log_rows(App& app, const CoreState& state) {
  std::string key = log_rows_key(app, state.log_version, app.page_cache.answers_generation);
  if (key == app.rows_key) return;
  const AccountData& data = *state.account_data;
  const std::uint64_t chip = app.group_chips[static_cast<std::size_t>(TableIndex::Log)];
  const std::vector<LogAnswer>& answers = app.page_cache.answers;
  const std::vector<std::string> words = search_words(app.search);
  const SortState sort = app.sort_states[static_cast<std::size_t>(TableIndex::Log)];
  std::vector<std::size_t> rows = visible_log_rows(data.log, chip, answers, words);
  rows = sort_log_rows(std::move(rows), app.page_cache.log_order, data.log, answers, sort,
                       app.page_cache.log_index.by_time());
  store_rows(
      app, std::move(key), std::move(rows),
      [&](std::string& out, std::size_t i) { append_qso_match_key(out, data.log[i].qso); }, false);
}

std::optional<std::size_t> selected_row_position(App& app, const CoreState& state) {
  if (!app.selected) return std::nullopt;
  SelectedRowMemo& memo = app.selected_memo;
  if (memo.rows_generation != app.rows_generation || memo.selected != *app.selected) {
    memo.rows_generation = app.rows_generation;
    memo.selected = *app.selected;
    memo.position.reset();
    std::string key;
    for (std::size_t p = 0; p < app.rows.size(); ++p) {
      set_row_key(key, app, state, p);
      if (key == *app.selected) {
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
    const auto moved = static_cast<long long>(*p) + step;
    target = moved < 0 ? 0 : std::min(static_cast<std::size_t>(moved), app.rows.size() - 1);
  }
  app.selected = row_key(app, state, target);
  app.scroll_to_selected = true;
}

}  // namespace quiravel
