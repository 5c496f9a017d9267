// The card actions in headless frames: the road of one confirmation with the sample data,
// ignoring and taking back, fetching a broken image again, the export and what is opened.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "adif/writer.hpp"
#include "app_harness.hpp"
#include "build_config.hpp"
#include "demo/demo.hpp"
#include "jobs/chooser.hpp"
#include "jobs/executor.hpp"
#include "pages/cards/card_detail_rules.hpp"
#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;

// The frame drawn at the end lets the page rebuild its rows and log matches from the new data; the
// tests read both right after this call.
void open_sample(AppHarness& h) {
  h.with_state([&](Locked& state) {
    open_sample_data(state, h.clocks->utc_now());
    return 0;
  });
  h.driver.step();
}

// The first visible card whose log comparison is of `kind` and that is still to confirm.
std::size_t visible_card_of_kind(AppHarness& h, LogMatchKind kind) {
  // `rows` holds card indices in display order, and the log matches are indexed by card, not by
  // position on the page. If nothing fits, the test is marked failed but goes on with card 0.
  return h.with_state([&](Locked& state) {
    for (const std::size_t r : h.app.rows) {
      const Card& c = state->account_data->cards[r];
      if (h.app.page_cache.log_matches[r].kind == kind && !c.ignored && !c.sent_at &&
          c.confirm == Status::Unconfirmed) {
        return r;
      }
    }
    ADD_FAILURE() << "no such card";
    return std::size_t{0};
  });
}

// The app remembers selected and ticked cards by this key, not by index, so the tests have to
// translate.
std::string key_of(AppHarness& h, std::size_t card) {
  return h.with_state([&](Locked& state) { return qso_match_key(state->account_data->cards[card].qso); });
}

// Clicks the leftmost widget showing `label`.
bool click_leftmost(AppHarness& h, std::string_view label) {
  // The toolbar and the detail can show the same label at once, and the toolbar lies further left.
  // The records come from frames already drawn, so a step is needed after a state change before
  // calling this.
  const WidgetRecord* best = nullptr;
  for (const WidgetRecord& w : h.driver.widgets().records()) {
    if (w.label == label && (best == nullptr || w.min.x < best->min.x)) best = &w;
  }
  if (best == nullptr) return false;
  h.driver.click_at(best->centre());
  return true;
}

// Sets the selection directly instead of clicking a row, then draws frames so that the detail's
// widgets exist when a test looks for them.
void select(AppHarness& h, std::size_t card) {
  h.app.selected = key_of(h, card);
  h.driver.step(2);
}

TEST(CardActionFrames, RoadOfOneConfirmationWithTheSampleData) {
  AppHarness h;
  open_sample(h);
  const std::size_t card = visible_card_of_kind(h, LogMatchKind::Exact);
  select(h, card);
  // The verdict is computed from the match the page itself has cached, so the text and the dialog
  // opened below rest on the same comparison.
  h.with_state([&](Locked& state) {
    const auto verdict = card_verdict(state->account_data->cards[card], false, h.app.page_cache.log_matches[card],
                                      SwlMatch{}, state->account_data->log.empty());
    EXPECT_EQ(verdict->text, "Coincide con il tuo log: puoi confermarla.");
    return 0;
  });

  ASSERT_TRUE(h.driver.click("Conferma…"));
  h.driver.step();
  ASSERT_TRUE(h.app.confirm_items);
  ASSERT_EQ(h.app.confirm_items->size(), 1u);
  EXPECT_EQ((*h.app.confirm_items)[0].key, key_of(h, card));
  // An exact match sends the log's contact, while the key still names the card.
  EXPECT_FALSE((*h.app.confirm_items)[0].from_card);
  const Qso log_qso = h.with_state([&](Locked& state) {
    return state->account_data->log[h.app.page_cache.log_matches[card].index].qso;
  });
  EXPECT_EQ((*h.app.confirm_items)[0].qso.when, log_qso.when);  // the log's own contact

  ASSERT_TRUE(h.driver.click_name("rapporto 0"));
  // Four backspaces are enough to empty a report of up to four characters; anything left would end
  // up in front of the typed text.
  for (int i = 0; i < 4; ++i) h.driver.press_key(keys::backspace);
  h.driver.type_text("-07");
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  EXPECT_FALSE(h.app.confirm_items);
  const std::string key = key_of(h, card);
  h.with_state([&](Locked& state) {
    EXPECT_EQ(state->upload_queue.size(), 1u);
    // The lambda returns a value, so a fatal ASSERT would not compile in it. This check keeps the
    // next lines from indexing an empty queue.
    if (state->upload_queue.empty()) return 0;
    EXPECT_EQ(state->upload_queue[0].key, key);
    EXPECT_EQ(state->upload_queue[0].qso.rst_sent, "-07");
    EXPECT_EQ(state->status_line->text, "Invio in corso…");
    return 0;
  });
}

// Puts the confirming contact of each card into the upload queue, as a send would.
void queue_uploads(AppHarness& h, const std::vector<std::size_t>& cards) {
  // Fills the queue directly, past the dialog, under the key the confirm buttons look up. The
  // frame drawn at the end brings the button labels up to date.
  h.with_state([&](Locked& state) {
    for (const std::size_t c : cards) {
      const Qso& q = state->account_data->cards[c].qso;
      state->upload_queue.push_back(PendingUpload{q, qso_match_key(q)});
    }
    return 0;
  });
  h.driver.step();
}

const std::string waiting_text = "Già in coda: parte con il prossimo invio a eQSL";

// The visible rows that match the log exactly: what "Conferma le pronte" counts.
std::vector<std::size_t> ready_rows(const AppHarness& h) {
  std::vector<std::size_t> ready;
  for (const std::size_t r : h.app.rows) {
    if (h.app.page_cache.log_matches[r].kind == LogMatchKind::Exact) ready.push_back(r);
  }
  return ready;
}

// A confirm button whose contacts already wait for their upload leaves them out of its count,
// and once nothing is left it is grey and says why; the same for the detail's button.
TEST(CardActionFrames, ConfirmButtonsLeaveOutContactsAlreadyWaiting) {
  AppHarness h;
  open_sample(h);
  const std::vector<std::size_t> ready = ready_rows(h);
  ASSERT_EQ(ready.size(), 5U);

  // Queues the first four of the five, so the button has to count one. The dialog it opens must
  // hold just that contact, not the five matching rows.
  queue_uploads(h, {ready.begin(), ready.end() - 1});
  const WidgetRecord one = h.driver.widget("Conferma le pronte (1)…");
  EXPECT_TRUE(one.enabled);
  EXPECT_EQ(one.hover_text, "Quelle che coincidono con il tuo log");
  ASSERT_TRUE(h.driver.click("Conferma le pronte (1)…"));
  ASSERT_TRUE(h.app.confirm_items);
  ASSERT_EQ(h.app.confirm_items->size(), 1U);
  EXPECT_EQ((*h.app.confirm_items)[0].key, key_of(h, ready.back()));
  // Closes the dialog by hand; otherwise the later check that a grey button opens nothing would
  // find this one still open.
  h.app.confirm_items.reset();

  queue_uploads(h, {ready.back()});
  const WidgetRecord none = h.driver.widget("Conferma le pronte (0)…");
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.hover_text, waiting_text);

  select(h, ready.front());
  const WidgetRecord detail = h.driver.widget("Conferma…");
  EXPECT_FALSE(detail.enabled);
  EXPECT_EQ(detail.hover_text, waiting_text);
  (void)h.driver.click("Conferma…");
  h.driver.step();
  EXPECT_FALSE(h.app.confirm_items);

  // Ticked rows: the button counts the ticked contacts that do not wait yet.
  const std::size_t other = visible_card_of_kind(h, LogMatchKind::NotInLog);
  // Ticking two rows, one of them waiting, gives a count of 1. The other is not in the log at all:
  // ticked rows need no exact match to be counted.
  h.app.chosen_rows = {key_of(h, ready.front()), key_of(h, other)};
  h.driver.step(2);
  EXPECT_TRUE(h.driver.widget("Conferma 1…").enabled);
  // With just the waiting row ticked the count falls to 0, and the toolbar button gives the same
  // reason as the detail's.
  h.app.chosen_rows = {key_of(h, ready.front())};
  h.driver.step(2);
  EXPECT_FALSE(h.driver.widget("Conferma 0…").enabled);
  EXPECT_EQ(h.driver.widget("Conferma 0…").hover_text, waiting_text);
}

// A client for the sample data's jobs, which send nothing.
class NoClient final : public EqslClient {
 public:
  // Each call answers with an error, so a job that still ends with its contacts marked sent cannot
  // have got that from the client.
  expected<CardImage, ClientError> fetch_card_image(const Credentials&, const Qso&, std::string_view) override {
    return unexpected(ClientError{ClientErrorKind::Unexpected, {}});
  }
  expected<std::string, ClientError> download_log(std::string_view, const Credentials&, const FieldList&) override {
    return unexpected(ClientError{ClientErrorKind::Unexpected, {}});
  }
  expected<UploadReport, ClientError> upload_adif(const Credentials&, std::string_view) override {
    return unexpected(ClientError{ClientErrorKind::Unexpected, {}});
  }
  expected<std::string, ClientError> download_country_file(std::string_view) override {
    return unexpected(ClientError{ClientErrorKind::Unexpected, {}});
  }
};

// While the worker sends a batch, its contacts have left the upload queue but are not marked
// sent yet: they still wait, for the confirm buttons and for a send from a dialog opened
// earlier, until the upload's outcome is stored.
TEST(CardActionFrames, ContactsBeingSentStillWaitUntilTheirOutcomeIsStored) {
  AppHarness h;
  open_sample(h);
  const std::vector<std::size_t> ready = ready_rows(h);
  ASSERT_EQ(ready.size(), 5U);
  select(h, ready[0]);
  ASSERT_TRUE(h.driver.click("Conferma…"));
  h.driver.step();
  ASSERT_TRUE(h.app.confirm_items);
  // Copied before the contact is queued, so it stands for a dialog that knows nothing of the later
  // upload.
  const std::vector<UploadItem> dialog_items = *h.app.confirm_items;  // a dialog still open elsewhere
  h.app.confirm_items.reset();
  queue_uploads(h, {ready[0], ready[1]});

  // The worker takes the batch from the queue and starts sending it.
  JobOrigin origin;
  // Plays the worker's part by hand: choosing a job takes the contacts out of the queue. The
  // origin is read under the same lock, so job and origin describe the same state when run_job
  // gets them later.
  const Job job = h.with_state([&](Locked& state) {
    std::optional<Job> next = choose_next_job(state, h.clocks->utc_now(), 12);
    origin = job_origin(*state);
    EXPECT_TRUE(state->upload_queue.empty());
    return next.value_or(Job{FetchCountryFile{}});
  });
  ASSERT_TRUE(std::holds_alternative<UploadBatch>(job));
  h.driver.step(2);
  // The queue is empty now, yet the count is 5 - 2 = 3: contacts in flight are left out as well.
  // Looking at the queue alone would offer them again and send them twice.
  EXPECT_TRUE(h.driver.widget("Conferma le pronte (3)…").enabled);
  const WidgetRecord detail = h.driver.widget("Conferma…");
  EXPECT_FALSE(detail.enabled);
  EXPECT_EQ(detail.hover_text, waiting_text);
  // Puts the old dialog back, with a contact that is being sent. Its send button still works, but
  // the contact is dropped at that point, so the queue stays empty.
  h.app.confirm_items = dialog_items;
  h.driver.step(2);
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  EXPECT_TRUE(h.with_state([](Locked& state) { return state->upload_queue.empty(); }));

  // Its outcome stored, the contacts are sent and wait no more.
  NoClient client;
  // Runs the job on the test's own thread, so the outcome is stored by the time the call returns.
  run_job(WorkerEnv{}, *h.core, client, job, origin);
  h.driver.step(2);
  h.with_state([&](Locked& state) {
    // The in-flight list must be emptied and the cards marked sent together. A contact left in the
    // list would wait for ever, and one without the mark would be offered again.
    EXPECT_TRUE(state->uploads_in_flight.empty());
    EXPECT_TRUE(state->account_data->cards[ready[0]].sent_at);
    EXPECT_TRUE(state->account_data->cards[ready[1]].sent_at);
    return 0;
  });
  // Still 3: the two contacts have moved from waiting to sent, and neither state is counted.
  EXPECT_TRUE(h.driver.widget("Conferma le pronte (3)…").enabled);
}

// The listeners' reports page: the same rule over its to-confirm rows.
TEST(CardActionFrames, SwlConfirmButtonLeavesOutReportsAlreadyWaiting) {
  AppHarness h;
  open_sample(h);
  h.app.go_to_page(Page::SwlReports);
  h.driver.step(2);
  // A copy, so the expected counts and the cards to queue do not shift if the page rebuilds its
  // rows.
  const std::vector<std::size_t> reports = h.app.rows;
  // One report is queued first and the rest afterwards, so two are needed for a count between full
  // and zero.
  ASSERT_GE(reports.size(), 2U);
  const std::string all = "Conferma questi (" + std::to_string(reports.size()) + ")…";
  EXPECT_TRUE(h.driver.widget(all).enabled);
  queue_uploads(h, {reports.front()});
  EXPECT_TRUE(h.driver.widget("Conferma questi (" + std::to_string(reports.size() - 1) + ")…").enabled);
  queue_uploads(h, {reports.begin() + 1, reports.end()});
  const WidgetRecord none = h.driver.widget("Conferma questi (0)…");
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.hover_text, waiting_text);
}

TEST(CardActionFrames, IgnoreAndTakeBackFromTheDetailAndTheToolbar) {
  AppHarness h;
  open_sample(h);
  h.app.go_to_page(Page::Inbox);
  h.driver.step();
  const std::size_t card = visible_card_of_kind(h, LogMatchKind::NotInLog);
  select(h, card);
  // Views built from the account data are refreshed when this number moves, so each change to a
  // card has to raise it.
  const auto version = [&] { return h.with_state([](Locked& s) { return s->data_version; }); };
  const auto ignored = [&](std::size_t c) { return h.with_state([&](Locked& s) { return s->account_data->cards[c].ignored; }); };
  const std::uint64_t before = version();
  ASSERT_TRUE(h.driver.click("Ignora"));
  EXPECT_TRUE(ignored(card));
  EXPECT_GT(version(), before);
  // Draws a frame before looking at the widgets: an ignored card has no confirm button, and the
  // button to ignore it turns into the one that takes it back.
  h.driver.step();
  EXPECT_FALSE(h.driver.widgets().find_label("Conferma…"));
  ASSERT_TRUE(h.driver.click("Non ignorare"));
  EXPECT_FALSE(ignored(card));

  // two ticked rows through the toolbar; the ticks are emptied
  h.app.chosen_rows = {key_of(h, h.app.rows[0]), key_of(h, h.app.rows[1])};
  h.driver.step();
  // The two card indices are read before the click, because the visible rows may be different once
  // the cards are ignored.
  const std::size_t first = h.app.rows[0];
  const std::size_t second = h.app.rows[1];
  ASSERT_TRUE(click_leftmost(h, "Ignora"));  // the toolbar's, not the detail's
  EXPECT_TRUE(ignored(first) && ignored(second));
  EXPECT_TRUE(h.app.chosen_rows.empty());
  // Ignoring has to mark the archive as changed, or the choice would not be written to disk.
  h.with_state([](Locked& s) { EXPECT_TRUE(s->archive_dirty); return 0; });
}

TEST(CardActionFrames, ABrokenImageIsReadOnceAndFetchedAgainEvenWhenQueued) {
  AppHarness h;
  open_sample(h);
  h.app.go_to_page(Page::Inbox);
  h.driver.step();
  const std::size_t card = h.app.rows[0];
  const std::string key = key_of(h, card);
  h.with_state([&](Locked& s) {
    // Changes go through edit(), while reading uses the arrow. The version is raised by hand
    // below, since the test bypasses the actions that normally do it.
    s->account_data.edit().cards[card].image = "/nonexistent/quiravel/card.jpg";
    auto& queue = s->account_data.edit().queue;
    // already queued: the version moves all the same
    if (std::find(queue.begin(), queue.end(), key) == queue.end()) queue.push_back(key);
    ++s->data_version;
    return 0;
  });
  select(h, card);
  ASSERT_TRUE(h.app.detail_image);
  // Decoding runs apart from the frames, so the test waits for it, at most ten seconds, and then
  // draws frames to let the detail take up the result.
  ASSERT_TRUE(wait_for_detail_decode(*h.app.detail_image, 10s));
  h.driver.step(3);
  EXPECT_EQ(h.app.detail_image->state(), DetailImageState::Failed);
  // A failed decode must not create a texture. The file is missing, so the button for its folder
  // is absent too, while the one for the large view stays.
  EXPECT_EQ(h.textures.made, 0u);
  EXPECT_FALSE(h.driver.widgets().find_label("Apri cartella"));
  EXPECT_TRUE(h.driver.widgets().find_label("Guarda in grande"));

  const std::uint64_t before = h.with_state([](Locked& s) { return s->data_version; });
  ASSERT_TRUE(h.driver.click("Scaricala di nuovo"));
  h.with_state([&](Locked& s) {
    // The broken path is removed from the card, so the card counts as having no image again and
    // the detail lets go of the failed one.
    EXPECT_FALSE(s->account_data->cards[card].image);
    EXPECT_GT(s->data_version, before);
    EXPECT_TRUE(s->archive_dirty);
    // The key was in the queue before the click and must not be added twice: a second entry would
    // fetch the same image again.
    EXPECT_EQ(std::count(s->account_data->queue.begin(), s->account_data->queue.end(), key), 1);
    return 0;
  });
  EXPECT_FALSE(h.app.detail_image);
}

TEST(CardActionFrames, AShownImageOpensOnlyItselfAndItsFolder) {
  // Declared before the harness, so it is destroyed after it and the image file outlasts the app
  // that shows it.
  testing::TempDir dir;
  const auto path = dir.path() / "card.gif";
  // a 1 x 1 GIF
  static constexpr char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
  // The length is passed explicitly because the image contains zero bytes, at which a plain C
  // string would end. The -1 leaves out the literal's own terminator.
  ASSERT_TRUE(write_file_synced(path, std::string_view(gif, sizeof gif - 1)));
  AppHarness h;
  open_sample(h);
  h.app.go_to_page(Page::Inbox);
  h.driver.step();
  const std::size_t card = h.app.rows[0];
  h.with_state([&](Locked& s) {
    s->account_data.edit().cards[card].image = path.string();
    ++s->data_version;
    return 0;
  });
  select(h, card);
  ASSERT_TRUE(wait_for_detail_decode(*h.app.detail_image, 10s));
  h.driver.step(2);
  EXPECT_EQ(h.app.detail_image->state(), DetailImageState::Loaded);
  h.driver.step(5);
  EXPECT_EQ(h.textures.made, 1u);  // decoded once, not every frame
  ASSERT_TRUE(h.driver.click("Apri cartella"));
  ASSERT_TRUE(h.driver.click("Apri a grandezza intera"));
  // The opener records paths in click order: first the folder, then the image itself. Nothing else
  // may have been opened.
  EXPECT_EQ(h.opener.paths(), (std::vector<std::filesystem::path>{dir.path(), path}));
}

TEST(CardActionFrames, TheSendPageOpensTheDialogOnlyWithCredentials) {
  // Both cases load the same cards, so the demo flag alone decides whether the dialog opens.
  const struct {
    bool demo;
    bool opens;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    AppHarness h("invio");
    // The state is filled before the first step here, because the wish to open the dialog is used
    // up by the frames that follow, even when it cannot be met.
    h.with_state([&](Locked& state) {
      open_sample_data(state, h.clocks->utc_now());
      state->demo_mode = c.demo;  // without the demo no account is set up
      return 0;
    });
    h.driver.step(2);
    EXPECT_FALSE(h.app.open_confirm_on_start) << c.demo;  // read once, whatever it found
    EXPECT_EQ(h.app.confirm_items.has_value(), c.opens) << c.demo;
    if (c.opens) {
      EXPECT_EQ(h.app.confirm_items->size(), 17u);  // every visible card to confirm
    }
  }
}

TEST(CardActionFrames, RejectLinkOpensTheServicesInboxPage) {
  AppHarness h;
  open_sample(h);
  select(h, visible_card_of_kind(h, LogMatchKind::NotInLog));
  ASSERT_TRUE(h.driver.click("Rifiutala sul sito eQSL"));
  // The address is built from the configured service, so the test also holds for a build that
  // points elsewhere. The link just opens a page and rejects nothing by itself.
  EXPECT_EQ(h.opener.web_addresses(), std::vector<std::string>{std::string(build::service_url) + "/qslcard/InBox.cfm"});
}

TEST(CardActionFrames, ExportWritesTheVisibleRowsOrTheTickedOnes) {
  testing::TempDir dir;
  AppHarness h;
  open_sample(h);
  // Uses the app's own ADIF writer, so this test checks which rows are exported and that they
  // reach the file, not the format.
  const auto expected = [&](const std::vector<std::size_t>& rows) {
    return h.with_state([&](Locked& s) { return write_adif_for_card_page(s->account_data->cards, rows); });
  };
  const std::vector<std::size_t> all = h.app.rows;
  // The answer is set before the click, so it is ready when the export asks for a path. The step
  // after the click lets the app pick up the path and write the file.
  h.dialogs.choose(dir.path() / "tutte.adi");
  ASSERT_TRUE(h.driver.click("Esporta…"));
  h.driver.step();
  // A missing or unreadable file reads as empty text and shows up as a mismatch.
  EXPECT_EQ(read_whole_file(dir.path() / "tutte.adi").value_or(""), expected(all));
  const auto requests = h.dialogs.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<SaveFileRequest>(requests[0]).proposed_name, "eqsl.adi");

  // With one row ticked, the export holds that card alone although the others are still visible.
  h.app.chosen_rows = {key_of(h, all[2])};
  h.driver.step();
  h.dialogs.choose(dir.path() / "una.adi");
  ASSERT_TRUE(h.driver.click("Esporta…"));
  h.driver.step();
  EXPECT_EQ(read_whole_file(dir.path() / "una.adi").value_or(""), expected({all[2]}));
}

}  // namespace
}  // namespace quiravel
