// The App's frame in a headless ImGui context: panels, selection, arrow keys, the confirm
// dialog, the status notice, the navigation rows and the screenshot run.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "core/activity.hpp"
#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;

// Adds cards IK0AA, IK1AA and so on, and raises the data version under the same lock, so that the
// new cards and the new version are seen together.
void add_cards(AppHarness& h, unsigned count) {
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    for (unsigned i = 0; i < count; ++i) data.cards.push_back(testing::pending_card("IK" + std::to_string(i) + "AA", i));
    ++state->data_version;
    return 0;
  });
}

std::string card_key(AppHarness& h, std::size_t i) {
  return h.with_state([&](Locked& state) { return qso_match_key(state->account_data->cards[i].qso); });
}

// ImGui looks windows up in the current context, so that is set first. It also keeps windows that
// are no longer drawn, which is why finding one is not enough and Active is checked too.
bool window_shown(AppHarness& h, const char* name) {
  ImGui::SetCurrentContext(h.driver.context());
  const ImGuiWindow* w = ImGui::FindWindowByName(name);
  return w != nullptr && w->Active;
}

// An item with a key is one that carries the match key of its own contact. Without it the key
// stays empty.
UploadItem item(std::string call, bool from_card, bool with_key) {
  UploadItem it;
  it.qso = testing::qso(std::move(call), make_date_time(2024, 5, 1, 10, 0));
  it.from_card = from_card;
  if (with_key) it.key = qso_match_key(it.qso);
  return it;
}

TEST(Frame, FirstVisibleRowIsSelectedAndItsDetailOpensInTheSameFrame) {
  AppHarness h;
  add_cards(h, 3);
  h.driver.step();
  // The card added last is in the first row, so the selection starts at index 2 and moves towards
  // 0 going down.
  EXPECT_EQ(h.app.selected, card_key(h, 2));
  EXPECT_TRUE(window_shown(h, "##dettaglio"));
  // Nothing is queued for download, so the frame asks for the slow interval.
  EXPECT_EQ(h.commands.repaint_after, 0.5);

  h.app.search = "ik0";  // hides the selected card: the first visible one takes its place
  h.driver.step();
  EXPECT_EQ(h.app.selected, card_key(h, 0));
  // With no visible row left the selection is dropped, and the detail panel closes in the same
  // frame.
  h.app.search = "nessuno";
  h.driver.step();
  EXPECT_FALSE(h.app.selected);
  EXPECT_FALSE(window_shown(h, "##dettaglio"));
}

TEST(Frame, ArrowKeysMoveTheSelectionUnlessADialogIsOpen) {
  AppHarness h;
  add_cards(h, 3);
  h.driver.step();
  h.driver.press_key(keys::down);
  EXPECT_EQ(h.app.selected, card_key(h, 1));
  EXPECT_FALSE(h.app.scroll_to_selected);  // the table scrolled to it and took the request
  // An open dialog takes the arrow keys away from the table, so the selection stays on card 1
  // instead of moving to card 0.
  h.app.confirm_items = std::vector<UploadItem>{item("DL1AA", false, false)};
  h.driver.press_key(keys::down);
  EXPECT_EQ(h.app.selected, card_key(h, 1));
}

TEST(Frame, NavigationRowGoesToItsPageAndClearsSearchAndSelection) {
  AppHarness h;
  add_cards(h, 2);
  h.driver.step();
  h.app.search = "ik";
  ASSERT_TRUE(h.driver.click("Il mio log"));
  EXPECT_EQ(h.app.page, Page::LogPage);
  EXPECT_TRUE(h.app.search.empty());
  // The test adds cards but no log rows, so the log page has no first row that could take the
  // selection.
  EXPECT_FALSE(h.app.selected);
  ASSERT_TRUE(h.driver.click("Il mio log"));  // the page already shown resets too
  EXPECT_EQ(h.app.page, Page::LogPage);
}

// Fixture with the confirm dialog open on two items, two ticked rows and one older upload waiting.
// Neither item comes from a card, so sending is possible at once.
class ConfirmDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app.page = Page::Downloads;  // no table: nothing prunes the ticked rows
    h.with_state([](Locked& state) {
      // The older upload shows whether new items are added behind it or replace it.
      state->upload_queue.push_back(PendingUpload{testing::qso("EARLIER", {}), std::nullopt});
      return 0;
    });
    h.app.chosen_rows = {"a", "b"};
    h.app.confirm_items = std::vector<UploadItem>{item("F5AA", false, true), item("G4BB", false, false)};
    h.app.confirm_checked = false;
    // Two frames let the dialog appear before a test clicks in it.
    h.driver.step(2);
  }
  std::vector<std::string> queued_calls() {
    return h.with_state([](Locked& state) {
      std::vector<std::string> calls;
      for (const PendingUpload& u : state->upload_queue) calls.push_back(u.qso.call);
      return calls;
    });
  }
  AppHarness h;
};

TEST_F(ConfirmDialog, SendQueuesTheItemsInOrderAndReports) {
  ASSERT_TRUE(h.driver.widgets().find_label("Confermare 2 eQSL?") == nullptr);  // a title, not a widget
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  EXPECT_FALSE(h.app.confirm_items);
  // The older upload keeps its place, and the items follow in the order of the dialog.
  EXPECT_EQ(queued_calls(), (std::vector<std::string>{"EARLIER", "F5AA", "G4BB"}));
  EXPECT_TRUE(h.app.chosen_rows.empty());
  h.with_state([](Locked& state) {
    EXPECT_EQ(state->status_line->text, "Invio in corso…");
    EXPECT_EQ(state->status_line->kind, LogKind::Info);
    // Index 0 is the older upload, so the items start at 1. The key travels with an item that has
    // one, and stays empty for the other.
    const PendingUpload& first = state->upload_queue[1];
    EXPECT_EQ(first.key, qso_match_key(first.qso));
    EXPECT_FALSE(state->upload_queue[2].key);
    return 0;
  });
}

TEST_F(ConfirmDialog, CancelEscapeAndBackdropDropTheItems) {
  const struct {
    const char* how;
  } rows[] = {{"Annulla"}, {"escape"}, {"backdrop"}};
  for (const auto& r : rows) {
    // The previous round dropped the items, so each way of closing starts with a dialog opened
    // again.
    h.app.confirm_items = std::vector<UploadItem>{item("F5AA", false, true)};
    h.driver.step(2);
    ASSERT_TRUE(h.app.confirm_items) << r.how;
    const std::string how = r.how;
    if (how == "Annulla") {
      ASSERT_TRUE(h.driver.click("Annulla"));
    } else if (how == "escape") {
      h.driver.press_key(keys::escape);
    } else {
      // A point outside the dialog's box.
      h.driver.click_at({240.0f, 20.0f});
    }
    h.driver.step();
    EXPECT_FALSE(h.app.confirm_items) << how;
    EXPECT_EQ(queued_calls(), std::vector<std::string>{"EARLIER"}) << how;
    // Cancelling keeps the ticked rows, whereas sending clears them.
    EXPECT_EQ(h.app.chosen_rows.size(), 2u) << how;
  }
}

TEST_F(ConfirmDialog, ItemsFromACardNeedTheCheckBeforeSending) {
  // One item from a card is enough to ask for the check, even though it has a key.
  h.app.confirm_items = std::vector<UploadItem>{item("F5AA", true, true)};
  h.driver.step(2);
  EXPECT_FALSE(h.driver.widget("Conferma su eQSL").enabled);
  ASSERT_TRUE(h.driver.click_name("Ho controllato"));
  EXPECT_TRUE(h.app.confirm_checked);
  EXPECT_TRUE(h.driver.widget("Conferma su eQSL").enabled);
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  EXPECT_EQ(queued_calls(), (std::vector<std::string>{"EARLIER", "F5AA"}));
}

TEST_F(ConfirmDialog, AnEditedReportIsKeptWhileOpenCutAtSixCharactersAndSent) {
  // Rows are numbered from 0, so this is the report of the second item, G4BB.
  ASSERT_TRUE(h.driver.click_name("rapporto 1"));
  // Removes up to three characters of the report already there, so the typed text is not appended
  // to it.
  for (int i = 0; i < 3; ++i) h.driver.press_key(keys::backspace);
  h.driver.type_text("5/9 ok dB");
  h.driver.step(2);
  ASSERT_TRUE(h.app.confirm_items);
  // Nine characters are typed and the first six are kept, the space included.
  EXPECT_EQ((*h.app.confirm_items)[1].qso.rst_sent, "5/9 ok");
  // the check box is not asked for: both items are backed by the log
  EXPECT_FALSE(h.driver.widgets().find_name("Ho controllato"));
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  h.with_state([](Locked& state) {
    // G4BB was queued last, so the edited report is at the back.
    EXPECT_EQ(state->upload_queue.back().qso.rst_sent, "5/9 ok");
    return 0;
  });
}

// With two items the sentence changes to the plural and gives their number. The button follows the
// check both ways, and a ticked check does not stop Escape from closing the dialog.
TEST_F(ConfirmDialog, PluralCheckSentenceAndUntickingDisablesSendAgain) {
  h.app.confirm_items = std::vector<UploadItem>{item("F5AA", true, true), item("G4BB", true, true)};
  h.driver.step(2);
  EXPECT_EQ(h.driver.widget_named("Ho controllato").label,
            "2 non coincidono con il mio log: le ho controllate, i collegamenti sono veri.");
  ASSERT_TRUE(h.driver.click_name("Ho controllato"));
  EXPECT_TRUE(h.driver.widget("Conferma su eQSL").enabled);
  ASSERT_TRUE(h.driver.click_name("Ho controllato"));
  EXPECT_FALSE(h.driver.widget("Conferma su eQSL").enabled);
  ASSERT_TRUE(h.driver.click_name("Ho controllato"));
  h.driver.press_key(keys::escape);
  EXPECT_FALSE(h.app.confirm_items);
}

TEST(StatusNoticeFrame, ShownUntilItsTimeThenClearedAndClosedByChiudi) {
  AppHarness h;
  h.with_state([](Locked& state) {
    push_log_and_status(state, LogKind::Error, "Qualcosa non va");
    return 0;
  });
  h.driver.step();
  EXPECT_TRUE(window_shown(h, "##avviso"));
  // 13900 ms is just short of the 14 seconds an error stays, and the 100 ms added below reach the
  // limit exactly. The clearing happens in a frame, so a step has to follow each change of the
  // clock.
  h.clocks->advance(13900ms);
  h.driver.step();
  EXPECT_TRUE(h.with_state([](Locked& state) { return state->status_line.has_value(); }));
  h.clocks->advance(100ms);
  h.driver.step();
  EXPECT_FALSE(h.with_state([](Locked& state) { return state->status_line.has_value(); }));

  h.with_state([](Locked& state) {
    push_log_and_status(state, LogKind::Success, "Fatto");
    return 0;
  });
  h.driver.step(2);
  ASSERT_TRUE(h.driver.click("Chiudi"));
  EXPECT_FALSE(h.with_state([](Locked& state) { return state->status_line.has_value(); }));
  // Closing the notice removes the status line but leaves its entry in the activity log, where the
  // newest is at the front.
  EXPECT_EQ(h.with_state([](Locked& state) { return state->activity_log.front().text; }), "Fatto");
}

TEST(StatusNoticeFrame, NotDrawnNorClearedInAScreenshotRun) {
  AppHarness h(std::nullopt, std::filesystem::path("/nonexistent/shot.png"));
  h.with_state([](Locked& state) {
    push_log_and_status(state, LogKind::Info, "Fatto");
    return 0;
  });
  // A minute is far beyond the five seconds of an ordinary notice, so the line would be gone if
  // the frame applied that time here.
  h.clocks->advance(60s);
  h.driver.step();
  EXPECT_FALSE(window_shown(h, "##avviso"));
  EXPECT_TRUE(h.with_state([](Locked& state) { return state->status_line.has_value(); }));
}

TEST(PageWord, InvioAndPresentazioneAtStart) {
  AppHarness invio("invio");
  EXPECT_EQ(invio.app.page, Page::ToConfirm);
  // Read before the first frame, while the request to open the dialog is still waiting.
  EXPECT_TRUE(invio.app.open_confirm_on_start);
  AppHarness slideshow("presentazione");
  slideshow.driver.step();
  EXPECT_EQ(slideshow.app.page, Page::Gallery);
  // The first frame has already acted on the request and taken it back, so it is not repeated.
  EXPECT_FALSE(slideshow.app.start_slideshow);
}

class ScreenshotFrames : public ::testing::Test {
 protected:
  testing::TempDir folder;
  // Refers to the path inside folder, so it has to be declared after it.
  const std::filesystem::path& dir = folder.path();
};

TEST_F(ScreenshotFrames, AsksAtFrame120AndWritesTheFirstPictureOpaque) {
  // The subfolder does not exist yet, so saving the picture has to create it.
  AppHarness h(std::nullopt, dir / "sotto" / "shot.png");
  std::vector<std::uint32_t> asked;
  for (std::uint32_t f = 1; f <= 180; ++f) {
    h.driver.step();
    // An interval of zero keeps the frames coming without input, which the frame count depends on.
    EXPECT_EQ(h.commands.repaint_after, 0.0);
    if (h.commands.take_screenshot) asked.push_back(f);
    ASSERT_FALSE(h.commands.exit_code);
  }
  // No picture has been delivered so far, so the request of frame 120 is repeated at 180.
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{120, 180}));
  // Two pixels with alpha 0 and 7, both of which must be 255 in the saved file, with the colours
  // unchanged.
  h.picture = RgbaImage{2, 1, {10, 20, 30, 0, 40, 50, 60, 7}};
  h.driver.step();
  EXPECT_EQ(h.commands.exit_code, 0);
  const auto png = read_whole_file(dir / "sotto" / "shot.png");
  ASSERT_TRUE(png);
  int w = 0, hgt = 0, n = 0;
  // The final 4 makes the decoder return four bytes a pixel whatever the file holds, so the two
  // pixels take 8 bytes.
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png->data()),
                                                static_cast<int>(png->size()), &w, &hgt, &n, 4);
  ASSERT_NE(pixels, nullptr);
  // Copied before the decoder's buffer is freed, so the comparison does not read released memory.
  const std::vector<unsigned char> got(pixels, pixels + 8);
  stbi_image_free(pixels);
  EXPECT_EQ(got, (std::vector<unsigned char>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST_F(ScreenshotFrames, UnwritableTargetIsOneAndNoPictureIsTwo) {
  std::filesystem::create_directories(dir / "cartella");
  AppHarness unwritable(std::nullopt, dir / "cartella");  // a folder cannot be written as a file
  unwritable.picture = RgbaImage{1, 1, {1, 2, 3, 4}};
  // A picture is used as soon as it is there, even before frame 120, so the failed write ends the
  // run in the first frame.
  unwritable.driver.step();
  EXPECT_EQ(unwritable.commands.exit_code, 1);

  AppHarness never(std::nullopt, dir / "mai.png");
  for (int f = 1; f <= 1200; ++f) {
    never.driver.step();
    ASSERT_FALSE(never.commands.exit_code) << f;
  }
  // Frame 1201, the first after the last request.
  never.driver.step();
  EXPECT_EQ(never.commands.exit_code, 2);
}

}  // namespace
}  // namespace quiravel
