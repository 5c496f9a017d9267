// The keyboard alone, on the sample data, in headless frames: the arrows move the selection and
// press nothing on any page; Space and Enter press only a widget reached with Tab; a dialog
// opens with no widget focused; a click or Escape takes the focus away; the search box keeps
// its keys; the gallery's arrows move a focus between tiles that Space opens, still.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "app_harness.hpp"
#include "demo/demo.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

// An App on the sample data, on the page of `word` (none: "Da confermare").
struct KeyboardOnly : AppHarness {
  explicit KeyboardOnly(std::optional<std::string> word = std::nullopt) : AppHarness(std::move(word)) {
    app.thumbnail_loader = [](std::shared_ptr<ThumbnailLists>) {};  // pictures stay loading
    with_state([&](Locked& state) {
      open_sample_data(state, clocks->utc_now());
      return 0;
    });
    driver.step(2);
  }

  void keys(std::initializer_list<int> presses) {
    for (const int k : presses) driver.press_key(k);
  }

  // The label (or, with `by_name`, the name) of the widget holding the keyboard focus; empty
  // for none.
  std::string focused(bool by_name = false) const {
    ImGui::SetCurrentContext(driver.context());
    const WidgetRecord* w = driver.widgets().find_id(keyboard_focus_id());
    if (w == nullptr) return {};
    return by_name ? w->name : w->label;
  }

  // Presses Tab until the widget `label` (or named so) holds the keyboard focus.
  bool tab_to(std::string_view label) {
    for (int i = 0; i < 60; ++i) {
      driver.press_key(keys::tab);
      const WidgetRecord* w = driver.widgets().find_id(keyboard_focus_id());
      if (w != nullptr && (w->label == label || w->name == label)) return true;
    }
    return false;
  }

  // Everything a pressed widget could have changed, as one text (the selection aside).
  std::string effects() {
    std::ostringstream out;
    out << "page " << static_cast<int>(app.page) << ", dialog " << app.confirm_items.has_value() << ", reread "
        << app.reread_dialog_open << ", viewer " << app.viewer.has_value() << ", file action "
        << app.pending_file_action.has_value() << ", ticked " << app.chosen_rows.size() << ", search '" << app.search
        << "', gallery chip " << app.gallery_mode << ", chips";
    for (const auto chip : app.group_chips) out << ' ' << chip;
    with_state([&](Locked& state) {
      out << ", uploads " << state->upload_queue.size() << ", inbox request "
          << static_cast<int>(state->inbox_request) << ", outbox " << state->outbox_requested << ", country file "
          << state->country_file_requested << ", paused " << state->settings.paused << ", settings changed "
          << static_cast<bool>(state->settings_dirty) << ", data " << state->data_version << ", queue "
          << state->account_data->queue.size() << ", demo " << state->demo_mode;
      return 0;
    });
    return out.str();
  }
};

TEST(KeyboardOnly, ArrowsSpaceAndEnterPressNothingOnAnyPage) {
  const struct {
    const char* word;
    bool selection_moves;
  } pages[] = {{"", true}, {"swl", true}, {"inbox", true}, {"log", true}, {"coda", false}, {"impostazioni", false}};
  for (const auto& p : pages) {
    KeyboardOnly h(p.word);
    const std::string before = h.effects();
    const std::optional<std::string> selected = h.app.selected;
    h.keys({keys::down, keys::down, keys::down, keys::space, keys::space, keys::enter, keys::right, keys::left,
            keys::up, keys::space, keys::enter});
    h.driver.step();
    EXPECT_EQ(h.effects(), before) << p.word;
    EXPECT_EQ(h.focused(), "") << p.word;
    if (p.selection_moves) {
      EXPECT_NE(h.app.selected, selected) << p.word;
    }
  }
}

TEST(KeyboardOnly, TabGoesOnFromWidgetToWidgetAndSpaceOrEnterPressesTheOneReached) {
  KeyboardOnly h;
  h.driver.press_key(keys::tab);
  EXPECT_EQ(h.focused(), "Controlla nuove eQSL");
  h.driver.press_key(keys::tab);
  EXPECT_EQ(h.focused(), "Apri Rapporti SWL");
  h.driver.press_key(keys::tab);
  EXPECT_EQ(h.focused(), "Tutte  17");

  for (const int key : {keys::space, keys::enter}) {
    KeyboardOnly k;
    ASSERT_TRUE(k.tab_to("Conferma le pronte (5)…")) << key;
    k.driver.press_key(key);
    ASSERT_TRUE(k.app.confirm_items) << key;
    EXPECT_EQ(k.app.confirm_items->size(), 5u) << key;
    // The dialog opens with nothing focused: the same keys again send nothing.
    EXPECT_EQ(k.focused(), "") << key;
    k.keys({keys::space, keys::enter, keys::space});
    EXPECT_TRUE(k.app.confirm_items) << key;
    EXPECT_EQ(k.with_state([](Locked& state) { return state->upload_queue.size(); }), 0u) << key;
    k.driver.press_key(keys::escape);
    EXPECT_FALSE(k.app.confirm_items) << key;
  }
}

TEST(KeyboardOnly, AFocusedButtonWhileDisabledKeepsTheFocusPressesNothingAndTabGoesOn) {
  KeyboardOnly h;
  h.driver.press_key(keys::tab);
  ASSERT_EQ(h.focused(), "Controlla nuove eQSL");
  h.with_state([](Locked& state) {
    state->job_label = "Scarico la cartolina di IK1AA";  // a job runs: the button waits
    return 0;
  });
  h.driver.step();
  ASSERT_FALSE(h.driver.widget("Controlla nuove eQSL").enabled);
  EXPECT_EQ(h.focused(), "Controlla nuove eQSL");
  h.keys({keys::space, keys::enter});
  EXPECT_EQ(h.with_state([](Locked& state) { return state->inbox_request; }), InboxRequest::None);
  h.driver.press_key(keys::tab);
  EXPECT_EQ(h.focused(), "Apri Rapporti SWL");
}

TEST(KeyboardOnly, TabReachesTheFieldsInsideThePagesAndTheDialogs) {
  KeyboardOnly settings("impostazioni");
  ASSERT_TRUE(settings.tab_to("nominativo"));
  settings.driver.type_text("IK2ABC");
  ASSERT_TRUE(settings.app.account_form);
  EXPECT_EQ(settings.app.account_form->call, "IK2ABC");

  KeyboardOnly dialog("invio");  // the page opens the confirm dialog
  ASSERT_TRUE(dialog.app.confirm_items);
  const std::string report = dialog.app.confirm_items->front().qso.rst_sent;
  dialog.driver.press_key(keys::tab);
  EXPECT_EQ(dialog.focused(true), "rapporto 0");  // the first report field
  dialog.driver.type_text("5");
  dialog.driver.step();
  ASSERT_TRUE(dialog.app.confirm_items);
  EXPECT_NE(dialog.app.confirm_items->front().qso.rst_sent, report);
  EXPECT_EQ(dialog.with_state([](Locked& state) { return state->upload_queue.size(); }), 0u);
}

TEST(KeyboardOnly, AClickOrEscapeTakesTheFocusAwayFromTheWidget) {
  KeyboardOnly h;
  ASSERT_TRUE(h.tab_to("Esporta…"));
  ASSERT_TRUE(h.driver.click("Pronte  5"));
  EXPECT_EQ(h.focused(), "");
  const std::string after_click = h.effects();
  h.keys({keys::down, keys::space, keys::enter});  // neither the export nor the chip clicked
  EXPECT_EQ(h.effects(), after_click);

  ASSERT_TRUE(h.tab_to("Esporta…"));
  h.driver.press_key(keys::escape);
  EXPECT_EQ(h.focused(), "");
  h.driver.press_key(keys::space);
  EXPECT_FALSE(h.app.pending_file_action);
}

TEST(KeyboardOnly, TheSearchBoxKeepsItsKeysAfterTheArrows) {
  KeyboardOnly h("inbox");
  h.driver.press_key(keys::f, keys::mod_control);
  h.driver.type_text("20m");
  h.driver.step(2);
  const std::optional<std::string> selected = h.app.selected;
  ASSERT_TRUE(selected);
  h.keys({keys::down, keys::down});
  h.driver.type_text(" ft");
  h.keys({keys::down, keys::up});
  h.driver.type_text("8");
  h.driver.step();
  EXPECT_EQ(h.app.search, "20m ft8");
  EXPECT_EQ(h.app.selected, selected);
  ImGui::SetCurrentContext(h.driver.context());
  EXPECT_TRUE(has_keyboard_focus());
}

TEST(KeyboardOnly, GalleryArrowsFocusATileAndSpaceOrEnterOpensItStill) {
  const struct {
    const char* what;
    std::initializer_list<int> moves;
    int open_key;
    std::size_t shown;  // position in the gallery list
    bool one_row_down;
  } cases[] = {
      {"Down focuses the first tile in view", {keys::down}, keys::space, 0, false},
      {"then Right the next", {keys::down, keys::right}, keys::space, 1, false},
      {"Left stops at the first", {keys::down, keys::left, keys::left}, keys::enter, 0, false},
      {"a second Down goes one row down", {keys::down, keys::down}, keys::enter, 0, true},
  };
  for (const auto& c : cases) {
    KeyboardOnly h("galleria");
    h.driver.click_at({500.0f, 30.0f});  // an empty spot of the page
    for (const int k : c.moves) h.driver.press_key(k);
    EXPECT_FALSE(h.app.viewer) << c.what;
    h.driver.press_key(c.open_key);
    ASSERT_TRUE(h.app.viewer) << c.what;
    EXPECT_FALSE(h.app.viewer->playing) << c.what;
    std::size_t expected = c.shown;
    if (c.one_row_down) {
      // The columns of the grid: the tiles on the first row.
      std::size_t columns = 0;
      float first_row_y = -1.0f;
      for (const WidgetRecord& w : h.driver.widgets().records()) {
        if (!w.name.starts_with("Cartolina di ")) continue;
        if (first_row_y < 0.0f) first_row_y = w.min.y;
        columns += w.min.y == first_row_y;
      }
      expected = columns;
    }
    EXPECT_EQ(h.app.viewer->current, expected) << c.what;
  }
}

TEST(KeyboardOnly, TabReachesTheTilesAndTheViewOpenedWithSpaceStaysStill) {
  KeyboardOnly h("galleria");
  bool reached = false;
  for (int i = 0; i < 20 && !reached; ++i) {
    h.driver.press_key(keys::tab);
    reached = h.focused(true).starts_with("Cartolina di ");
  }
  ASSERT_TRUE(reached);
  h.driver.press_key(keys::space);
  ASSERT_TRUE(h.app.viewer);
  EXPECT_FALSE(h.app.viewer->playing);
  h.driver.press_key(keys::space);  // the view's own key: now the slideshow plays
  ASSERT_TRUE(h.app.viewer);
  EXPECT_TRUE(h.app.viewer->playing);
}

}  // namespace
}  // namespace quiravel
