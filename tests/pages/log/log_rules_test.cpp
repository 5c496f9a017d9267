// The log page's rules without a window: the answer badge, the outbox button, the chip counts,
// the summary of visible and ticked rows and the send button built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/log/log_rules.hpp"
#include "ui_fixture.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

using testing::log_entry;

// Whole seconds with no nanoseconds; tests that need a fraction build the Instant directly.
constexpr Instant at_secs(std::int64_t s) { return Instant{s, 0}; }

// The day count is the elapsed seconds divided by 86400 with the remainder dropped: 172799 still
// gives 1 and the singular "giorno", 172800 gives 2. A contact time ahead of now counts as today
// rather than as a negative number of days. Confirmed and never sent contacts show a fixed text
// whatever the time.
TEST(LogAnswerLabel, TextsAndDaysWithoutAnswer) {
  const Qso q = testing::qso("IK2ABC", DateTime{1'000'000, 0});
  struct Case {
    LogAnswer answer;
    std::int64_t secs_after;  // now minus the contact time
    std::string text;
  } cases[] = {
      {LogAnswer::Answered, 999'999, "Confermato"},
      {LogAnswer::NeverSent, 999'999, "Mai inviato"},
      {LogAnswer::NoAnswer, -3600, "Senza risposta da oggi"},  // a contact time ahead
      {LogAnswer::NoAnswer, 86399, "Senza risposta da oggi"},
      {LogAnswer::NoAnswer, 86400, "Senza risposta da 1 giorno"},
      {LogAnswer::NoAnswer, 172799, "Senza risposta da 1 giorno"},
      {LogAnswer::NoAnswer, 172800, "Senza risposta da 2 giorni"},
      {LogAnswer::NoAnswer, 30 * 86400 + 5, "Senza risposta da 30 giorni"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_answer_label(q, c.answer, at_secs(1'000'000 + c.secs_after)).text, c.text) << c.secs_after;
  }
  // Half a second short of a day is still today: whole seconds, counted toward zero.
  EXPECT_EQ(log_answer_label(q, LogAnswer::NoAnswer, Instant{1'000'000 + 86399, 999'999'999}).text,
            "Senza risposta da oggi");
  // Only colours are checked from here on, so a now that lies before the contact does no harm.
  const CardLabel waiting = log_answer_label(q, LogAnswer::NoAnswer, at_secs(0));
  EXPECT_EQ(waiting.colour, palette::orange);
  EXPECT_EQ(waiting.fill, palette::orange_fill);
  EXPECT_EQ(log_answer_label(q, LogAnswer::Answered, at_secs(0)).fill, palette::green_fill);
}

// Waits under two minutes are shown in seconds and longer ones in minutes rounded up, so 121 s
// reads "3 min" and the user is never told to come back too early. Less than a whole second left
// counts as no wait. The cases are lambdas without captures, as a plain function pointer requires,
// so now reaches them as an argument.
TEST(OutboxButton, ReadyWaitsAndBusy) {
  const Instant now = at_secs(5'000'000);
  struct Case {
    const char* name;
    void (*set)(CoreState&, Instant);
    bool enabled;
    std::string hover;
  } cases[] = {
      {"demo, nothing waits", [](CoreState&, Instant) {}, true, "I QSO che hai già inviato a eQSL"},
      {"no account", [](CoreState& s, Instant) { s.demo_mode = false; }, false,
       "Prima inserisci account e password in Impostazioni"},
      {"account without password",
       [](CoreState& s, Instant) {
         s.demo_mode = false;
         s.settings.accounts.push_back(Account{"IK2ABC", ""});
       },
       false, "Prima inserisci account e password in Impostazioni"},
      {"account with password",
       [](CoreState& s, Instant) {
         s.demo_mode = false;
         s.settings.accounts.push_back(Account{"IK2ABC", ""});
         s.password = "x";
       },
       true, "I QSO che hai già inviato a eQSL"},
      {"login failed", [](CoreState& s, Instant) { s.login_failed = true; }, false,
       "Prima inserisci account e password in Impostazioni"},
      {"asked already", [](CoreState& s, Instant) { s.outbox_requested = true; }, false,
       "Aspetta la fine della richiesta in corso"},
      {"another job runs", [](CoreState& s, Instant) { s.job_label = "Scarico"; }, false,
       "Aspetta la fine della richiesta in corso"},
      {"119 s", [](CoreState& s, Instant n) { s.outbox_retry_after = Instant{n.secs + 119, 0}; }, false,
       "Di nuovo tra 119 s"},
      {"120 s", [](CoreState& s, Instant n) { s.outbox_retry_after = Instant{n.secs + 120, 0}; }, false,
       "Di nuovo tra 2 min"},
      {"121 s", [](CoreState& s, Instant n) { s.outbox_retry_after = Instant{n.secs + 121, 0}; }, false,
       "Di nuovo tra 3 min"},
      {"an hour", [](CoreState& s, Instant n) { s.outbox_retry_after = Instant{n.secs + 3600, 0}; }, false,
       "Di nuovo tra 1 h 00 min"},
      {"under a second ahead", [](CoreState& s, Instant n) { s.outbox_retry_after = Instant{n.secs, 500'000'000}; },
       true, "I QSO che hai già inviato a eQSL"},
      {"the inbox wait does not count", [](CoreState& s, Instant n) { s.retry_after = Instant{n.secs + 600, 0}; },
       true, "I QSO che hai già inviato a eQSL"},
  };
  for (const Case& c : cases) {
    CoreState s;
    // Demo mode needs no account, so a case about waiting or a running job can change just one
    // field. It is set before the case runs because the account cases turn it off again.
    s.demo_mode = true;
    c.set(s, now);
    EXPECT_EQ(outbox_button_state(s, now), (ButtonState{c.enabled, c.hover})) << c.name;
  }
}

// Five contacts: answered, waiting, never sent, never sent, waiting, a minute apart.
class LogSummary : public ::testing::Test {
 protected:
  LogSummary() {
    // One log is kept in the fixture for the rules that take it directly, and a copy goes into the
    // state; both give the same keys.
    for (unsigned i = 0; i < 5; ++i) log.push_back(log_entry("DL" + std::to_string(i) + "AA", i));
    state.account_data.edit().log = log;
    state.demo_mode = true;
    // Any read time will do: the send button needs to know that the outbox was read, not when.
    state.account_data.edit().last_outbox = at_secs(1);
  }
  std::string key(std::size_t i) const { return qso_match_key(log[i].qso); }
  // rows_key stands for the current row list. Tests that change rows on a summary already built
  // pass a new key, while a change of ticks alone must be noticed under the same key.
  void refresh(const std::string& rows_key) { refresh_log_summary(summary, rows_key, rows, chosen, log, answers); }

  LogList log;
  // Parallel to the log: answers[i] belongs to log[i], so both must keep the same length and
  // order.
  std::vector<LogAnswer> answers{LogAnswer::Answered, LogAnswer::NoAnswer, LogAnswer::NeverSent, LogAnswer::NeverSent,
                                 LogAnswer::NoAnswer};
  // Indices into the log in display order, newest first. Ticks are held as keys instead, so they
  // do not depend on a row's position.
  std::vector<std::size_t> rows{4, 3, 2, 1, 0};
  KeySet chosen;
  LogRowsSummary summary;
  CoreState state;
};

TEST_F(LogSummary, ChipCountsCoverTheWholeLog) {
  rows = {2};  // a search that keeps one row does not change the chips
  refresh("a");
  // In chip order: every contact, waiting, confirmed, never sent. These cover the whole log, while
  // never_sent below counts visible rows only, here just row 2.
  EXPECT_EQ(summary.chip_counts, (LogGroupCounts{5, 2, 1, 2}));
  EXPECT_EQ(summary.never_sent, 1U);
}

TEST_F(LogSummary, TickedRowsAreCountedWhenTheyChange) {
  refresh("a");
  EXPECT_FALSE(summary.all_chosen);
  // Contact 0 is answered and contact 2 never sent, so two ticks give one contact to send.
  chosen = {key(0), key(2)};
  refresh("a");
  EXPECT_FALSE(summary.all_chosen);
  EXPECT_EQ(summary.chosen_never_sent, 1U);
  for (std::size_t i = 0; i < log.size(); ++i) chosen.insert(key(i));
  refresh("a");
  EXPECT_TRUE(summary.all_chosen);
  // All five are ticked, but only contacts 2 and 3 were never sent.
  EXPECT_EQ(summary.chosen_never_sent, 2U);
  // A rebuild that hides rows: every visible row is still ticked.
  rows = {3, 1};
  refresh("b");
  EXPECT_TRUE(summary.all_chosen);
  EXPECT_EQ(summary.never_sent, 1U);
  // Contact 2 is still ticked but hidden now, so it no longer counts; of rows 3 and 1, only 3 was
  // never sent.
  EXPECT_EQ(summary.chosen_never_sent, 1U);
}

// With nothing ticked, the never sent chip offers all its visible rows, while the chip for every
// row shows no button at all. Once something is ticked, only ticked contacts that were never sent
// count: ticks on 0, 1 and 2 give one. A tick on a confirmed contact shows the button with 0,
// disabled.
TEST_F(LogSummary, SendButtonByChipAndTicks) {
  struct Case {
    const char* name;
    std::uint64_t chip;
    std::vector<std::size_t> ticked;
    std::vector<std::size_t> rows;
    SendButton want;
  } cases[] = {
      {"every row, nothing ticked", 0, {}, {4, 3, 2, 1, 0}, {}},
      {"never sent, nothing ticked", 3, {}, {3, 2}, {true, true, 2, true}},
      {"never sent narrowed by a search", 3, {}, {3}, {true, true, 1, true}},
      {"confirmed with a ticked row", 2, {0}, {0}, {true, false, 0, false}},
      {"every row, some ticked rows already sent", 0, {0, 1, 2}, {4, 3, 2, 1, 0}, {true, false, 1, true}},
      {"never sent with ticks sends the ticked only", 3, {3}, {3, 2}, {true, false, 1, true}},
  };
  for (const Case& c : cases) {
    chosen.clear();
    for (const std::size_t i : c.ticked) chosen.insert(key(i));
    rows = c.rows;
    // Starts from an empty summary so that no count carries over from the previous case.
    summary = {};
    refresh(c.name);
    EXPECT_EQ(send_button_state(c.chip, chosen.empty(), summary, state), c.want) << c.name;
    // The list is built from the same all flag the button reports, so the number on the button has
    // to match the contacts that would really be sent.
    const std::vector<std::size_t> sent = log_send_rows(rows, answers, c.want.all, chosen, log);
    EXPECT_EQ(sent.size(), c.want.count) << c.name;
  }
}

TEST_F(LogSummary, SendNeedsTheOutboxReadAndAnAccount) {
  refresh("a");
  state.account_data.edit().last_outbox.reset();
  EXPECT_FALSE(send_button_state(3, true, summary, state).enabled);  // even in the demo
  state.account_data.edit().last_outbox = at_secs(1);
  state.demo_mode = false;
  // Outside the demo an account is needed as well, even with the outbox read.
  EXPECT_FALSE(send_button_state(3, true, summary, state).enabled);
  state.settings.accounts.push_back(Account{"IK2ABC", ""});
  state.password = "x";
  state.login_failed = true;  // does not matter for sending
  EXPECT_TRUE(send_button_state(3, true, summary, state).enabled);
}

TEST_F(LogSummary, SendListFollowsTheDisplayOrder) {
  rows = {2, 4, 3, 0};
  // Rows 4 and 0 are dropped, as one is waiting and the other answered; the rest keep their place
  // on screen and are not sorted by index.
  EXPECT_EQ(log_send_rows(rows, answers, true, chosen, log), (std::vector<std::size_t>{2, 3}));
  rows = {3, 2};
  EXPECT_EQ(log_send_rows(rows, answers, true, chosen, log), (std::vector<std::size_t>{3, 2}));
  chosen = {key(2), key(0)};
  // Contact 3 was never sent but is not ticked, and contact 0 is ticked but neither visible nor
  // unsent, so only 2 is left.
  EXPECT_EQ(log_send_rows(rows, answers, false, chosen, log), (std::vector<std::size_t>{2}));
}

}  // namespace
}  // namespace quiravel
