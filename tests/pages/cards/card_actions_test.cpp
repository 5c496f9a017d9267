// Which toolbar and detail buttons stand, what they read, whether they can be used and what
// they act on; the image loading of the detail under its caps; what may be opened.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/parallel.hpp"
#include "model/paths.hpp"
#include "pages/cards/card_actions.hpp"
#include "pages/cards/detail_image.hpp"
#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

// Checks the button plans of the cards pages, the rows those buttons act on, and the loading and
// opening of a card's image. For the toolbars a test builds rows from visible positions, ticks,
// cards and waiting uploads, has them counted by count_toolbar_rows, and hands the counts to a
// plan function; other functions return the rows themselves, so labels and rows are checked
// against one setup. The detail's plan comes straight from one card and a few flags. The image
// tests write real PNG bytes to a temporary folder and read them back. The thread limit is shared
// by the whole process, so the test that changes it puts it back.
Card card(unsigned minute, bool ignored = false, bool with_image = false) {
  Card c;
  c.qso = testing::qso("IK" + std::to_string(minute) + "AA", make_date_time(2024, 5, 1, 10, minute));
  c.confirm = Status::Unconfirmed;
  c.ignored = ignored;
  if (with_image) c.image = "/cards/" + c.qso.call + ".jpg";
  return c;
}

// Four cards: 0 and 1 match the log exactly, 2 has its image, 3 is ignored.
struct Fixture {
  AccountData data;
  std::vector<LogMatch> matches;
  // The rows run backwards on purpose: a result such as {1, 0} shows that it follows the order on
  // screen, not the order of the cards.
  std::vector<std::size_t> visible{3, 2, 1, 0};
  Fixture() {
    data.cards = {card(0), card(1), card(2, false, true), card(3, true)};
    // Runs parallel to data.cards, by position. A default LogMatch does not count as ready, so
    // rows 2 and 3 can be confirmed from the inbox toolbar only by ticking them.
    matches = {LogMatch{LogMatchKind::Exact}, LogMatch{LogMatchKind::Exact}, LogMatch{}, LogMatch{}};
  }
  // Ticks are match keys, not positions. The numbers given here index data.cards, not visible.
  KeySet keys(std::initializer_list<std::size_t> rows) const {
    KeySet k;
    for (const std::size_t r : rows) k.insert(qso_match_key(data.cards[r].qso));
    return k;
  }
};

// The upload queue holding the confirming contacts of `cards`.
std::deque<PendingUpload> uploads_of(const Fixture& f, std::initializer_list<std::size_t> cards) {
  std::deque<PendingUpload> q;
  // The entry carries the same key that keys() makes for the contact, so a tick, a card and its
  // waiting upload can be recognised as one contact.
  for (const std::size_t c : cards) q.push_back(PendingUpload{f.data.cards[c].qso, qso_match_key(f.data.cards[c].qso)});
  return q;
}

TEST(InboxToolbar, ButtonsByPageTicksChipAndCredentials) {
  const Fixture f;
  const KeySet none;
  // Row 2 has no exact match but has its image, row 0 the reverse. Ticked together they show that
  // a tick is enough to confirm without a match (2 to confirm), while the image button counts just
  // the rows lacking an image (1).
  const KeySet two = f.keys({2, 0});
  const KeySet card_0 = f.keys({0});
  const std::deque<PendingUpload> no_uploads;
  const std::deque<PendingUpload> upload_0 = uploads_of(f, {0});
  const std::deque<PendingUpload> uploads_0_1 = uploads_of(f, {0, 1});
  const std::string no_credentials = "Prima inserisci account e password in Impostazioni";
  const std::string waiting = "Già in coda: parte con il prossimo invio a eQSL";
  const struct {
    const char* what;
    // A reference, like uploads below: the sets and queues named above must live as long as the
    // table.
    const KeySet& ticked;
    const std::deque<PendingUpload>& uploads;  // confirming contacts already waiting
    bool to_confirm_page;
    std::uint64_t chip;
    bool credentials;
    // No value means the button does not stand at all. A button that stands but cannot act has
    // false as its second field and the reason as its third.
    std::optional<ActionButton> confirm;
    std::vector<std::size_t> confirm_rows;
    std::optional<std::string> images;
    std::optional<std::string> ignore;
    std::vector<std::size_t> export_rows;
  } cases[] = {
      {"nothing ticked: the ready ones", none, no_uploads, true, 0, true,
       ActionButton{"Conferma le pronte (2)…", true, "Quelle che coincidono con il tuo log"}, {1, 0}, {}, {}, {3, 2, 1, 0}},
      {"without credentials", none, no_uploads, true, 0, false,
       ActionButton{"Conferma le pronte (2)…", false, no_credentials}, {1, 0}, {}, {}, {3, 2, 1, 0}},
      {"one ready one waits", none, upload_0, true, 0, true,
       ActionButton{"Conferma le pronte (1)…", true, "Quelle che coincidono con il tuo log"}, {1}, {}, {}, {3, 2, 1, 0}},
      {"every ready one waits", none, uploads_0_1, true, 0, true,
       ActionButton{"Conferma le pronte (0)…", false, waiting}, {}, {}, {}, {3, 2, 1, 0}},
      {"ticked rows", two, no_uploads, true, 0, true, ActionButton{"Conferma 2…", true, ""}, {2, 0},
       "Scarica immagini (1)", "Ignora", {2, 0}},
      {"a ticked row waits", two, upload_0, true, 0, true, ActionButton{"Conferma 1…", true, ""}, {2},
       "Scarica immagini (1)", "Ignora", {2, 0}},
      {"the only ticked row waits", card_0, upload_0, true, 0, true, ActionButton{"Conferma 0…", false, waiting}, {},
       "Scarica immagini (1)", "Ignora", {0}},
      {"chip Inviate", none, no_uploads, true, 5, true, std::nullopt, {}, {}, {}, {3, 2, 1, 0}},
      {"inbox with ticks", two, no_uploads, false, 0, true, std::nullopt, {}, "Scarica immagini (1)", "Ignora", {2, 0}},
  };
  for (const auto& c : cases) {
    const ToolbarRows rows{f.visible, c.ticked, f.data.cards, c.uploads};
    const ToolbarCounts counts = count_toolbar_rows(rows, f.matches, {});
    // The plan sees numbers only, never the rows. Number and rows must still agree: with rows 2
    // and 0 ticked and 0 already waiting, the label reads "Conferma 1…" and inbox_confirm_rows
    // gives {2}.
    const InboxToolbarPlan plan =
        inbox_toolbar_plan(counts, !c.ticked.empty(), c.credentials, c.to_confirm_page, c.chip);
    EXPECT_EQ(plan.confirm, c.confirm) << c.what;
    // inbox_confirm_rows is told neither the page nor the chip, so its answer has a meaning only
    // where the plan offers the button; the cases without one leave confirm_rows empty.
    if (plan.confirm) {
      EXPECT_EQ(inbox_confirm_rows(rows, f.matches), c.confirm_rows) << c.what;
    }
    EXPECT_EQ(plan.images ? std::optional(plan.images->label) : std::nullopt, c.images) << c.what;
    EXPECT_EQ(plan.ignore ? std::optional(plan.ignore->label) : std::nullopt, c.ignore) << c.what;
    // The working rows are the ticked ones, or the whole visible list when nothing is ticked.
    // Waiting uploads stay in: row 0 is still exported while its confirmation is queued.
    EXPECT_EQ(working_rows(rows), c.export_rows) << c.what;
  }
}

TEST(InboxToolbar, NoImageToFetchDisablesTheButtonAndAllIgnoredOffersToTakeBack) {
  const Fixture f;
  const std::deque<PendingUpload> no_uploads;
  const KeySet ticked = f.keys({3, 2});
  // The image queue is given as positions in data.cards, unlike the upload queue, which is matched
  // by key.
  const PositionSet queued{3};
  const ToolbarRows rows{f.visible, ticked, f.data.cards, no_uploads};
  const InboxToolbarPlan plan = inbox_toolbar_plan(count_toolbar_rows(rows, f.matches, queued), true, true, false, 0);
  EXPECT_EQ(plan.images, (ActionButton{"Scarica immagini (0)", false, ""}));  // 2 has its image, 3 is queued
  EXPECT_TRUE(ticked_rows_to_fetch(rows, queued).empty());
  const KeySet only_ignored = f.keys({3});
  const ToolbarRows ignored_rows{f.visible, only_ignored, f.data.cards, no_uploads};
  // With card 3 as the single ticked row, each ticked row is ignored, so the button turns round:
  // ignore_sets is false and pressing it clears the mark.
  const auto back = inbox_toolbar_plan(count_toolbar_rows(ignored_rows, f.matches, {}), true, true, false, 0);
  EXPECT_EQ(back.ignore->label, "Non ignorare");
  EXPECT_FALSE(back.ignore_sets);
  // The rows to fetch come back as match keys, not positions. Being ignored does not keep a card
  // from having its image fetched; being queued did, above.
  EXPECT_EQ(ticked_rows_to_fetch(ignored_rows, {}), (std::vector<std::string>{qso_match_key(f.data.cards[3].qso)}));
}

TEST(SwlToolbar, CountsWorkingRowsAndOffersToTakeBackWhenAllAreIgnored) {
  const Fixture f;
  const KeySet none;
  const std::deque<PendingUpload> no_uploads;
  // Takes what varies between the checks; the visible rows stay the same four. The matches are
  // passed because the counting needs them, yet they do not limit what can be confirmed here: row
  // 2 has no exact match and is still offered.
  const auto plan_of = [&](const KeySet& ticked, const std::deque<PendingUpload>& uploads, bool credentials) {
    return swl_toolbar_plan(count_toolbar_rows({f.visible, ticked, f.data.cards, uploads}, f.matches, {}),
                            !ticked.empty(), credentials);
  };
  const SwlToolbarPlan all = plan_of(none, no_uploads, true);
  // Four working rows less the ignored card 3 give 3.
  EXPECT_EQ(all.confirm, (ActionButton{"Conferma questi (3)…", true, "Invia la tua eQSL di conferma a questi ascoltatori"}));
  EXPECT_EQ(swl_confirm_rows({f.visible, none, f.data.cards, no_uploads}), (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_EQ(all.ignore->label, "Ignora questi (4)");  // every working row, also the one already ignored
  // One card not yet ignored among the working rows is enough for the button to set the mark
  // instead of clearing it.
  EXPECT_TRUE(all.ignore_sets);
  EXPECT_EQ(plan_of(none, no_uploads, false).confirm,
            (ActionButton{"Conferma questi (3)…", false, "Prima inserisci account e password in Impostazioni"}));

  // Contacts already waiting for their upload are left out of the count; with none left the
  // button cannot act and says why.
  const std::deque<PendingUpload> two_wait = uploads_of(f, {2, 1});
  // Of the three rows that can be confirmed, 2 and 1 wait, which leaves row 0.
  EXPECT_EQ(plan_of(none, two_wait, true).confirm->label, "Conferma questi (1)…");
  EXPECT_EQ(swl_confirm_rows({f.visible, none, f.data.cards, two_wait}), (std::vector<std::size_t>{0}));
  const KeySet ticked_two = f.keys({2, 1});
  EXPECT_EQ(plan_of(ticked_two, two_wait, true).confirm,
            (ActionButton{"Conferma 0…", false, "Già in coda: parte con il prossimo invio a eQSL"}));

  const KeySet ticked = f.keys({3});
  const SwlToolbarPlan one = plan_of(ticked, no_uploads, false);
  // A working set holding just ignored cards removes the button, even though the credentials are
  // missing too; rows that merely wait keep it in place, disabled and with a reason.
  EXPECT_FALSE(one.confirm);  // the only working row is ignored
  EXPECT_EQ(one.ignore->label, "Non ignorare (1)");
  EXPECT_FALSE(one.ignore_sets);

  // With no visible rows there is nothing to ignore, so the button goes away instead of reading
  // zero.
  const std::vector<std::size_t> empty;
  EXPECT_FALSE(swl_toolbar_plan(count_toolbar_rows({empty, none, f.data.cards, no_uploads}, f.matches, {}), false, true)
                   .ignore);
}

// The counts are made again only when the rows, the number of ticked rows or the upload queue
// changed.
TEST(ToolbarCounts, KeptUntilTheirInputsChange) {
  const Fixture f;
  KeySet ticked;
  std::deque<PendingUpload> uploads;
  ToolbarMemo memo;
  // Captures ticked and uploads by reference, so the assignments further down reach the next call
  // without building the lambda again.
  const auto counts = [&](std::uint64_t generation) {
    return refresh_toolbar_counts(memo, generation, {f.visible, ticked, f.data.cards, uploads}, f.matches, {});
  };
  EXPECT_EQ(counts(1).ready, 2U);
  // Changed behind the memo's back with nothing it watches moved: still the old counts.
  std::vector<LogMatch> none_ready(4);
  EXPECT_EQ(refresh_toolbar_counts(memo, 1, {f.visible, ticked, f.data.cards, uploads}, none_ready, {}).ready, 2U);
  // The generation stands for the rows and their matches. Whoever changes either must pass a new
  // number, or the memo goes on answering with the old counts.
  EXPECT_EQ(refresh_toolbar_counts(memo, 2, {f.visible, ticked, f.data.cards, uploads}, none_ready, {}).ready, 0U);
  // A new generation again, to bring the counts back to f.matches after none_ready.
  EXPECT_EQ(counts(3).ready_waiting, 0U);
  uploads = uploads_of(f, {0});
  EXPECT_EQ(counts(3).ready_waiting, 1U);
  // The worker took the first contact and the window queued another: the queue's length is
  // the same, its front is not.
  uploads = uploads_of(f, {1});
  EXPECT_EQ(counts(3).ready_waiting, 1U);
  EXPECT_EQ(counts(3).ticked, 0U);
  ticked = f.keys({1});
  EXPECT_EQ(counts(3).ticked, 1U);
  // Contact 1 is now both ticked and at the front of the queue, so it counts as ticked and as
  // waiting.
  EXPECT_EQ(counts(3).ticked_waiting, 1U);
}

// Tens of thousands of rows are counted on several threads: the counts are those of one
// thread, whatever the ticks, the waiting contacts and the rows' order.
TEST(ToolbarCounts, ManyRowsCountedOnThreadsAsOnOne) {
  AccountData data;
  std::vector<LogMatch> matches;
  // Each property repeats with its own period (7, 5, 11 and 3), so the combinations mix and a
  // slice given to one thread does not look like a copy of the next.
  for (unsigned i = 0; i < 40000; ++i) {
    Card c = card(i % 60, i % 7 == 3, i % 5 == 1);
    // Minutes repeat after 60 cards, so without this suffix cards 0 and 60 would be the same
    // contact, and one tick would mark several rows.
    c.qso.call += std::to_string(i);
    if (i % 11 == 4) c.confirm = Status::Confirmed;
    data.cards.push_back(std::move(c));
    matches.push_back(i % 3 == 0 ? LogMatch{LogMatchKind::Exact} : LogMatch{});
  }
  std::vector<std::size_t> visible;
  // 7919 shares no factor with 40000, so each position turns up exactly once, in scattered order:
  // 0, 7919, 15838 and so on.
  for (std::size_t i = 0; i < data.cards.size(); ++i) visible.push_back((i * 7919) % data.cards.size());
  KeySet some;
  std::deque<PendingUpload> waiting;
  PositionSet queued;
  for (std::size_t i = 0; i < data.cards.size(); i += 13) some.insert(qso_match_key(data.cards[i].qso));
  // Steps of 13 and 17 meet every 221 cards, so some cards are ticked and waiting while others are
  // only one of the two.
  for (std::size_t i = 0; i < data.cards.size(); i += 17) {
    waiting.push_back(PendingUpload{data.cards[i].qso, qso_match_key(data.cards[i].qso)});
    queued.insert(i);
  }
  const KeySet none;
  // The limit is global, so its value is kept here and restored after each pair of counts;
  // otherwise later tests in the process would run with 4.
  const std::size_t threads = max_loop_threads.load();
  // The list type is spelled out because &none and &some have different pointer types, from which
  // a plain braced list could not be deduced.
  for (const KeySet* ticked : std::initializer_list<const KeySet*>{&none, &some}) {
    const ToolbarRows rows{visible, *ticked, data.cards, waiting};
    max_loop_threads = 1;
    const ToolbarCounts one = count_toolbar_rows(rows, matches, queued);
    max_loop_threads = 4;
    const ToolbarCounts several = count_toolbar_rows(rows, matches, queued);
    max_loop_threads = threads;
    EXPECT_EQ(several, one);
    EXPECT_EQ(one.working, ticked->empty() ? data.cards.size() : ticked->size());
    // Exact matches sit at 0, 3, 6 up to 39999, which makes 40002 / 3 = 13334. The number is the
    // same with and without ticks, and ignored cards such as card 3 are included: ready follows
    // the matches of the visible rows.
    EXPECT_EQ(one.ready, (data.cards.size() + 2) / 3);
    // Card 0 is exact and waiting, so the comparison of one thread with several is not made
    // between zeros.
    EXPECT_GT(one.ready_waiting, 0U);
  }
}

TEST(DetailActions, ByCardState) {
  // The cards below start from the same contact and differ in one property, so a change in the
  // plan can be put down to that property.
  Card fresh = card(0);
  Card ignored = card(0, true);
  Card sent = card(0);
  sent.sent_at = make_instant(2024, 5, 2);
  Card failed_fetch = card(0);
  failed_fetch.image_error = "Immagine non trovata";
  Card with_file = card(0, false, true);
  Card sample = card(0);
  // Not a path but a marker: it counts as an image, so no fetch is offered, although there is no
  // file behind it.
  sample.image = "esempio";
  const struct {
    const char* what;
    const Card& c;
    bool queued, image_shown;
    // The whole plan is compared, so each case also pins the buttons it is not named after. An
    // empty label means no button: a queued card offers no fetch, and a sent one can be neither
    // confirmed nor ignored but can still fetch its image.
    DetailActionsPlan want;
  } cases[] = {
      {"fresh", fresh, false, false, {true, true, "Scarica immagine", false, false, "Ignora", true, ""}},
      {"queued", fresh, true, false, {true, true, "", false, false, "Ignora", true, ""}},
      {"ignored", ignored, false, false, {false, false, "Scarica immagine", false, false, "Non ignorare", true, ""}},
      {"sent", sent, false, false, {false, false, "Scarica immagine", false, false, "", false, ""}},
      {"failed fetch", failed_fetch, false, false, {true, true, "Riprova immagine", false, false, "Ignora", true, ""}},
      {"file shown", with_file, false, true, {true, true, "", true, true, "Ignora", true, ""}},
      {"file broken", with_file, false, false, {true, true, "", true, false, "Ignora", true, ""}},
      {"sample", sample, false, true, {true, true, "", true, false, "Ignora", true, ""}},
  };
  // The flags after the card are queued, being fetched, image shown and credentials; the last one,
  // upload waiting, is left at its default here.
  for (const auto& c : cases) EXPECT_EQ(detail_actions_plan(c.c, c.queued, false, c.image_shown, true), c.want) << c.what;
  const DetailActionsPlan no_credentials = detail_actions_plan(fresh, false, false, false, false);
  EXPECT_FALSE(no_credentials.confirm_enabled);
  EXPECT_EQ(no_credentials.confirm_why, "Prima inserisci account e password in Impostazioni");
  const DetailActionsPlan waiting = detail_actions_plan(fresh, false, false, false, true, true);
  EXPECT_TRUE(waiting.confirm);
  EXPECT_FALSE(waiting.confirm_enabled);
  EXPECT_EQ(waiting.confirm_why, "Già in coda: parte con il prossimo invio a eQSL");
  EXPECT_TRUE(detail_actions_plan(fresh, false, true, false, true).fetch.empty());  // being fetched now
}

TEST(NotYetQueued, DropsContactsQueuedOrListedBefore) {
  const auto item = [](std::optional<std::string> key, std::string call) {
    UploadItem it;
    it.qso.call = std::move(call);
    it.key = std::move(key);
    return it;
  };
  const std::deque<PendingUpload> queue{PendingUpload{{}, "A"}, PendingUpload{{}, std::nullopt}};
  // "A" is in the queue and goes; "B" is kept once, as "2", and its repeat "3" goes. The two items
  // without a key both stay, even though the queue holds an entry without a key as well.
  const auto kept = not_yet_queued({item("A", "1"), item("B", "2"), item("B", "3"), item(std::nullopt, "4"),
                                    item(std::nullopt, "5")},
                                   queue);
  std::vector<std::string> calls;
  for (const UploadItem& it : kept) calls.push_back(it.qso.call);
  EXPECT_EQ(calls, (std::vector<std::string>{"2", "4", "5"}));  // log contacts sent alone have no key to compare
}

// A PNG of w x h pixels, as bytes.
std::string png_bytes(int w, int h) {
  // Three bytes a pixel, all of one grey; the row stride of w * 3 below relies on this layout.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 3), 200);
  std::string out;
  // The writer takes a plain function pointer, so the lambda cannot capture and gets the string
  // through ctx. It appends, which stays right if the bytes arrive in several pieces.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<std::size_t>(size));
      },
      &out, w, h, 3, pixels.data(), w * 3);
  return out;
}

TEST(DetailImageLoad, ShrinksToFitAndRefusesWhatIsNoCardImage) {
  testing::TempDir dir;
  const auto write = [&](const char* name, const std::string& bytes) {
    const auto path = dir.path() / name;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // lambda that returns a path.
    EXPECT_TRUE(write_file_synced(path, bytes));
    return path;
  };
  const auto wide = write("wide.png", png_bytes(2000, 1250));
  const auto small = write("small.png", png_bytes(40, 60));
  const auto text = write("text.jpg", "not an image at all, only a name that says so");
  // A PNG's signature and header chunk take the first 33 bytes, so after 60 bytes the size can
  // still be read but the pixel data breaks off.
  const auto truncated = write("cut.png", png_bytes(40, 60).substr(0, 60));

  const auto big = load_detail_pixels(wide);
  ASSERT_TRUE(big);
  // 2000 x 1250 is scaled by 0.8 on both sides, which keeps the proportions.
  EXPECT_EQ(big->width, 1600u);
  EXPECT_EQ(big->height, 1000u);
  // Four bytes a pixel, although the file was written with three.
  EXPECT_EQ(big->pixels.size(), 1600u * 1000u * 4u);
  const auto kept = load_detail_pixels(small);
  ASSERT_TRUE(kept);
  // An image within the limits keeps its size; it is not enlarged.
  EXPECT_EQ(kept->width, 40u);
  EXPECT_EQ(kept->height, 60u);

  EXPECT_FALSE(load_detail_pixels(text));
  EXPECT_FALSE(load_detail_pixels(truncated));
  EXPECT_FALSE(load_detail_pixels(dir.path() / "missing.png"));
  // Only the named limit is changed and the others keep their defaults, so the refusal comes from
  // the file size alone.
  EXPECT_FALSE(load_detail_pixels(small, {.max_file_bytes = 50}));
  EXPECT_FALSE(load_detail_pixels(small, {.max_pixels = 40 * 60 - 1}));  // checked before decoding

  // what an image click or "Apri cartella" may open
  EXPECT_EQ(openable_card_image(small.string()), small);
  // The file exists, its path is absolute and its name ends in .jpg; that is not enough when the
  // content is no image.
  EXPECT_FALSE(openable_card_image(text.string()));
  EXPECT_FALSE(openable_card_image("small.png"));  // relative
  EXPECT_FALSE(openable_card_image(dir.path().string()));
  EXPECT_EQ(openable_card_folder(small.string()), dir.path());
  // The folder must exist as well; having a parent in the path's text does not do.
  EXPECT_FALSE(openable_card_folder((dir.path() / "gone" / "a.png").string()));
}

// A card stored under the folders of a user named Nicolò with Cyrillic folder names: its
// stored path is UTF-8 text, which the detail, its image click and "Apri cartella" must read
// as such (Windows would read it in its ANSI code page otherwise).
TEST(DetailImageLoad, CardsUnderAccentedAndCyrillicFolders) {
  testing::TempDir dir;
  // The u8 prefix makes the path read these literals as UTF-8 on each platform, and the escapes
  // keep them independent of the encoding of the source.
  const std::filesystem::path folder = dir.path() / u8"Nicol\u00F2" / u8"\u0414\u0430\u043D\u043D\u044B\u0435 \u20AC";
  ASSERT_TRUE(create_folders(folder));
  const std::filesystem::path image = folder / "DL1ABC_20231105_1228_40m_FT4.png";
  ASSERT_TRUE(write_file_synced(image, png_bytes(40, 60)));
  const std::string stored = utf8_of_path(image).value();

  // Hands out numbers in place of real textures, so the loading can run without a window or a
  // graphics device.
  struct Textures final : TextureFactory {
    std::uint64_t create_texture(const RgbaImage&, bool) override { return ++made; }
    void destroy_texture(std::uint64_t) override {}
    std::uint64_t made = 0;
  } textures;
  // Declared after textures and therefore destroyed before it, so the factory is still there while
  // the kept image goes away.
  std::optional<DetailImage> kept;
  // Decoding does not finish within the call, so the test waits for it, ten seconds at most. The
  // same call is then repeated with the same path, and the state is checked on that second answer.
  ASSERT_TRUE(wait_for_detail_decode(detail_image_for(kept, stored, textures), std::chrono::seconds(10)));
  EXPECT_EQ(detail_image_for(kept, stored, textures).state(), DetailImageState::Loaded);
  EXPECT_EQ(kept->width, 40u);

  EXPECT_EQ(openable_card_image(stored), image);
  EXPECT_EQ(openable_card_folder(stored), folder);
  Card c = card(7);
  c.image = stored;
  EXPECT_TRUE(detail_actions_plan(c, false, false, true, true).open_folder);
}

}  // namespace
}  // namespace quiravel
