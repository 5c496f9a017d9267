// The gallery page, the large card view and the slideshow drawn by the App in headless frames:
// groups and search, tiles opening the view, only tiles in view asking for pictures, the keys,
// the slideshow's timing in virtual time, full screen and the view closing when its card goes.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app_harness.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

// An App on the gallery (or another start page) whose loader never runs: pictures stay loading.
struct Gallery : AppHarness {
  explicit Gallery(const char* page = "galleria", ImVec2 display = {1280.0f, 800.0f})
      : AppHarness(std::string(page), std::nullopt, testing::DriverOptions{display}) {
    app.thumbnail_loader = [this](std::shared_ptr<ThumbnailLists> l) { lists = std::move(l); };
  }
  // `count` cards with images, card i on 2024-05-01 at minute i (the last is the newest).
  void add(unsigned count, Status status = Status::Confirmed, const char* prefix = "IK") {
    with_state([&](Locked& state) {
      AccountData& data = state->account_data.edit();
      for (unsigned i = 0; i < count; ++i) {
        Card c = testing::pending_card(prefix + std::to_string(data.cards.size()) + "AA", static_cast<unsigned>(data.cards.size()));
        c.confirm = status;
        c.image = "/nessuna/cartella/" + c.qso.call + ".jpg";
        data.cards.push_back(std::move(c));
      }
      ++state->data_version;
      return 0;
    });
  }
  std::size_t tiles() const {
    std::size_t n = 0;
    for (const WidgetRecord& r : driver.widgets().records()) n += r.name.starts_with("Cartolina di ");
    return n;
  }
  // Presses several keys in one frame.
  void press_together(std::initializer_list<int> keys_down) {
    ImGui::SetCurrentContext(driver.context());
    for (const int k : keys_down) note_key_event(k, keys::press, 0);
    driver.step();
  }
  std::shared_ptr<ThumbnailLists> lists;
};

TEST(GalleryPage, WithoutImagesItExplainsAndLeadsToTheDownloads) {
  Gallery h;
  h.with_state([](Locked& state) {
    AccountData& data = state->account_data.edit();
    data.cards.push_back(testing::pending_card("IK1AA", 1));  // no image
    Card gone = testing::pending_card("IK2AA", 2);
    gone.image = "b.jpg";
    gone.confirm = Status::Gone;
    data.cards.push_back(gone);
    ++state->data_version;
    return 0;
  });
  h.app.search = "IK";
  h.driver.step();
  EXPECT_TRUE(h.driver.widgets().find_label("Vai a Scarica immagini"));
  EXPECT_FALSE(h.driver.widgets().find_label("Avvia la presentazione"));
  EXPECT_FALSE(h.driver.widgets().find_label("Tutte  0"));
  ASSERT_TRUE(h.driver.click("Vai a Scarica immagini"));
  EXPECT_EQ(h.app.page, Page::Downloads);
  EXPECT_TRUE(h.app.search.empty());
}

TEST(GalleryPage, ChipsKeepTheirCountsWhileTheSearchNarrowsTheGrid) {
  Gallery h;
  h.add(3);
  h.add(1, Status::Unconfirmed, "DL");
  h.driver.step();
  EXPECT_EQ(h.tiles(), 4u);
  h.app.search = "DL";
  h.driver.step();
  EXPECT_EQ(h.tiles(), 1u);
  EXPECT_TRUE(h.driver.widgets().find_label("Tutte  4"));
  EXPECT_TRUE(h.driver.widgets().find_label("Confermate  3"));

  ASSERT_TRUE(h.driver.click("Confermate  3"));  // no confirmed card from DL
  EXPECT_EQ(h.app.gallery_mode, 1u);
  EXPECT_EQ(h.tiles(), 0u);
  EXPECT_TRUE(h.driver.widgets().find_label("Nessuna cartolina in questo gruppo."));
  EXPECT_FALSE(h.driver.widget("Avvia la presentazione").enabled);
}

TEST(GalleryPage, OnlyTilesInViewAskForPictures) {
  Gallery h;
  h.add(400);
  h.driver.step(2);
  const std::size_t shown = h.tiles();
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, 40u);
  ASSERT_TRUE(h.app.thumbnails);
  EXPECT_EQ(h.app.thumbnails->pending().size(), shown);
  const std::lock_guard<std::mutex> lock(h.lists->requests_lock);
  EXPECT_EQ(h.lists->requests.back().size, gallery_thumbnail_size);
}

// The tiles of the last frame still showing the loading dots (not yet answered by the loader).
std::size_t tiles_loading(const Gallery& h) {
  std::size_t n = 0;
  for (const WidgetRecord& r : h.driver.widgets().records()) {
    if (!r.name.starts_with("Cartolina di ")) continue;
    n += !h.app.thumbnails->textures().contains(ThumbKey{"/nessuna/cartella/" + r.label + ".jpg", gallery_thumbnail_size});
  }
  return n;
}

// Scrolls the grid to `fraction` of its height, as a drag of the scroll bar does, in the next frame.
void scroll_grid(Gallery& h, float fraction) {
  ImGui::SetCurrentContext(h.driver.context());
  for (ImGuiWindow* w : h.driver.context()->Windows) {
    if (std::string_view(w->Name).find("##griglia") != std::string_view::npos) {
      ImGui::SetScrollY(w, fraction * w->ScrollMax.y);
    }
  }
}

TEST(GalleryPage, AfterAnyScrollEveryTileInViewShowsItsPictureWithinASecondOfTheLoaderBeingFree) {
  const struct {
    const char* what;
    std::vector<float> path;  // one position a frame
  } scrolls[] = {
      {"dragged to the bottom", {0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f}},
      {"through the middle to the bottom and back to the middle",
       {0.3f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.9f, 0.7f, 0.5f}},
      {"two rows down", {0.003f}},
  };
  for (const auto& s : scrolls) {
    Gallery h;
    h.add(2880);
    h.driver.step(2);
    while (serve_thumbnail_request(*h.lists)) h.driver.step();  // the first screen shows
    ASSERT_EQ(tiles_loading(h), 0u) << s.what;
    const std::string first_tile = h.driver.widget_named("Cartolina di IK2879AA").label;
    // While the grid moves the loader is busy: it answers every third frame.
    int frame = 0;
    for (const float at : s.path) {
      scroll_grid(h, at);
      h.driver.step();
      if (++frame % 3 == 0) serve_thumbnail_request(*h.lists);
    }
    h.driver.step();
    EXPECT_FALSE(h.driver.widgets().find_name("Cartolina di " + first_tile)) << s.what;  // it moved
    // From here the loader is free: a picture takes it 20 ms (here a file that is not there:
    // the tile then shows the drawn card) and then asks for a frame; with nothing to do the
    // window still draws every half second.
    const double free_at = h.driver.time();
    while (tiles_loading(h) > 0 && h.driver.time() - free_at < 30.0) {
      h.driver.advance(serve_thumbnail_request(*h.lists) ? 0.02 : 0.5);
      h.driver.step();
    }
    EXPECT_EQ(tiles_loading(h), 0u) << s.what;
    EXPECT_LE(h.driver.time() - free_at, 1.0) << s.what;
  }
}

TEST(GalleryPage, TheDemoCardsAreDrawnWithoutAskingForPictures) {
  Gallery h;
  h.add(3);
  h.with_state([](Locked& state) {
    for (Card& c : state->account_data.edit().cards) c.image = "esempio";
    ++state->data_version;
    return 0;
  });
  h.driver.step(2);
  EXPECT_EQ(h.tiles(), 3u);
  ASSERT_TRUE(h.app.thumbnails);
  EXPECT_TRUE(h.app.thumbnails->pending().empty());
}

TEST(GalleryPage, ATileOpensTheStillViewOnItsCardAndTheButtonThePlayingSlideshow) {
  Gallery h;
  h.add(5);
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("Cartolina di IK1AA"));
  ASSERT_TRUE(h.app.viewer);
  EXPECT_FALSE(h.app.viewer->playing);
  EXPECT_EQ(h.app.viewer->indices, (std::vector<std::size_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(h.app.viewer->current, 3u);
  // The view asked for its card and the next one at the large size.
  EXPECT_TRUE(h.app.thumbnails->pending().contains(ThumbKey{"/nessuna/cartella/IK1AA.jpg", viewer_image_size}));
  EXPECT_TRUE(h.app.thumbnails->pending().contains(ThumbKey{"/nessuna/cartella/IK0AA.jpg", viewer_image_size}));

  ASSERT_TRUE(h.driver.click("Chiudi"));
  EXPECT_FALSE(h.app.viewer);
  ASSERT_TRUE(h.driver.click("Avvia la presentazione"));
  ASSERT_TRUE(h.app.viewer);
  EXPECT_TRUE(h.app.viewer->playing);
  EXPECT_EQ(h.app.viewer->current, 0u);
}

TEST(Viewer, ArrowsStepAroundTheListAndCancelOutInOneFrame) {
  Gallery h;
  h.add(3);
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("Cartolina di IK2AA"));  // the newest: position 0
  struct Step {
    std::initializer_list<int> keys;
    std::size_t want;
  } steps[] = {
      {{keys::left}, 2},               // back from the first shows the last
      {{keys::right}, 0},              // on from the last shows the first
      {{keys::right}, 1},
      {{keys::right, keys::left}, 1},  // both in one frame
  };
  for (const Step& s : steps) {
    h.press_together(s.keys);
    ASSERT_TRUE(h.app.viewer);
    EXPECT_EQ(h.app.viewer->current, s.want);
  }
  EXPECT_FALSE(h.commands.full_screen);  // nothing asked of the window
}

TEST(GalleryPage, TheScrollBarNeverCoversATile) {
  // 1236 wide, four columns fit the page but not the page less its scroll bar.
  for (const float width : {1236.0f, 1250.0f, 1000.0f}) {
    Gallery h("galleria", {width, 800.0f});
    h.add(30);
    h.driver.step(3);
    const ImGuiWindow* grid = nullptr;
    for (const ImGuiWindow* w : h.driver.context()->Windows) {
      if (w->Active && std::string_view(w->Name).find("##griglia") != std::string_view::npos) grid = w;
    }
    ASSERT_NE(grid, nullptr) << width;
    ASSERT_TRUE(grid->ScrollbarY) << width;
    std::size_t tiles = 0;
    for (const WidgetRecord& r : h.driver.widgets().records()) {
      if (!r.name.starts_with("Cartolina di ")) continue;
      ++tiles;
      EXPECT_LE(r.max.x, grid->InnerRect.Max.x) << width << ": " << r.label;
    }
    EXPECT_GT(tiles, 0u) << width;
  }
}

TEST(Viewer, TheSlideshowAdvancesInVirtualTimeAndSpaceRestartsItsTimer) {
  Gallery h;
  h.add(3);
  h.driver.step();
  ASSERT_TRUE(h.driver.click("Avvia la presentazione"));
  EXPECT_EQ(h.app.viewer->interval, 5.0);
  h.driver.advance(4.9);
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 0u);
  ASSERT_TRUE(h.commands.repaint_after);
  EXPECT_LE(*h.commands.repaint_after, 0.05);  // the progress bar moves while playing
  h.driver.advance(0.1);
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 1u);

  h.press_together({keys::space});  // pause
  EXPECT_FALSE(h.app.viewer->playing);
  h.driver.advance(30.0);
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 1u);
  h.press_together({keys::space});  // play: the first advance a full interval later
  h.driver.advance(4.9);
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 1u);
  h.driver.advance(0.2);
  h.press_together({keys::right});  // the timer and Right in one frame: two cards on
  EXPECT_EQ(h.app.viewer->current, 0u);
}

TEST(Viewer, AChosenPaceRestartsTheTimerAndServesTheNextOpening) {
  Gallery h;
  h.add(2);
  h.driver.step();
  ASSERT_TRUE(h.driver.click("Avvia la presentazione"));
  h.driver.advance(4.0);
  ASSERT_TRUE(h.driver.click("Ogni 5 s"));
  h.driver.step();
  ASSERT_TRUE(h.driver.click("Ogni 12 s"));
  EXPECT_EQ(h.app.viewer->interval, 12.0);
  h.driver.advance(9.0);  // 13 s since the opening, 9 since the choice
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 0u);
  h.driver.advance(3.0);
  h.driver.step();
  EXPECT_EQ(h.app.viewer->current, 1u);
  h.press_together({keys::escape});
  EXPECT_FALSE(h.app.viewer);
  ASSERT_TRUE(h.driver.click("Avvia la presentazione"));
  EXPECT_EQ(h.app.viewer->interval, 12.0);
}

TEST(Viewer, EscapeWithThePaceListOpenClosesTheListOnly) {
  Gallery h;
  h.add(2);
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("Cartolina di IK0AA"));
  ASSERT_TRUE(h.driver.click("Ogni 5 s"));
  h.driver.step();
  ASSERT_TRUE(h.driver.widgets().find_label("Ogni 12 s"));
  h.press_together({keys::escape});
  h.driver.step();
  EXPECT_TRUE(h.app.viewer);
  EXPECT_FALSE(h.driver.widgets().find_label("Ogni 12 s"));
  h.press_together({keys::escape});
  EXPECT_FALSE(h.app.viewer);
}

TEST(Viewer, F11AndTheButtonSwitchFullScreenAndEscapeLeavesIt) {
  Gallery h;
  h.add(2);
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("Cartolina di IK0AA"));
  h.press_together({keys::f11});
  EXPECT_EQ(h.commands.full_screen, true);
  EXPECT_TRUE(h.app.viewer->full_screen);
  h.driver.step();
  EXPECT_FALSE(h.commands.full_screen);  // asked once, not every frame
  ASSERT_TRUE(h.driver.click("Esci da schermo intero"));
  EXPECT_FALSE(h.app.viewer->full_screen);
  h.driver.step();
  ASSERT_TRUE(h.driver.click("Schermo intero"));
  h.press_together({keys::escape});
  EXPECT_FALSE(h.app.viewer);
  EXPECT_EQ(h.commands.full_screen, false);  // closed in full screen: the window leaves it too
}

TEST(Viewer, AVanishedCardClosesTheViewAndLeavesFullScreen) {
  Gallery h;
  h.add(2);
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("Cartolina di IK0AA"));
  h.press_together({keys::f11});
  h.with_state([](Locked& state) {
    state->account_data.edit().cards.erase(state->account_data.edit().cards.begin());  // a sync moved them
    ++state->data_version;
    return 0;
  });
  h.driver.step();
  EXPECT_FALSE(h.app.viewer);
  EXPECT_EQ(h.commands.full_screen, false);
}

TEST(Viewer, TheStartPageSlideshowOpensPlayingOnTheFourthCardOrTheLast) {
  Gallery h("presentazione");
  h.add(2);
  h.driver.step();
  ASSERT_TRUE(h.app.viewer);
  EXPECT_TRUE(h.app.viewer->playing);
  EXPECT_EQ(h.app.viewer->current, 1u);
}

}  // namespace
}  // namespace quiravel
