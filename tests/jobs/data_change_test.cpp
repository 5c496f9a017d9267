// While a job runs, nothing replaces the data it works for: its result would be dropped, and
// what it had already done at the service (an image fetched, contacts uploaded) would be lost.

#include "jobs_fixture.hpp"

#include "core/accounts.hpp"
#include "demo/demo.hpp"
#include "model/keys.hpp"

namespace quiravel::testing {
namespace {

const Qso cw = qso("I2XYZ", make_date_time(2024, 3, 5, 14, 7), "80m", "CW");

TEST_F(JobsTest, TheDataStayWhileAJobRuns) {
  const struct {
    const char* what;
    bool upload;  // an upload confirming the card, else the card's image
  } rows[] = {{"image", false}, {"upload", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CoreState s = base_state();
    s.settings.accounts.push_back(Account{"N1CALL", ""});
    s.account_data.edit().cards = {card(cw, Status::Unconfirmed)};
    if (row.upload) {
      s.upload_queue.push_back(PendingUpload{cw, qso_match_key(cw)});
    } else {
      s.account_data.edit().queue = {qso_match_key(cw)};
    }
    start(std::move(s));
    int tries = 0;
    client->during_call = [&] {
      Locked st = lock();
      EXPECT_EQ(enter_sample_data(st, now()), DemoEntry::JobRunning);
      EXPECT_FALSE(switch_account(st, 1));
      EXPECT_FALSE(reload_from_disk(st));
      ++tries;
    };
    ASSERT_TRUE(run_next_job());
    EXPECT_EQ(tries, 1);
    Locked st = lock();
    EXPECT_FALSE(st->demo_mode);
    EXPECT_EQ(st->settings.active, 0u);
    const Card& c = st->account_data->cards.front();
    EXPECT_EQ(c.qso, cw);
    if (row.upload) {
      EXPECT_TRUE(c.sent_at);
    } else {
      EXPECT_TRUE(c.image);
    }
  }
}

}  // namespace
}  // namespace quiravel::testing
