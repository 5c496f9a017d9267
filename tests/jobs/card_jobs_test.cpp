// The upload job (warnings tied to their contacts, duplicates, refusals) and the image job
// (file names, collisions, the outcome of every failure kind).

#include "jobs_fixture.hpp"

#include <fstream>

#include "core/activity.hpp"
#include "jobs/card_lookup.hpp"
#include "merge/inbox.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"
#include "model/work_meter.hpp"
#include "model/text.hpp"
#include "platform/files.hpp"

namespace quiravel::testing {
namespace {

using namespace std::chrono_literals;

// The moment shared by nearly all the contacts here. It shows up as 202403051407 in match keys, as
// 20240305_1407 in image file names and as "Y=2024 M=03 D=05" in warnings, so changing it means
// changing those literals too.
const DateTime mar5 = make_date_time(2024, 3, 5, 14, 7);

TEST(TaggedNumber, Table) {
  struct Row {
    const char* text;
    const char* tag;
    std::optional<std::uint32_t> expect;
  };
  // The digits must follow the tag directly, so "Y= 2024" gives nothing, and only the first place
  // where the tag stands is tried, so "Y=x Y=2024" gives nothing either. 4294967295 is the largest
  // 32-bit value; one more gives no number instead of wrapping to 0. Leading zeros do not count as
  // overflow: thirteen digits still read as 12.
  const Row rows[] = {
      {"Y=2024 M=03 D=05", "Y=", 2024u},     {"Y=2024 M=03 D=05", "M=", 3u},
      {"Y=2024 M=01", "M=", 1u},             {"no tag here", "Y=", std::nullopt},
      {"Y= 2024", "Y=", std::nullopt},       {"Y=x Y=2024", "Y=", std::nullopt},
      {"Y=4294967295", "Y=", 4294967295u},   {"Y=4294967296", "Y=", std::nullopt},
      {"D=0000000000012", "D=", 12u},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(find_tagged_number(row.text, row.tag), row.expect) << row.text << " " << row.tag;
  }
}

// The cards an upload's outcome is written to: for each key asked for, the first card with it,
// as find_card_by_key finds it, also for a key with "|" in a field; no entry for a key that no
// card has.
TEST(CardLookup, FirstCardOfEachWantedKey) {
  const Qso a = qso("DL1ABC", mar5);
  const Qso b = qso("JA1ZZZ", mar5);
  // The call contains the separator of the match key, so code that cut the key at each "|" would
  // read the wrong fields.
  const Qso odd = qso("K1|X", mar5);
  // The repeated cards are what tells first from last: `a` is at 1 and 3, `b` at 0 and 4, `odd`
  // only at 2.
  const CardList cards{card(b), card(a), card(odd), card(a), card(b)};
  const KeySet wanted{qso_match_key(a), qso_match_key(odd), "NOBODY|202403051407|20m|SSB"};
  const KeyMap found = first_card_positions(cards, &wanted);
  // `b` has cards but was not asked for, and NOBODY was asked for but has no card, so neither may
  // appear. The map must hold exactly the two others.
  EXPECT_EQ(found, (KeyMap{{qso_match_key(a), 1}, {qso_match_key(odd), 2}}));
  for (const auto& [key, position] : found) EXPECT_EQ(find_card_by_key(cards, key), position);
  // Without a set of wanted keys every card is indexed, and the first one still wins: `b` gives 0,
  // not 4.
  EXPECT_EQ(first_card_positions(cards).at(qso_match_key(b)), 0U);
}

TEST(UploadWarnings, TiedToTheirContact) {
  const Qso portable = qso("9A/N0CALL", mar5);
  const Qso plain = qso("N0CALL", mar5);
  const Qso year_before = qso("9A/N0CALL", make_date_time(2023, 3, 5, 14, 7));
  struct Row {
    const char* warning;
    // A reference to one of the contacts above, which must therefore outlive the rows.
    const Qso& qso;
    bool tied;
  };
  // A warning is tied only when both the date and the call agree. The date may be tagged, with or
  // without leading zeros, or compact as 20240305. The call must stand as a whole run: "XN0CALL"
  // is not N0CALL. A warning that carries neither belongs to no contact.
  const Row rows[] = {
      {"Y=2024 M=03 D=05 9A/N0CALL 20M SSB Bad band", portable, true},
      {"Y=2024 M=3 D=5 9a/n0call 20M SSB Duplicate", portable, true},  // read in capitals
      {"Y=2024 M=03 D=05 9A/N0CALL 20M SSB Bad band", plain, false},   // the run is the whole 9A/N0CALL
      {"Y=2024 M=03 D=05 9A/N0CALL 20M SSB Bad band", year_before, false},
      {"N0CALL on 20240305: not in your log", plain, true},
      {"N0CALL on 20240306: not in your log", plain, false},
      {"XN0CALL 20240305", plain, false},
      {"Bad record: missing or bad CALL", plain, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(warning_names_qso(row.warning, row.qso), row.tied) << row.warning << " / " << row.qso.call;
  }
}

class CardJobs : public JobsTest {};

// One batch with every kind of item: plain, duplicate, refused, and contacts sent alone.
TEST_F(CardJobs, UploadTiesWarningsToItems) {
  // Five contacts, told apart by their calls. The two on 11m are the ones the reply refuses: one
  // has a card to carry the reason, the other does not.
  const Qso plain = qso("DL1ABC", mar5);
  const Qso dup = qso("JA1ZZZ", mar5);
  const Qso bad = qso("VK2AAA", mar5, "11m");
  const Qso alone_bad = qso("OE5DX", mar5, "11m");
  const Qso alone = qso("I2XYZ", mar5);
  CoreState s = base_state();
  {
    auto& d = s.account_data.edit();
    d.cards = {card(plain, Status::Unconfirmed), card(dup, Status::Unconfirmed), card(bad, Status::Unconfirmed)};
    // This note and the date on the next line are there to show opposite effects: an accepted
    // upload wipes the old note, while a refusal leaves the earlier sent date untouched.
    d.cards[0].note = "an earlier note";
    d.cards[2].sent_at = make_instant(2025, 1, 1);
  }
  for (const Qso& q : {plain, dup, bad}) s.upload_queue.push_back(PendingUpload{q, qso_match_key(q)});
  // No key means no card is tied to the upload. Its refusal can then only be read in the activity
  // log, and its success only in the log of contacts.
  s.upload_queue.push_back(PendingUpload{alone_bad, std::nullopt});
  s.upload_queue.push_back(PendingUpload{alone, std::nullopt});
  start(std::move(s));
  UploadReport report;
  // Two of five were added, and three warnings name the other three: one duplicate and two
  // refusals. Since 5 - 2 = 3, each missing contact is accounted for, and the job can tell exactly
  // which ones went through.
  report.added = 2;
  report.total = 5;
  report.warnings = {"Y=2024 M=03 D=05 JA1ZZZ 20M SSB Duplicate", "Y=2024 M=03 D=05 VK2AAA 11M SSB Bad band",
                     "Y=2024 M=03 D=05 OE5DX 11M SSB Bad band"};
  client->uploads.push_back(report);
  const Instant sent = now();
  ASSERT_TRUE(run_next_job());
  // The pause that follows a batch, counted on the test's clock rather than really waited for.
  EXPECT_EQ(clocks->slept(), 5s);
  ASSERT_EQ(client->calls.size(), 1u);
  // A contact without a card travels in the same request as the others; there is one call for all
  // five.
  EXPECT_NE(client->calls[0].adif.find("<CALL:5>I2XYZ"), std::string::npos);

  Locked st = lock();
  const auto& cards = st->account_data->cards;
  EXPECT_EQ(cards[0].sent_at, sent);
  EXPECT_EQ(cards[0].note, "");
  // A duplicate is already at the service, so its card counts as sent like a new one, with a note
  // that says why it was not added.
  EXPECT_EQ(cards[1].sent_at, sent);
  EXPECT_EQ(cards[1].note, "Il QSO era già nel tuo outbox.");
  EXPECT_EQ(cards[2].sent_at, make_instant(2025, 1, 1));
  EXPECT_EQ(cards[2].note, "Rifiutata da eQSL: Y=2024 M=03 D=05 VK2AAA 11M SSB Bad band");
  // The log takes the accepted contacts in the order of the queue. The duplicate is among them;
  // the two refused ones are left out.
  std::vector<std::string> logged;
  for (const auto& e : st->account_data->log) {
    EXPECT_TRUE(e.in_outbox);
    logged.push_back(e.qso.call);
  }
  EXPECT_EQ(logged, (std::vector<std::string>{"DL1ABC", "JA1ZZZ", "I2XYZ"}));
  // The newest line comes first. The warnings were written in the order of the report and the
  // summary after them, so they read backwards here. The summary counts 2 not accepted, not 3,
  // because the duplicate is not a refusal.
  std::vector<std::string> lines;
  for (const auto& e : st->activity_log) lines.push_back(e.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "eQSL ha registrato 2 QSO su 5. 2 non accettati: il motivo è accanto alla cartolina.",
                       "eQSL: Y=2024 M=03 D=05 OE5DX 11M SSB Bad band", "eQSL: Y=2024 M=03 D=05 VK2AAA 11M SSB Bad band",
                       "eQSL: Y=2024 M=03 D=05 JA1ZZZ 20M SSB Duplicate"}));
  // Two refusals are enough to make the whole batch an error, even though other contacts were
  // registered.
  EXPECT_EQ(st->status_line->kind, LogKind::Error);
  // Saved at once, before the pause.
  EXPECT_FALSE(st->archive_dirty);
  EXPECT_TRUE(fs::exists(root / "dati" / "archivio-N0CALL.json"));
}

// The summary of each kind of reply, and when the contacts count as sent. A batch of 50 is
// sent (the queue holds 62): the counts are read against it.
TEST_F(CardJobs, UploadSummaries) {
  const Qso q1 = qso("DL1ABC", mar5);
  const Qso q2 = qso("JA1ZZZ", mar5);
  struct Row {
    const char* name;
    // Either the service's counts with its warnings, or the failure of the whole request. The two
    // lead to different rules for what is left in the queue.
    expected<UploadReport, ClientError> answer;
    bool demo;
    std::string line;
    LogKind kind;
    bool login_failed;
    std::chrono::nanoseconds paused;
    bool first_sent;  // DL1ABC's card counts as sent
  };
  // The job compares the contacts that stayed out with the warnings that explain them. With 49 of
  // 50 and one duplicate named, all is explained. With 48 of 50 and the same warning, two stayed
  // out and one has a reason: the duplicate still counts as sent, the other 49 do not. "DUPLICATE"
  // in capitals is taken as a refusal, yet it names JA1ZZZ, so DL1ABC is still sent.
  const Row rows[] = {
      {"all_added", UploadReport{50, 50, {}}, false, "eQSL ha registrato 50 QSO su 50.", LogKind::Success, false, 5s, true},
      {"upper_case_duplicate_refuses", UploadReport{49, 50, {"Y=2024 M=03 D=05 JA1ZZZ DUPLICATE"}}, false,
       "eQSL ha registrato 49 QSO su 50. 1 non accettati: il motivo è accanto alla cartolina.", LogKind::Error, false, 5s,
       true},
      {"duplicate_already_there", UploadReport{49, 50, {"Y=2024 M=03 D=05 JA1ZZZ 20M SSB Bad record: Duplicate"}}, false,
       "eQSL ha registrato 49 QSO su 50. Gli altri erano già presenti.", LogKind::Success, false, 5s, true},
      // One contact stayed out and the warning names none: which one cannot be told.
      {"warning_without_date_and_call", UploadReport{49, 50, {"Bad QSO Date"}}, false,
       "eQSL ha registrato 49 QSO su 50. Non si sa quali: 50 non sono segnati come inviati; aggiorna l'elenco prima "
       "di rinviarli.",
       LogKind::Error, false, 5s, false},
      {"fewer_added_without_a_word", UploadReport{48, 50, {"Y=2024 M=03 D=05 JA1ZZZ 20M SSB Bad record: Duplicate"}},
       false,
       "eQSL ha registrato 48 QSO su 50. Non si sa quali: 49 non sono segnati come inviati; aggiorna l'elenco prima "
       "di rinviarli.",
       LogKind::Error, false, 5s, false},
      {"file_not_understood", UploadReport{0, 0, {}}, false,
       "eQSL non ha accettato il file inviato (0 QSO su 0): nessuno dei 50 QSO risulta registrato.", LogKind::Error, false,
       5s, false},
      {"demo_adds_the_whole_batch_at_once", UploadReport{}, true, "eQSL ha registrato 50 QSO su 50.", LogKind::Success, false,
       900ms, true},
      {"login_refused", unexpected(ClientError{ClientErrorKind::LoginRejected, {}}), false,
       "Invio non riuscito. eQSL non ha accettato nominativo o password. Controllali in Impostazioni. Prima di riprovare "
       "aggiorna l'elenco: qualche QSO potrebbe essere passato.",
       LogKind::Error, true, 5s, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    s.demo_mode = row.demo;
    s.account_data.edit().cards = {card(q1), card(q2)};
    // Only these two have cards. They stand at the head of the queue, so both are in the batch of
    // 50 that goes out first.
    s.upload_queue = {PendingUpload{q1, qso_match_key(q1)}, PendingUpload{q2, qso_match_key(q2)}};
    // More than one batch: a failure empties the whole queue.
    for (int i = 0; i < 60; ++i) s.upload_queue.push_back(PendingUpload{q1, std::nullopt});
    start(std::move(s));
    // A new client for each row, so that no scripted answer or recorded call is carried over from
    // the row before.
    client = std::make_unique<ScriptedClient>(*clocks);
    client->uploads.push_back(row.answer);
    // While the batch is sent its contacts have left the queue, and still wait.
    client->during_call = [&] {
      Locked st = lock();
      EXPECT_EQ(st->uploads_in_flight.size(), 50U);
      EXPECT_TRUE(waiting_uploads(*st).has_key(qso_match_key(q2)));
    };
    // The clock is shared by all the rows and its total keeps growing, so the pause of this row is
    // the difference between two readings.
    const auto slept = clocks->slept();
    ASSERT_TRUE(run_next_job());
    EXPECT_EQ(clocks->slept() - slept, row.paused);
    Locked st = lock();
    EXPECT_TRUE(st->uploads_in_flight.empty());  // whatever the outcome
    EXPECT_EQ(st->status_line->text, row.line);
    EXPECT_EQ(st->status_line->kind, row.kind);
    EXPECT_EQ(st->login_failed, row.login_failed);
    // After a reply of any kind the 62 - 50 = 12 contacts outside the batch still wait, even when
    // the file was not understood. Only the failed request drops them too.
    EXPECT_EQ(st->upload_queue.size(), row.answer ? 12u : 0u);
    EXPECT_EQ(st->account_data->cards[0].sent_at.has_value(), row.first_sent);
    // Only contacts that count as sent join the log as uploaded.
    const auto& log = st->account_data->log;
    // The batch holds q1 many times over, once with its card and again among the fillers, so this
    // asks whether it is in the log at all and not how often.
    EXPECT_EQ(std::any_of(log.begin(), log.end(), [&](const LogEntry& e) { return e.qso == q1; }), row.first_sent);
  }
}

// The accepted contacts join a large log through a merge worked out off the lock: the locked
// step swaps the merged log in with its tables and the cards compared with it, walking no
// entry of the log, and the window's next frame builds none of them either.
TEST_F(CardJobs, UploadMergesIntoTheLogOutsideTheLock) {
  const Qso sent = qso("DL1ABC", mar5);
  CoreState s = base_state();
  {
    AccountData& d = s.account_data.edit();
    // The entries are one minute apart from 1 January: 1440 fill a day, so i = 1500 falls on day 2
    // at 01:00, and the last one, 2999, on day 3. Calls and times all differ, and none equals the
    // contact being sent.
    for (unsigned i = 0; i < 3000; ++i) {
      d.log.push_back(LogEntry{qso("K" + std::to_string(i) + "AA", make_date_time(2024, 1, 1 + i / 1440, (i / 60) % 24, i % 60)),
                               i % 2 == 0});
    }
    // One card for the contact about to be uploaded and one for a contact already in the log, so
    // the comparisons must cover more than the new entry.
    d.cards = {card(sent, Status::Unconfirmed), card(d.log[7].qso, Status::Confirmed)};
  }
  s.upload_queue = {PendingUpload{sent, qso_match_key(sent)}};
  start(std::move(s));
  // Reset after start(), so that what the preparation walked does not count against the job.
  work_meter::reset();
  ASSERT_TRUE(run_next_job());
  // Read before this test takes the lock and walks the log itself, so that nothing below can add
  // to the count.
  EXPECT_EQ(work_meter::walked_under_lock(), 0U);
  Locked st = lock();
  const AccountData& d = *st->account_data;
  ASSERT_EQ(d.log.size(), 3001U);
  // The new contact goes after the 3000 existing ones, whose positions do not change.
  EXPECT_EQ(d.log[3000].qso, sent);
  EXPECT_TRUE(d.log[3000].in_outbox);
  EXPECT_TRUE(d.cards[0].sent_at);
  ASSERT_TRUE(st->log_tables);
  // Equal versions mark the tables as belonging to the log now in force. Tables left at an older
  // version would have to be built again.
  EXPECT_EQ(st->log_tables_version, st->log_version);
  EXPECT_EQ(st->log_tables->index.entries(), 3001U);
  ASSERT_TRUE(st->log_tables->comparisons);
  // The comparisons swapped in must be the same as those worked out from scratch over the merged
  // log. A shortcut in the merge that missed the new entry would show here.
  EXPECT_EQ(*st->log_tables->comparisons, compare_cards_with_log(d.cards, d.log, LogIndex(d.log)));
  EXPECT_EQ(st->log_tables->comparisons->log_matches[0].kind, LogMatchKind::Exact);
}

TEST(ImageFileName, Table) {
  // The slash of a portable call becomes a dash, since in a path it would start a new folder.
  EXPECT_EQ(image_file_name(qso("N0CALL/P", mar5, "20m", "SSB"), "png"), "N0CALL-P_20240305_1407_20m_SSB.png");
  // The submode takes the place of the mode when there is one: FT4, not MFSK.
  EXPECT_EQ(image_file_name(qso("DL1ABC", mar5, "40m", "MFSK", "FT4"), "jpg"), "DL1ABC_20240305_1407_40m_FT4.jpg");
  // Each character that cannot stay becomes one dash, not one for each byte: "Ä" takes two bytes
  // in UTF-8 but leaves a single dash next to that of the slash. The number that keeps names apart
  // goes before the extension.
  EXPECT_EQ(image_file_name(qso("EA3/ÄB", mar5, "2m", "FM"), "gif", 3), "EA3--B_20240305_1407_2m_FM_3.gif");
}

// Calls that give one file name never share one file; the same card fetched again replaces
// its own.
TEST_F(CardJobs, ImageNamesNeverCollide) {
  // Three different calls, so three different cards and keys, whose names all come out as N0CALL-P
  // once the slash and the dot are replaced.
  const Qso slash = qso("N0CALL/P", mar5);
  const Qso dash = qso("N0CALL-P", mar5);
  const Qso dot = qso("N0CALL.P", mar5);
  CoreState s = base_state();
  s.account_data.edit().cards = {card(slash), card(dash), card(dot)};
  // The first card is queued a second time at the end, for the fetch that follows the check of the
  // three names.
  s.account_data.edit().queue = {qso_match_key(slash), qso_match_key(dash), qso_match_key(dot), qso_match_key(slash)};
  start(std::move(s));
  // The last byte differs from image to image, so the content of a file tells which answer was
  // written to it.
  client->images = {ScriptedClient::jpeg(), CardImage{{0xFF, 0xD8, 0xFF, 2}, "jpg", false},
                    CardImage{{0xFF, 0xD8, 0xFF, 3}, "jpg", false}, CardImage{{0xFF, 0xD8, 0xFF, 4}, "jpg", false}};
  // Three of the four queue entries are used up here; the fourth waits until the first card has
  // lost its image.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(run_next_job());
    clocks->advance(30s);
  }
  const fs::path folder = cards_folder();
  const std::string first = (folder / "N0CALL-P_20240305_1407_20m_SSB.jpg").string();
  {
    Locked st = lock();
    const auto& cards = st->account_data->cards;
    EXPECT_EQ(cards[0].image, first);
    EXPECT_EQ(cards[1].image, (folder / "N0CALL-P_20240305_1407_20m_SSB_2.jpg").string());
    EXPECT_EQ(cards[2].image, (folder / "N0CALL-P_20240305_1407_20m_SSB_3.jpg").string());
    // Fetched again, as after the user asked for it once more.
    st->account_data.edit().cards[0].image.reset();
  }
  ASSERT_TRUE(run_next_job());
  EXPECT_EQ(lock()->account_data->cards[0].image, first);
  // The bytes are those of the fourth answer: the card took its old name again and the new image
  // replaced the old one, although a file with that name was already there.
  EXPECT_EQ(read_whole_file(first).value(), "\xFF\xD8\xFF\x04");
  // Still three files, so the repeated fetch left neither a fourth numbered file nor a temporary
  // one behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

// The outcome of each answer to an image request: queue, back-off, card and message.
TEST_F(CardJobs, ImageOutcomes) {
  // Only this contact has a submode, so only this one can be asked for again under its mode. The
  // other has nothing further to try, and a card not found is final at once.
  const Qso ft4 = qso("DL1ABC", mar5, "40m", "MFSK", "FT4");
  const Qso cw = qso("I2XYZ", mar5, "80m", "CW");
  const std::string down = "Non riesco a raggiungere eqsl.cc. Controlla la connessione a Internet.";
  const std::string odd = "Risposta inattesa da eQSL: strano";
  // Where the card's key stands after the job, seen against the second key that is always in the
  // queue. Empty means that this card has left it, not that nothing remains.
  enum class Queue { Empty, Front, Back };
  struct Row {
    const char* name;
    expected<CardImage, ClientError> answer;
    Qso qso;
    bool alt_mode;
    std::uint32_t errors_before;
    Queue queue;
    std::uint32_t errors_after;
    // Seconds from the end of the job during which no image is asked for; none means that no hold
    // is set.
    std::optional<int> hold_secs;
    std::optional<std::string> image_error;
    bool alt_after;
    std::string line;  // the status line; empty: none
    bool login_failed;
  };
  // Each failure of the service or of its answer adds one to the errors and lengthens the hold:
  // the first gives 60 s, the third 600, the fourth 1800. An answer about the card itself, an
  // image or the news that there is none, sets the errors back to 0. A refused login, a refused
  // membership and an overload without an image leave them as they were, and the card keeps its
  // place at the front.
  const Row rows[] = {
      {"stored", ScriptedClient::jpeg(), cw, false, 2, Queue::Empty, 0, std::nullopt, std::nullopt, false, "", false},
      {"overload_notice", ScriptedClient::jpeg(true), cw, false, 0, Queue::Empty, 0, 120, std::nullopt, false,
       "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.", false},
      {"login_refused_goes_back_to_the_front", unexpected(ClientError{ClientErrorKind::LoginRejected, {}}), cw, false, 2,
       Queue::Front, 2, std::nullopt, std::nullopt, false,
       "eQSL non ha accettato nominativo o password. Controllali in Impostazioni.", true},
      {"service_down_first_failure", unexpected(ClientError{ClientErrorKind::Unreachable, {}}), cw, false, 0, Queue::Back,
       1, 60, std::nullopt, false, down + " Riprovo tra 1 min.", false},
      {"service_down_fourth_failure", unexpected(ClientError{ClientErrorKind::ServiceDown, {}}), cw, false, 3,
       Queue::Back, 4, 1800, std::nullopt, false, "eqsl.cc non risponde in questo momento. Riprovo tra 30 min.", false},
      {"not_found_asks_again_under_the_mode", unexpected(ClientError{ClientErrorKind::CardNotFound, {}}), ft4, false, 2,
       Queue::Back, 0, std::nullopt, std::nullopt, true, "", false},
      {"not_found_under_the_mode_too", unexpected(ClientError{ClientErrorKind::CardNotFound, {}}), ft4, true, 2,
       Queue::Empty, 0, std::nullopt, "eQSL non trova questa cartolina.", true, "", false},
      {"not_found_without_submode", unexpected(ClientError{ClientErrorKind::CardNotFound, {}}), cw, false, 0,
       Queue::Empty, 0, std::nullopt, "eQSL non trova questa cartolina.", false, "", false},
      {"image_unavailable", unexpected(ClientError{ClientErrorKind::ImageUnavailable, "Hai rifiutato questa eQSL sul sito."}),
       cw, false, 1, Queue::Empty, 0, std::nullopt, "Hai rifiutato questa eQSL sul sito.", false, "", false},
      {"unexpected_answer", unexpected(ClientError{ClientErrorKind::Unexpected, "strano"}), cw, false, 2, Queue::Empty, 3,
       600, odd, false, odd + " La prossima parte tra 10 min.", false},
      // The account's membership allows no images: the queue stays, this card first, and no
      // further image is asked for.
      {"membership_refused", unexpected(ClientError{ClientErrorKind::MembershipRefused, "Not Authorized."}), cw, false, 2,
       Queue::Front, 2, std::nullopt, std::nullopt, false,
       "eQSL non permette a questo account di scaricare le immagini delle cartoline: Not Authorized. Lo scaricamento "
       "delle immagini resta fermo finché non premi Riprova nella pagina Scarica immagini; la coda è conservata.",
       false},
      // The overload notice without an image: the pause and the slower pace, the card kept.
      {"overload_without_image", unexpected(ClientError{ClientErrorKind::Overloaded, {}}), cw, false, 2, Queue::Front, 2,
       120, std::nullopt, false, "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string key = qso_match_key(row.qso);
    CoreState s = base_state();
    // The card under test comes second among the cards but first in the queue, so code that mixed
    // up the two positions would touch OTHER.
    s.account_data.edit().cards = {card(qso("OTHER", mar5)), card(row.qso)};
    s.account_data.edit().cards[1].alt_mode = row.alt_mode;
    s.account_data.edit().queue = {key, "OTHER|202403051407|20m|SSB"};
    s.pacer.errors = row.errors_before;
    // Five images left to fetch on the user's request. Each row must end with 4: a request uses
    // one up whatever its outcome, even when the card stays in the queue.
    s.auto_run = 5;
    start(std::move(s));
    client = std::make_unique<ScriptedClient>(*clocks);
    client->images.push_back(row.answer);
    ASSERT_TRUE(run_next_job());
    ASSERT_EQ(client->calls.size(), 1u);
    // The submode is asked for first. The plain mode is used when there is no submode, or when the
    // card is marked because the submode was not found before.
    EXPECT_EQ(client->calls[0].mode, row.alt_mode || row.qso.submode.empty() ? row.qso.mode : row.qso.submode);
    Locked st = lock();
    const Card& c = st->account_data->cards[1];
    const auto& queue = st->account_data->queue;
    switch (row.queue) {
      case Queue::Empty:
        EXPECT_EQ(queue.size(), 1u);
        break;
      case Queue::Front:
        EXPECT_EQ(queue, (KeyQueue{key, "OTHER|202403051407|20m|SSB"}));
        break;
      case Queue::Back:
        EXPECT_EQ(queue, (KeyQueue{"OTHER|202403051407|20m|SSB", key}));
        break;
    }
    // The time of the request is kept after failures too, so a refusal does not let the next image
    // be asked for any sooner.
    EXPECT_EQ(st->pacer.last, now());
    EXPECT_EQ(st->pacer.errors, row.errors_after);
    EXPECT_EQ(st->pacer.hold_until, row.hold_secs ? std::optional(add_seconds(now(), *row.hold_secs)) : std::nullopt);
    // These two expectations are read from the row's name: those that start with "overload" must
    // set the slower pace, and the one called "membership_refused" must stop the images. Renaming
    // a row changes what is expected of it.
    EXPECT_EQ(st->pacer.slow_until.has_value(), std::string_view(row.name).starts_with("overload"));
    EXPECT_EQ(st->images_refused_for.has_value(), std::string_view(row.name) == "membership_refused");
    EXPECT_EQ(c.image_error, row.image_error);
    EXPECT_EQ(c.alt_mode, row.alt_after);
    // An image path is on the card exactly when the answer held an image; a failure must not leave
    // one behind.
    EXPECT_EQ(c.image.has_value(), row.answer.has_value());
    EXPECT_EQ(st->status_line ? st->status_line->text : "", row.line);
    EXPECT_EQ(st->login_failed, row.login_failed);
    EXPECT_EQ(st->auto_run, 4u);
    // What the window shows as the job in progress must be cleared on every outcome, failures
    // included.
    EXPECT_FALSE(st->current_card_key);
    EXPECT_FALSE(st->job_label);
    if (row.answer) {
      // The newest line comes first, so back() is the oldest: the download is noted before the
      // overload notice that may come with the same image.
      EXPECT_EQ(st->activity_log.back().text, "Cartolina di I2XYZ scaricata.");
      EXPECT_TRUE(fs::exists(*c.image));
    }
  }
}

// The overload notice keeps a card first in the queue as often as it comes; a page with neither
// an image, nor an error, nor the notice does so twice in a row, and the third fails the card
// with the usual back-off, so the queue moves on to the next card.
TEST_F(CardJobs, ImagelessPagesLetTheQueueMoveOn) {
  const Qso stuck = qso("I2XYZ", mar5, "80m", "CW");
  const Qso next = qso("DL1ABC", mar5, "40m", "CW");
  CoreState s = base_state();
  s.account_data.edit().cards = {card(stuck), card(next)};
  s.account_data.edit().queue = {qso_match_key(stuck), qso_match_key(next)};
  start(std::move(s));
  const ClientError notice{ClientErrorKind::Overloaded, {}};
  const ClientError imageless{ClientErrorKind::NoImage, "pagina vuota"};
  // All six answers go to the same card. Three notices come first to show that they do not use up
  // the two tries that a page without an image is given.
  for (const auto& e : {notice, notice, notice, imageless, imageless, imageless}) client->images.push_back(unexpected(e));
  const std::string overload = "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.";
  // The five rounds look the same from outside: a page without an image is at first treated like
  // the notice, with the same pause of 120 s and no error on the card.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(run_next_job());
    {
      Locked st = lock();
      EXPECT_EQ(st->account_data->queue.front(), qso_match_key(stuck));
      EXPECT_EQ(st->pacer.hold_until, add_seconds(now(), 120));
      EXPECT_EQ(st->status_line->text, overload);
      EXPECT_FALSE(st->account_data->cards[0].image_error);
    }
    // One second past the hold of 120 s, so the next image is due again.
    clocks->advance(121s);
  }
  ASSERT_TRUE(run_next_job());
  {
    Locked st = lock();
    // The card that failed has left the queue, and the next one has moved to the front.
    EXPECT_EQ(st->account_data->queue, KeyQueue{qso_match_key(next)});
    EXPECT_EQ(st->account_data->cards[0].image_error, "Risposta inattesa da eQSL: pagina vuota");
    // The first error counted: the five rounds before added none. The hold is therefore the
    // shortest one, 60 s, and not that of a sixth failure.
    EXPECT_EQ(st->pacer.errors, 1u);
    EXPECT_EQ(st->pacer.hold_until, add_seconds(now(), 60));
    EXPECT_EQ(st->status_line->text, "Risposta inattesa da eQSL: pagina vuota La prossima parte tra 1 min.");
  }
  clocks->advance(61s);
  ASSERT_TRUE(run_next_job());
  // Six requests for the first card and one for the second. The seventh has no scripted answer,
  // and the client gives an image by default.
  ASSERT_EQ(client->calls.size(), 7u);
  EXPECT_EQ(client->calls.back().qso.call, "DL1ABC");
  EXPECT_TRUE(lock()->account_data->cards[1].image);
}

// Texts that answers put into the account's data are kept to a bounded length, cut with "…":
// a refusal as the card's note and as an activity line, an image error, the status line.
TEST_F(CardJobs, TextsFromAnswersAreKeptBounded) {
  const Qso refused = qso("VK2AAA", mar5, "11m");
  const Qso odd = qso("I2XYZ", mar5, "80m", "CW");
  CoreState s = base_state();
  // Both jobs work on one account: the upload is refused and writes to the first card, the image
  // request fails and writes to the second.
  s.account_data.edit().cards = {card(refused, Status::Unconfirmed), card(odd)};
  s.account_data.edit().queue = {qso_match_key(odd)};
  s.upload_queue.push_back(PendingUpload{refused, qso_match_key(refused)});
  start(std::move(s));
  UploadReport report;
  report.total = 1;
  // The date and the call come before the long tail, so the warning can still be tied to its
  // contact and the cut text still says which one it is.
  report.warnings = {"Y=2024 M=03 D=05 VK2AAA 11M SSB " + std::string(50'000, 'x')};
  client->uploads.push_back(report);
  client->images.push_back(unexpected(ClientError{ClientErrorKind::Unexpected, std::string(50'000, 'y')}));
  // Two jobs, one for the upload and one for the image. The order of the activity lines below
  // shows that the upload goes first.
  ASSERT_TRUE(run_next_job());
  ASSERT_TRUE(run_next_job());
  ASSERT_EQ(client->calls.size(), 2u);

  Locked st = lock();
  const auto bounded = [](const std::string& text, std::string_view start) {
    // The length must be exactly the limit, with the "…" counted in it, which shows that the text
    // was cut to fit and then marked. The count is in characters: in bytes the "…" alone takes
    // three.
    return text.starts_with(start) && text.ends_with("…") && count_chars(text) == stored_text_max_chars;
  };
  const auto& cards = st->account_data->cards;
  EXPECT_TRUE(bounded(cards[0].note, "Rifiutata da eQSL: Y=2024 M=03 D=05 VK2AAA"));
  // A card without an error gives an empty text here, which fails the check instead of reading an
  // optional that holds nothing.
  EXPECT_TRUE(bounded(cards[1].image_error.value_or(""), "Risposta inattesa da eQSL: yyy"));
  EXPECT_TRUE(bounded(st->status_line->text, "Risposta inattesa da eQSL: yyy"));
  // From the newest to the oldest: the image error, the summary of the upload and the refusal. The
  // summary is short, so it is not checked.
  ASSERT_EQ(st->activity_log.size(), 3u);
  EXPECT_TRUE(bounded(st->activity_log[0].text, "Risposta inattesa da eQSL: yyy"));
  EXPECT_TRUE(bounded(st->activity_log[2].text, "eQSL: Y=2024 M=03 D=05 VK2AAA"));
}

TEST_F(CardJobs, ImageNotWritten) {
  const Qso q = qso("I2XYZ", mar5, "80m", "CW");
  CoreState s = base_state();
  s.account_data.edit().cards = {card(q)};
  s.account_data.edit().queue = {qso_match_key(q)};
  // The folder for the images is the path of an ordinary file, so nothing can be written inside
  // it. The file must exist before the job starts, or the job could create a folder with that
  // name.
  s.settings.images_dir = root / "a-file";
  std::ofstream(root / "a-file") << "x";
  start(std::move(s));
  ASSERT_TRUE(run_next_job());
  Locked st = lock();
  // An image that arrived but could not be saved is handled like an unexpected answer: the same
  // opening words, an error on the card, and the hold of a first failure, 60 s, which the status
  // line gives as 1 min.
  const std::string text = "Risposta inattesa da eQSL: non riesco a scrivere nella cartella delle cartoline.";
  EXPECT_EQ(st->account_data->cards[0].image_error, text);
  EXPECT_EQ(st->status_line->text, text + " La prossima parte tra 1 min.");
}

TEST_F(CardJobs, DemoImageIsTheSampleMarker) {
  const Qso q = qso("I2XYZ", mar5, "80m", "CW");
  CoreState s = base_state();
  s.demo_mode = true;
  s.account_data.edit().cards = {card(q)};
  s.account_data.edit().queue = {qso_match_key(q)};
  start(std::move(s));
  ASSERT_TRUE(run_next_job());
  // In demo mode no request goes out, so no scripted answer is needed. The pause is the same 900
  // ms as for a demo upload.
  EXPECT_TRUE(client->calls.empty());
  EXPECT_EQ(clocks->slept(), 900ms);
  // The card gets a fixed marker in place of a path. Code that opens card images must expect a
  // value that names no file, and the folder for the images is not even created.
  EXPECT_EQ(lock()->account_data->cards[0].image, "esempio");
  EXPECT_FALSE(fs::exists(root / "Documenti"));
}

}  // namespace
}  // namespace quiravel::testing
