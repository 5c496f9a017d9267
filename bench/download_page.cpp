// The download page with the largest account (50,000 cards): a frame with 50,000 keys in the
// image queue should cost at most twice a frame with an empty queue, because the queue list
// builds only the rows in view; the filter's option lists are built again only when their key
// changes, so a steady frame pays one key text for them.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench_util.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "model/keys.hpp"
#include "pages/downloads/filter_options.hpp"
#include "platform/memory_password_store.hpp"
#include "widgets/registry.hpp"

namespace {

using namespace quiravel;

std::shared_ptr<SharedState> large_core(std::shared_ptr<Clocks> clocks, bool full_queue) {
  CoreState st;
  st.demo_mode = true;  // nothing is saved
  st.account_data.edit() = bench::large_account();
  auto& data = st.account_data.edit();
  data.queue.clear();
  if (full_queue) {
    for (const Card& c : data.cards) data.queue.push_back(qso_match_key(c.qso));
  }
  return std::make_shared<SharedState>(std::move(st),
                                       Services{std::move(clocks), std::make_shared<MemoryPasswordStore>(), {}});
}

}  // namespace

int main() {
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;
  ImGui::GetIO().DisplaySize = {1280.0f, 1800.0f};  // the queue list in view

  auto empty_core = large_core(clocks, false);
  auto full_core = large_core(clocks, true);
  App empty(empty_core, std::nullopt, std::nullopt);
  App full(full_core, std::nullopt, std::nullopt);

  std::printf("download page, 50,000 cards (no renderer)\n");
  const double e = bench::steady_frame_us(window, empty, *clocks, Page::Downloads);
  const double f = bench::steady_frame_us(window, full, *clocks, Page::Downloads);
  bench::report("  frame, empty queue", e, "us", "(figure)", true);
  bench::report("  frame, 50,000 queued keys", f, "us", "<= 2x empty queue", f <= 2 * e);
  std::size_t rows = 0;
  for (const WidgetRecord& r : widget_registry().records()) rows += r.label == "Togli" ? 1 : 0;
  bench::report("  queue rows built in a frame", static_cast<double>(rows), "rows", "the rows in view (<= 12)",
                rows > 0 && rows <= 12);

  std::optional<FilterOptions> options;
  Locked st = full_core->lock();
  refresh_filter_options(options, st);
  const double steady = bench::best_seconds(2000, [&] { refresh_filter_options(options, st); });
  const double rebuild = bench::best_seconds(5, [&] {
    ++st->data_version;
    refresh_filter_options(options, st);
  });
  bench::report("  option lists, key unchanged", steady * 1e6, "us", "< 5 us", steady < 5e-6);
  bench::report("  option lists, rebuilt after a data change", rebuild * 1e3, "ms", "(figure)", true);
  return 0;
}
