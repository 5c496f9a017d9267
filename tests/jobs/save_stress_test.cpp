// The worker (jobs and periodic saves) against a window that, frame after frame, adds and
// changes cards, queues images and uploads, switches accounts and enters and leaves the sample
// data, for a few seconds. Run under the thread and address sanitizers, it shows that no frame
// reads freed or racing memory; at the end every card added reached its account's archive and
// the final save wrote everything.

#include "jobs_fixture.hpp"

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "model/keys.hpp"
#include "model/records_json.hpp"
#include "platform/files.hpp"

namespace quiravel::testing {
namespace {

using Clock = std::chrono::steady_clock;

class SaveStress : public JobsTest {
 protected:
  // One frame of the window: draws from the data, holding a reference, and sometimes clicks.
  void frame(std::mt19937_64& rng, std::uint64_t number) {
    Locked st = lock();
    const CardList& cards = st->account_data->cards;
    const Card* shown = cards.empty() ? nullptr : &cards[rng() % cards.size()];
    const std::string shown_call = shown != nullptr ? shown->qso.call : std::string();
    const std::size_t active = st->settings.active;
    const bool demo = st->demo_mode;
    const unsigned roll = static_cast<unsigned>(rng() % 100);

    if (roll < 55) {
      // A click that changes the data: a new card, another one changed, an image queued.
      AccountData& data = st->account_data.edit();
      if (!data.cards.empty()) data.cards[rng() % data.cards.size()].ignored = rng() % 2 == 0;
      // The frame goes on drawing with the reference it took before its click (a new card, as
      // with any vector, may move the last few).
      if (shown != nullptr) {
        EXPECT_EQ(shown->qso.call, shown_call);
      }
      const std::string call = "F" + std::to_string(number);
      const Qso q = qso(call, make_date_time(2024, 1, 1, 12, static_cast<unsigned>(number % 60)));
      data.cards.push_back(card(q, Status::Unconfirmed));
      if (!demo) added_[active].insert(call);
      st->data_version += 1;
      st->archive_dirty = true;
      if (roll < 10) queue_image(st, qso_match_key(q), false);
      if (roll < 3) st->upload_queue.push_back(PendingUpload{q, qso_match_key(q)});
    } else if (roll < 62) {
      (void)switch_account(st, (active + 1) % 2);
    } else if (roll < 65 && !demo) {
      (void)enter_sample_data(st, clocks->utc_now());
    } else if (roll < 75 && demo) {
      (void)reload_from_disk(st);
    } else if (roll < 80) {
      st->settings.auto_sync_hours = static_cast<std::uint32_t>(rng() % 24);
      st->settings_dirty = true;
    } else if (shown != nullptr) {
      EXPECT_EQ(shown->qso.call, shown_call);
    }
  }

  std::map<std::size_t, std::set<std::string>> added_;  // cards added, by account
};

TEST_F(SaveStress, NoChangeIsLost) {
  CoreState s = base_state();
  s.settings.accounts.push_back(Account{"N1CALL", ""});
  auto passwords = std::make_shared<MemoryPasswordStore>();
  ASSERT_TRUE(passwords->write("N0CALL", "segreta"));
  ASSERT_TRUE(passwords->write("N1CALL", "segreta"));
  shared = std::make_unique<SharedState>(std::move(s), Services{clocks, passwords, root / "Documenti"});
  {
    Locked st = lock();
    st->settings_dirty = true;  // the settings on disk name both accounts, for the reloads
    save_dirty_state(st);
  }

  std::thread worker([this] {
    WorkerMemory memory = start_worker_memory(*shared);
    while (worker_cycle(env, *shared, *client, memory)) {
    }
  });
  std::mt19937_64 rng(5);
  const auto until = Clock::now() + std::chrono::seconds(3);
  std::uint64_t frames = 0;
  while (Clock::now() < until) {
    frame(rng, frames++);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  lock()->quit_requested = true;
  worker.join();

  // The window closes: out of the sample data first, then the final save.
  {
    Locked st = lock();
    if (st->demo_mode) {
      ASSERT_TRUE(reload_from_disk(st));
    }
    save_dirty_state(st);
    EXPECT_FALSE(st->archive_dirty || st->settings_dirty);
    EXPECT_EQ(account_data_from_json(read_whole_file(*archive_path(*st)).value()).value(), st->account_data.get());
  }
  std::size_t checked = 0;
  for (const auto& [account, calls] : added_) {
    const fs::path path = root / "dati" / ("archivio-N" + std::to_string(account) + "CALL.json");
    const auto archive = account_data_from_json(read_whole_file(path).value());
    ASSERT_TRUE(archive) << path;
    std::set<std::string> on_disk;
    for (const Card& c : archive->cards) on_disk.insert(c.qso.call);
    for (const std::string& call : calls) {
      EXPECT_TRUE(on_disk.count(call)) << call << " lost from account " << account;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u) << frames << " frames";
}

}  // namespace
}  // namespace quiravel::testing
