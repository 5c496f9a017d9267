// The page cache of the window: a rebuild after a change of the account's data (the frame that
// follows an image download, an inbox sync or an import), and a frame in which nothing changed.
// The largest account we plan for: 50,000 cards and a 200,000-entry log.

#include <cstdio>

#include "app/page_cache.hpp"
#include "bench_util.hpp"
#include "core/shared_state.hpp"
#include "large_account.hpp"
#include "model/keys.hpp"

int main() {
  using namespace quiravel;
  using namespace quiravel::bench;
  print_machine_load();

  const AccountData account = large_account();
  // No image queued, a few, and the account's whole queue (a fifth of the cards).
  for (const std::size_t queued : {std::size_t{0}, std::size_t{2'000}, account.queue.size()}) {
    CoreState core;
    core.account_data = account;
    KeyQueue& queue = core.account_data.edit().queue;
    while (queue.size() > queued) queue.pop_back();
    SharedState shared(std::move(core), Services{});
    Locked state = shared.lock();
    PageCache cache;

    constexpr int runs = 15;
    const Timing rebuild = time_runs(runs, [&] {
      state->data_version += 1;
      state->log_version += 1;
      refresh_page_cache(cache, state);
    });
    const Timing cards_rebuild = time_runs(runs, [&] {
      state->data_version += 1;
      refresh_page_cache(cache, state);
    });
    const double unchanged = best_seconds(runs, [&] {
      for (int i = 0; i < 1000; ++i) {
        refresh_page_cache(cache, state);
        keep(cache);
      }
    }) / 1000;
    const double queued_part = best_seconds(runs, [&] { keep(queued_card_positions(*state->account_data)); });
    // The queued cards as a full key index of the cards would find them.
    const double by_key_index = best_seconds(runs, [&] {
      const KeyMap index = card_key_index(state->account_data->cards);
      std::unordered_set<std::size_t> queued_cards;
      for (const std::string& key : state->account_data->queue) {
        if (const auto it = index.find(key); it != index.end()) queued_cards.insert(it->second);
      }
      keep(queued_cards);
    });

    std::printf("%zu cards, %zu log entries, %zu keys queued: %llu to confirm, %llu reports, %zu queued cards\n",
                state->account_data->cards.size(), state->account_data->log.size(), state->account_data->queue.size(),
                static_cast<unsigned long long>(cache.to_confirm_count),
                static_cast<unsigned long long>(cache.swl_to_confirm_count), cache.queued_cards.size());
    report_timing("page-cache rebuild, cards and log changed", rebuild, 1e3, "ms", "< 16 ms", rebuild.median < 0.016);
    report_timing("page-cache rebuild, cards changed (log kept)", cards_rebuild, 1e3, "ms", "< 16 ms",
                  cards_rebuild.median < 0.016);
    report("refresh with nothing changed", unchanged * 1e9, "ns", "(figure)", true);
    report("pass over the cards alone (runs beside the comparisons)", queued_part * 1e3, "ms", "(figure)", true);
    report("queued cards through a full key index (not used)", by_key_index * 1e3, "ms", "(peer)", true);
  }
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peak_rss_bytes()) / 1e6);
  return 0;
}
