// What one frame costs the UI thread: an empty account, the sample data and the largest
// account (50,000 cards, 200,000 log entries), on a card page, the log page and a page without
// a table. With nothing changed a frame of the largest account should cost at most twice an
// empty account's: the rows and the comparison results are cached by the data version. After
// a change of the data the frame rebuilds the page cache and the rows.
#include <cstdio>
#include <memory>
#include <string>

#include "bench_util.hpp"
#include "demo/demo.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "ui/page_cache.hpp"
#include "ui/table_steps.hpp"

namespace {

using namespace quiravel;

}  // namespace

int main() {
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;

  auto empty_core = bench::make_demo_core(clocks);
  auto demo_core = bench::make_demo_core(clocks);
  {
    Locked st = demo_core->lock();
    open_sample_data(st, clocks->utc_now());
  }
  auto large_core = bench::make_demo_core(clocks);
  {
    Locked st = large_core->lock();
    st->account_data.edit() = bench::large_account();
    ++st->data_version;
  }
  App empty(empty_core, std::nullopt, std::nullopt);
  App demo(demo_core, std::nullopt, std::nullopt);
  App large(large_core, std::nullopt, std::nullopt);

  std::printf("frame of the UI thread, nothing changed (no renderer)\n");
  for (const Page page : {Page::ToConfirm, Page::SwlReports, Page::Inbox, Page::LogPage, Page::Downloads}) {
    const std::string name(page_label(page));
    const double e = bench::steady_frame_us(window, empty, *clocks, page);
    const double d = bench::steady_frame_us(window, demo, *clocks, page);
    const double l = bench::steady_frame_us(window, large, *clocks, page);
    bench::report(("  " + name + ": empty account").c_str(), e, "us", "(figure)", true);
    bench::report(("  " + name + ": sample data").c_str(), d, "us", "(figure)", true);
    bench::report(("  " + name + ": 50,000 cards, 200,000 QSOs").c_str(), l, "us", "<= 2x empty", l <= 2 * e);
  }

  std::printf("after a change of the data (largest account)\n");
  PageCache cache;
  const double rebuild = bench::best_seconds(5, [&] {
    Locked st = large_core->lock();
    ++st->data_version;
    refresh_page_cache(cache, st);
  });
  bench::report("  page-cache rebuild", rebuild * 1e3, "ms", "< 30 ms", rebuild < 0.030);
  for (const Page page : {Page::ToConfirm, Page::LogPage}) {
    large.go_to_page(page);
    window.frame(large, *clocks);
    const double changed = bench::best_seconds(5, [&] {
      {
        Locked st = large_core->lock();
        ++st->data_version;
      }
      window.frame(large, *clocks);
    });
    bench::report(("  frame with the rebuild, " + std::string(page_label(page))).c_str(), changed * 1e3, "ms",
                  "(figure)", true);
  }

  // The rows of "Posta in arrivo" (every card visible under its first chip) rebuilt once after
  // the user changes the chip, the sort or the search; the page cache stays as it is.
  std::printf("rebuild of the rows after a chip, sort or search change (50,000 cards)\n");
  large.go_to_page(Page::Inbox);
  window.frame(large, *clocks);
  const bench::RowChange changes[] = {
      {"  chip (Tutte <-> Senza immagine)", [](App& a, int i) { a.group_chips[1] = i % 2 == 0 ? 3 : 0; }},
      {"  sort (band <-> call)", [](App& a, int i) { a.sort_states[1] = {i % 2 == 0 ? 2u : 0u, false}; }},
      {"  sort (state label)", [](App& a, int i) { a.sort_states[1] = {5, i % 2 == 0}; }},
      {"  search (\"20m\" <-> \"2\")", [](App& a, int i) { a.search = i % 2 == 0 ? "20m" : "2"; }},
  };
  bench::report_row_changes(large, changes, [&] {
    Locked st = large_core->lock();
    refresh_card_rows(large, *st, CardPage::Inbox);
  }, 30.0);

  large.search.clear();
  large.group_chips[1] = 0;
  return 0;
}
