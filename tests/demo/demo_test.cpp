/*
 * Exercises the sample data end to end: a test locks the shared state, opens or enters the demo at
 * a fixed time, and reads the result back through the same lock. Cards 0 to 63 are contacts and 64
 * to 71 are listener reports, a split that most position checks rely on. A refresh builds on an
 * opened set and appends cards 72 and 73. The entry test starts from a real archive in a temporary
 * folder instead, because it checks what reaches the disk. The last tests check the tables behind
 * the set, without any shared state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "country/country_table.hpp"
#include "demo/demo.hpp"
#include "test_files/temp_dir.hpp"
#include "i18n/tr.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"
#include "model/records_json.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

// 2025-03-01 12:00:37.25 UTC: seconds and a fraction, so the whole-minute rounding shows.
const Instant now = make_instant(2025, 3, 1, 12, 0, 37, 250'000'000);

// Each test gets a new state. The clocks are declared before the state because members are
// initialised in that order and the state's initialiser copies the pointer.
class Demo : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClocks> clocks = std::make_shared<FakeClocks>(now);
  SharedState shared{CoreState{}, Services{clocks, nullptr, std::nullopt}};
};

// Looks only at positions below end, so passing 64 keeps the listener reports out of a count. The
// test is a plain function pointer, so the lambdas given here cannot capture anything.
std::vector<std::size_t> positions_where(const CardList& cards, std::size_t end, bool (*test)(const Card&)) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < end && i < cards.size(); ++i) {
    if (test(cards[i])) out.push_back(i);
  }
  return out;
}

TEST_F(Demo, OpeningBuildsTheWholeSet) {
  Locked st = shared.lock();
  // These values are set before opening to tell apart what it must keep (settings and password)
  // from what it must clear (the failed login, the pending upload and the old activity entry).
  st->settings.auto_sync_hours = 5;  // settings stay as they were
  st->password = "segreta";
  st->login_failed = true;
  st->upload_queue.push_back(PendingUpload{});
  st->activity_log.push_back(ActivityEntry{"vecchia", now, LogKind::Error});
  // Taken after the setup, so the later comparison measures only what opening does.
  const std::uint64_t version = st->data_version;

  open_sample_data(st, now);
  const AccountData& d = *st->account_data;

  ASSERT_EQ(d.cards.size(), 72u);
  EXPECT_EQ(d.log.size(), 88u);
  // These 18 are contacts only; the eight reports below are unconfirmed too, which makes 26 in the
  // whole set.
  EXPECT_EQ(positions_where(d.cards, 64, [](const Card& c) { return c.confirm == Status::Unconfirmed; }).size(), 18u);
  for (std::size_t i = 64; i < 72; ++i) {
    EXPECT_EQ(d.cards[i].confirm, Status::Unconfirmed);
    EXPECT_TRUE(is_swl_report(d.cards[i])) << i;
    // Card 71 has no swl flag and still has to count as a report, so both ways of recognising one
    // are covered.
    EXPECT_EQ(d.cards[i].swl, i < 71) << i;
  }
  // 12:00:37 less 95 minutes is 10:25:37, and dropping the seconds gives 10:25:00.
  EXPECT_EQ(d.cards[0].qso.when, make_date_time(2025, 3, 1, 10, 25, 0));  // 95 minutes back, whole minute
  // Every eleventh contact, starting at 4, goes by satellite.
  EXPECT_EQ(positions_where(d.cards, 64, [](const Card& c) { return c.qso.prop_mode == "SAT"; }),
            (std::vector<std::size_t>{4, 15, 26, 37, 48, 59}));
  EXPECT_EQ(positions_where(d.cards, 64, [](const Card& c) { return c.image.has_value(); }).size(), 27u);
  EXPECT_EQ(d.cards[8].image, "esempio");
  EXPECT_EQ(d.last_sync, add_seconds(now, -10800));
  EXPECT_EQ(d.last_outbox, add_seconds(now, -172800));

  // The queue holds the images of cards 0 to 7 and 9, in that order.
  std::vector<std::string> queued;
  // Card 8 is missing from the queue; it is the one checked above for already having an image.
  for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u}) queued.push_back(qso_match_key(d.cards[i].qso));
  EXPECT_EQ(std::vector<std::string>(d.queue.begin(), d.queue.end()), queued);

  // The comparison with the log shows every kind the pages have to show.
  const std::vector<LogMatch> matches = match_cards_to_log(d);
  // The three groups are spaced nine apart, with remainders 7, 2 and 5, so no card falls into two
  // of them. The first group stops at 34, although 43 would also have remainder 7.
  for (const std::size_t i : {7u, 16u, 25u, 34u}) EXPECT_EQ(matches[i].kind, LogMatchKind::NotInLog) << i;
  for (const std::size_t i : {2u, 11u, 20u, 29u, 38u, 47u, 56u}) {
    EXPECT_EQ(matches[i].kind, LogMatchKind::TimeDiffers) << i;
    // The gap grows with the position: 77 minutes for card 2, 131 for card 56.
    EXPECT_EQ(matches[i].minutes, static_cast<std::int64_t>(75 + i)) << i;
  }
  for (const std::size_t i : {5u, 14u, 23u, 32u, 41u, 50u, 59u}) {
    EXPECT_EQ(matches[i].kind, LogMatchKind::BandModeDiffer) << i;
    EXPECT_TRUE(matches[i].band_differs) << i;
  }
  EXPECT_EQ(matches[1].kind, LogMatchKind::Exact);
  std::set<SwlMatchKind> report_kinds;
  const std::vector<SwlMatch> swl = match_swl_reports(d);
  // The set drops repeats, so the comparison asks that the eight reports cover exactly these three
  // kinds, whatever their order.
  for (std::size_t i = 64; i < 72; ++i) report_kinds.insert(swl[i].kind);
  EXPECT_EQ(report_kinds, (std::set<SwlMatchKind>{SwlMatchKind::OnAir, SwlMatchKind::OtherBandMode, SwlMatchKind::NotOnAir}));

  ASSERT_EQ(st->pacer.log.size(), 14u);
  EXPECT_EQ(st->pacer.log.front(), add_seconds(now, -175));
  EXPECT_EQ(st->pacer.log.back(), add_seconds(now, -6));
  // The last request time has to agree with the newest entry of the request log.
  EXPECT_EQ(st->pacer.last, add_seconds(now, -6));
  EXPECT_FALSE(st->pacer.hold_until);

  EXPECT_TRUE(st->demo_mode);
  EXPECT_FALSE(st->login_failed);
  EXPECT_TRUE(st->upload_queue.empty());
  ASSERT_EQ(st->activity_log.size(), 1u);
  EXPECT_EQ(st->activity_log.front().text, "Stai guardando dati di esempio: nessuna richiesta parte verso eQSL.");
  ASSERT_TRUE(st->status_line);
  EXPECT_GT(st->data_version, version);
  EXPECT_TRUE(st->archive_dirty);
  EXPECT_EQ(st->settings.auto_sync_hours, 5u);
  EXPECT_EQ(st->password, "segreta");

  // Opening it again while it is shown gives a fresh set, and the version moves again.
  const std::uint64_t shown = st->data_version;
  open_sample_data(st, now);
  EXPECT_EQ(st->account_data->cards.size(), 72u);
  EXPECT_EQ(st->account_data->queue.size(), 9u);
  EXPECT_GT(st->data_version, shown);
}

TEST_F(Demo, InboxRefreshConfirmsSentCardsAndAddsTwo) {
  // Each pass opens a new set, so the first leaves nothing behind for the second. The lock is
  // scoped to the loop body and released before the next pass takes it.
  for (const bool auto_queue : {true, false}) {
    Locked st = shared.lock();
    st->settings.auto_queue = auto_queue;
    open_sample_data(st, now);
    // One contact and one report are marked as sent; card 65 stays unmarked to show that the
    // refresh confirms only sent cards.
    st->account_data.edit().cards[0].sent_at = now;
    st->account_data.edit().cards[66].sent_at = now;
    const std::uint64_t version = st->data_version;

    const Instant later = add_seconds(now, 3600);
    refresh_sample_inbox(st, later);
    const AccountData& d = *st->account_data;
    ASSERT_EQ(d.cards.size(), 74u);
    EXPECT_EQ(d.cards[0].confirm, Status::Confirmed);
    EXPECT_EQ(d.cards[66].confirm, Status::Confirmed);
    EXPECT_EQ(d.cards[65].confirm, Status::Unconfirmed);
    // Confirming also clears the sent mark, on every card.
    EXPECT_TRUE(positions_where(d.cards, 74, [](const Card& c) { return c.sent_at.has_value(); }).empty());
    // One hour on it is 13:00:37, and 40 minutes before that is 12:20:37, unlike the whole minutes
    // of the opened set.
    EXPECT_EQ(d.cards[72].qso.when, as_date_time(add_seconds(later, -2400)));  // seconds kept
    EXPECT_EQ(d.cards[73].qso.when, as_date_time(add_seconds(later, -3900)));
    EXPECT_EQ(d.cards[72].qso.call, demo_qso(72, as_date_time(later)).call);
    EXPECT_EQ(d.cards[73].confirm, Status::Unconfirmed);
    EXPECT_TRUE(d.cards[73].ag);
    EXPECT_EQ(d.cards[73].received, date_of(as_date_time(later)));
    EXPECT_EQ(d.last_sync, later);
    EXPECT_EQ(st->retry_after, add_seconds(later, 20));
    // The nine queued images grow by the two new cards only when automatic queueing is on.
    EXPECT_EQ(d.queue.size(), auto_queue ? 11u : 9u);
    EXPECT_TRUE(!auto_queue || d.queue.back() == qso_match_key(d.cards[73].qso));
    EXPECT_GT(st->data_version, version);
    EXPECT_EQ(st->activity_log.front().text, "Elenco aggiornato: 2 nuove eQSL (esempio).");
    EXPECT_EQ(st->activity_log.front().kind, LogKind::Success);
  }
}

// Entering saves the user's changes first; it waits for a running job, and it never goes
// ahead when those changes cannot be written, since leaving reads the archive back from disk.
TEST(DemoEntry, SavesFirstAndRefusesWhatWouldLoseData) {
  const testing::TempDir folder;
  const std::filesystem::path& dir = folder.path();
  CoreState start;
  start.data_dir = dir;
  start.settings.accounts = {Account{"N0CALL", ""}};
  SharedState shared(std::move(start), Services{std::make_shared<FakeClocks>(now), nullptr, std::nullopt});
  Locked st = shared.lock();
  // One card of the user's own, marked unsaved, makes any loss visible.
  st->account_data.edit().cards.emplace_back().qso.call = "MINE";
  st->archive_dirty = true;

  st->job_label = "Scarico";
  EXPECT_EQ(enter_sample_data(st, now), DemoEntry::JobRunning);
  st->job_label.reset();
  // A directory under the temporary file's name makes the save fail. The child inside keeps it
  // from being removed as an empty directory.
  std::filesystem::create_directories(dir / "archivio-N0CALL.tmp" / "block");
  EXPECT_EQ(enter_sample_data(st, now), DemoEntry::ArchiveUnwritten);
  EXPECT_FALSE(st->demo_mode);
  EXPECT_EQ(st->account_data->cards.size(), 1u);

  std::filesystem::remove_all(dir / "archivio-N0CALL.tmp");
  EXPECT_EQ(enter_sample_data(st, now), DemoEntry::Opened);
  EXPECT_TRUE(st->demo_mode);
  EXPECT_EQ(st->account_data->cards.size(), 72u);
  // The sample cards are in memory by now, so finding MINE on disk shows the user's card was saved
  // before the switch.
  EXPECT_EQ(account_data_from_json(read_whole_file(dir / "archivio-N0CALL.json").value())->cards.front().qso.call, "MINE");
  // Inside the demo nothing is written, and entering again gives a fresh set.
  EXPECT_EQ(enter_sample_data(st, now), DemoEntry::Opened);
  std::filesystem::remove_all(dir);
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
TEST_F(Demo, MessagesAreTranslated) {
  Locked st = shared.lock();
  set_language(Language::Spanish);
  start_recording_missing_translations();
  open_sample_data(st, now);
  refresh_sample_inbox(st, now);
  stop_recording_missing_translations();
  // The language is put back before the checks. The activity text was composed while Spanish was
  // set, so it must still differ from the Italian one.
  set_language(Language::Italian);
  EXPECT_EQ(missing_translations(), std::vector<std::string>{});
  EXPECT_NE(st->activity_log.front().text, "Elenco aggiornato: 2 nuove eQSL (esempio).");
}
#endif

TEST(DemoTables, ContactsAndIdentifiers) {
  // The 37 seconds make the whole-minute check in the loop meaningful.
  const DateTime base = make_date_time(2025, 3, 1, 12, 0, 37);
  const struct {
    std::uint64_t n;
    const char* call;
    const char* band;
    const char* mode;
    const char* submode;
    const char* rst_sent;
    const char* msg;
    bool sat;
  } rows[] = {
      {0, "DL2QVA", "20m", "FT8", "", "-09", "Grazie per il QSO, 73!", false},
      {4, "PY2QVI", "20m", "PSK", "PSK31", "599", "Antenna dipolo, 100 W. 73", true},
      {5, "PA3QVQ", "40m", "FT8", "", "-14", "73 e buon DX", false},
      {10, "LZ1QVM", "40m", "MFSK", "FT4", "-03", "Antenna dipolo, 100 W. 73", false},
  };
  for (const auto& r : rows) {
    const Qso q = demo_qso(r.n, base);
    EXPECT_EQ(q.call, r.call) << r.n;
    EXPECT_EQ(q.band, r.band) << r.n;
    EXPECT_EQ(q.mode, r.mode) << r.n;
    EXPECT_EQ(q.submode, r.submode) << r.n;
    EXPECT_EQ(q.rst_sent, r.rst_sent) << r.n;
    EXPECT_EQ(q.msg, r.msg) << r.n;
    EXPECT_EQ(q.prop_mode == "SAT", r.sat) << r.n;
    EXPECT_EQ(q.when.secs % 60, 0) << r.n;
  }
  // A number too large for the clock gives the earliest time, not a wrapped one.
  EXPECT_LT(demo_qso(std::uint64_t{1} << 40, base).when, make_date_time(-1000000, 1, 1));

  for (const std::string_view id : sample_listeners()) {
    Card c;
    c.qso.call = std::string(id);
    // Only the call is set, so the identifier alone has to mark the card as a report; the station
    // calls below must not.
    EXPECT_TRUE(is_swl_report(c)) << id;
    EXPECT_GE(id.size(), 6u);
    EXPECT_LE(id.size(), 11u);
  }
  for (const SampleStation& s : sample_stations()) {
    Card c;
    c.qso.call = std::string(s.call);
    EXPECT_FALSE(is_swl_report(c)) << s.call;
  }
}

// Each station's call belongs to its row's country in a real country file.
TEST(DemoTables, StationCallsResolveToTheirCountries) {
  auto bytes = read_whole_file(QUIRAVEL_SHARED_DATA "/cty.dat");
  if (!bytes) GTEST_SKIP() << "no country file";
  const CountryTable table = parse_country_file(decode_country_file(std::move(*bytes)));
  ASSERT_TRUE(table.valid());
  // With an empty log and no country on the card, neither fallback can supply the expected name,
  // so a match has to come from the table.
  const CallCountryMap no_log;
  std::string scratch;
  for (const SampleStation& s : sample_stations()) {
    Card c;
    c.qso.call = std::string(s.call);
    EXPECT_EQ(card_country(c, &table, no_log, scratch), s.country) << s.call;
  }
}

}  // namespace
}  // namespace quiravel
