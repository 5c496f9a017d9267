// The account form, the account selector, the settings page and the re-read dialog in
// headless frames of the App, over a data folder of the test's own.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>

#include "app/language_choice.hpp"
#include "app_harness.hpp"
#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "i18n/tr.hpp"
#include "pages/settings/settings_rules.hpp"
#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"
#include "widgets/key_events.hpp"

namespace quiravel {
namespace {

// Each test gets its own data folder, password store and App. The store is also held here, so a
// test can look at what the App wrote into it. The destructor puts Italian back because the
// language is global to the process: a test that chose another one would leave the next test
// searching for Italian labels that are not drawn.
class AccountFrames : public ::testing::Test {
 protected:
  AccountFrames() : store(std::make_shared<MemoryPasswordStore>()), h(clocks, start_core()) {}
  ~AccountFrames() override { set_language(Language::Italian); }

  // Loading and the running state are given the same services, so a password written to `store` by
  // a test is the one the App finds.
  std::shared_ptr<SharedState> start_core() {
    const Services services{clocks, store, folder.path() / "Documenti"};
    return std::make_shared<SharedState>(load_core_state(folder.path(), false, services), services);
  }
  template <class F>
  auto with_state(F f) {
    return h.with_state(f);
  }
  // The click gives the field the keyboard focus, and the text then goes to whatever has it. A
  // failed ASSERT here leaves only this helper, not the calling test.
  void type_into(std::string_view name, std::string_view text) {
    ASSERT_TRUE(h.driver.click_name(name)) << name;
    h.driver.type_text(text);
  }
  // Two accounts, the first active with a card not saved yet and requests pending; only the
  // second's password is stored.
  void two_accounts() {
    // Both accounts have the same call and differ only in the nick, so files and passwords kept by
    // call alone would be mixed up. The first password exists only in `state->password`.
    with_state([&](Locked& state) {
      state->settings.accounts = {Account{"IK2ABC", ""}, Account{"IK2ABC", "Casa"}};
      state->settings.active = 0;
      state->password = "prima";
      // The card with `archive_dirty` is what a switch must write to disk first. The requests and
      // the failed login set below belong to the first account and must not follow the user to the
      // second.
      state->account_data.edit().cards.push_back(testing::pending_card("DL1AA", 10));
      state->archive_dirty = true;
      state->inbox_request = InboxRequest::Full;
      state->upload_queue.push_back(PendingUpload{testing::qso("F5AA", {}), std::nullopt});
      state->login_failed = true;
      return 0;
    });
    (void)store->write("IK2ABC_Casa", "seconda");
  }

  testing::TempDir folder;
  std::shared_ptr<FakeClocks> clocks = std::make_shared<FakeClocks>();
  std::shared_ptr<MemoryPasswordStore> store;
  // Must stay the last member: its initializer calls start_core(), which uses `folder`, `clocks`
  // and `store`, and members are built in declaration order. Being destroyed first, the harness
  // also goes before the folder it works in.
  testing::AppHarness h;
};

TEST_F(AccountFrames, NewAccountIsSavedWithItsPasswordInTheStore) {
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(2);
  // With both fields empty the button is drawn but disabled, and the reason is its hover text.
  EXPECT_FALSE(h.driver.widget("Salva account").enabled);
  EXPECT_EQ(h.driver.widget("Salva account").hover_text, "Scrivi nominativo e password");
  // The spaces and the lower case are deliberate: " n0call " and "  Casa " must become the store
  // key "N0CALL_Casa", so the cleaning has to come before the key is made.
  type_into("nominativo", " n0call ");
  type_into("password", "s3greta");
  type_into("nick", "  Casa ");
  ASSERT_TRUE(h.driver.click("Salva account"));
  EXPECT_EQ(store->entries().at("N0CALL_Casa"), "s3greta");
  with_state([](Locked& state) {
    EXPECT_EQ(state->settings.accounts, (std::vector<Account>{{"N0CALL", "Casa"}}));
    EXPECT_EQ(state->password, "s3greta");
    EXPECT_TRUE(state->settings_dirty);
    EXPECT_EQ(state->status_line->text, "Account salvato. Ora puoi aggiornare l'elenco.");
    // The password must not leak into any line of the activity log.
    for (const ActivityEntry& e : state->activity_log) EXPECT_EQ(e.text.find("s3greta"), std::string::npos);
    return 0;
  });
  EXPECT_FALSE(h.app.account_form);  // rebuilt from the saved account in the next frame
  h.driver.step();
  EXPECT_EQ(h.app.account_form->call, "N0CALL");
  // The rebuilt form does not get the password back. The field stays empty and its label says that
  // one is already held.
  EXPECT_TRUE(h.app.account_form->password.empty());
  EXPECT_EQ(h.driver.widget_named("password").label, "Già inserita: scrivi per cambiarla");
}

TEST_F(AccountFrames, EnterInThePasswordFieldSavesTabDoesNot) {
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(2);
  type_into("nominativo", "N0CALL");
  h.driver.press_key(keys::enter);  // Enter in the call field does nothing
  type_into("password", "pw");
  h.driver.press_key(keys::tab);
  // One check covers both keys pressed so far: neither Enter in the call field nor Tab in the
  // password field has saved an account.
  EXPECT_TRUE(with_state([](Locked& state) { return state->settings.accounts.empty(); }));
  // Tab moves the focus on, so the field is clicked again before Enter. The "pw" typed earlier is
  // still in it, and without a nick the store key is the call alone.
  ASSERT_TRUE(h.driver.click_name("password"));
  h.driver.press_key(keys::enter);
  EXPECT_EQ(with_state([](Locked& state) { return state->settings.accounts.size(); }), 1u);
  EXPECT_EQ(store->entries().at("N0CALL"), "pw");
}

TEST_F(AccountFrames, SwitchingSavesTheOldAccountThenLoadsTheNewOne) {
  two_accounts();
  // A selection and chosen rows refer to cards of the account being left, so the switch has to
  // clear them.
  h.app.selected = "x";
  h.app.chosen_rows = {"y"};
  h.driver.step(2);
  ASSERT_TRUE(h.driver.click_name("account"));
  // The list's entries can be clicked only after a frame has drawn them, hence the step between
  // opening the selector and choosing.
  h.driver.step();
  ASSERT_TRUE(h.driver.click("IK2ABC - Casa"));
  EXPECT_FALSE(h.app.selected);
  EXPECT_TRUE(h.app.chosen_rows.empty());
  // Read straight after the click, with no further frame: the switch itself writes the old
  // archive, rather than leaving it to a later save.
  const auto old_archive = read_whole_file(folder.path() / "archivio-IK2ABC.json");
  ASSERT_TRUE(old_archive);
  EXPECT_NE(old_archive->find("DL1AA"), std::string::npos);  // written before the switch
  with_state([](Locked& state) {
    EXPECT_EQ(state->settings.active, 1u);
    // The second account's password comes from the store under "IK2ABC_Casa". It has no archive
    // yet, so its card list starts empty.
    EXPECT_EQ(state->password, "seconda");
    EXPECT_EQ(state->account_data->cards.size(), 0u);
    EXPECT_EQ(state->inbox_request, InboxRequest::None);
    EXPECT_TRUE(state->upload_queue.empty());
    EXPECT_FALSE(state->login_failed);
    EXPECT_TRUE(state->settings_dirty);
    return 0;
  });
}

// The old account's unsaved card would be lost under the other account's data: the switch is
// refused with a message, and goes through once the archive can be written.
TEST_F(AccountFrames, SwitchIsRefusedWhileTheOldArchiveCannotBeWritten) {
  two_accounts();
  // The same clicks are made twice, first with the disk blocked and then with it free, so only the
  // obstacle differs between refusal and success.
  const auto choose_second = [&] {
    h.driver.step(2);
    ASSERT_TRUE(h.driver.click_name("account"));
    h.driver.step();
    ASSERT_TRUE(h.driver.click("IK2ABC - Casa"));
  };
  // A directory standing where the archive's temporary file goes makes the save fail. The "block"
  // directory inside keeps it from being removed as an empty one.
  std::filesystem::create_directories(folder.path() / "archivio-IK2ABC.tmp" / "block");
  choose_second();
  // A refusal leaves everything in place: the active account, its card, and the dirty flag,
  // without which no later save would know that the card is still unwritten.
  with_state([](Locked& state) {
    EXPECT_EQ(state->settings.active, 0u);
    EXPECT_EQ(state->account_data->cards.size(), 1u);
    EXPECT_TRUE(state->archive_dirty);
    EXPECT_EQ(state->status_line->text,
              "Non posso lasciare questi dati: l'archivio non si salva sul disco. Controlla lo spazio libero e riprova.");
    return 0;
  });
  std::filesystem::remove_all(folder.path() / "archivio-IK2ABC.tmp");
  choose_second();
  with_state([](Locked& state) {
    EXPECT_EQ(state->settings.active, 1u);
    return 0;
  });
  // The card that survived the refusal has now reached the first account's file.
  const auto old_archive = read_whole_file(folder.path() / "archivio-IK2ABC.json");
  ASSERT_TRUE(old_archive);
  EXPECT_NE(old_archive->find("DL1AA"), std::string::npos);
}

TEST_F(AccountFrames, SelectorIsDisabledWhileAJobRunsAndHiddenInTheDemo) {
  two_accounts();
  with_state([](Locked& state) {
    state->job_label = "Leggo la inbox";
    return 0;
  });
  h.driver.step(2);
  EXPECT_FALSE(h.driver.widget_named("account").enabled);
  // The driver can still click the disabled selector, so this returns true. What counts is that no
  // list opens and the active account stays 0.
  ASSERT_TRUE(h.driver.click_name("account"));
  h.driver.step();
  EXPECT_EQ(h.driver.widgets().find_label("IK2ABC - Casa"), nullptr);
  EXPECT_EQ(with_state([](Locked& state) { return state->settings.active; }), 0u);
  with_state([](Locked& state) {
    state->demo_mode = true;
    return 0;
  });
  // In the demo the selector is not drawn at all, unlike during a job, when it is drawn disabled.
  h.driver.step();
  EXPECT_EQ(h.driver.widgets().find_name("account"), nullptr);
}

TEST_F(AccountFrames, IdleSettingsPageMarksNothingAndTheRecommendedBatchMarksOnce) {
  // 50 every 5 hours differs from the recommended 200 every 3, so the button has something to
  // change. The flag is cleared so that only the page could set it.
  with_state([](Locked& state) {
    state->settings.rules.batch = 50;
    state->settings.rules.every_hours = 5;
    state->settings_dirty = false;
    return 0;
  });
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(30);
  EXPECT_FALSE(with_state([](Locked& state) { return state->settings_dirty; }));
  ASSERT_TRUE(h.driver.click("200 ogni 3 ore"));
  with_state([](Locked& state) {
    EXPECT_EQ(state->settings.rules.batch, 200u);
    EXPECT_EQ(state->settings.rules.every_hours, 3u);
    EXPECT_TRUE(state->settings_dirty);
    // Cleared again to show that the mark comes from the click alone: five more frames with the
    // new values must not set it.
    state->settings_dirty = false;
    return 0;
  });
  h.driver.step(5);
  EXPECT_FALSE(with_state([](Locked& state) { return state->settings_dirty; }));
}

TEST_F(AccountFrames, ChoosingEnglishRedrawsInEnglishAtOnce) {
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(2);
  // Kept for comparison: choosing a language must raise the data version by exactly one, even
  // though no card or log entry changes.
  const std::uint64_t version = with_state([](Locked& state) { return state->data_version; });
  ASSERT_TRUE(h.driver.click_name("lingua"));
  h.driver.step();
  ASSERT_TRUE(h.driver.click("English"));
  h.driver.step();
  EXPECT_EQ(current_language(), Language::English);
  EXPECT_NE(h.driver.widgets().find_label("Save account"), nullptr);
  EXPECT_NE(h.driver.widgets().find_label("Settings"), nullptr);  // the navigation row
  with_state([&](Locked& state) {
    EXPECT_EQ(state->settings.language, "en");
    EXPECT_TRUE(state->settings_dirty);
    EXPECT_EQ(state->data_version, version + 1);
    return 0;
  });
}

// A language chosen among the sample data is dropped with them, whichever way they are left:
// the window speaks again the language that the settings' box shows.
TEST_F(AccountFrames, LeavingTheSampleDataDropsTheLanguageChosenThere) {
  // `other` always differs from the automatic language, whatever that is here: Spanish gives
  // Italian, Italian or English gives Spanish. Otherwise the drop back to automatic could not be
  // seen.
  const Language automatic = automatic_language();
  const Language other = automatic == Language::Spanish ? Language::Italian : Language::Spanish;
  const std::string other_name = language_display_name(other == Language::Spanish ? "es" : "it", automatic);
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(2);
  // The sample data can be left by the button that returns to the user's data or by saving an
  // account. Labels go through tr() when clicked, because the window then speaks `other` and the
  // Italian text would not be found.
  const struct {
    const char* way;
    std::function<void()> leave;
  } ways[] = {
      {"Torna ai miei dati", [&] { ASSERT_TRUE(h.driver.click(tr("Torna ai miei dati"))); }},
      {"Salva account",
       [&] {
         type_into("nominativo", "N0CALL");
         type_into("password", "pw");
         ASSERT_TRUE(h.driver.click(tr("Salva account")));
       }},
  };
  // Both rounds run in the same App, so the second starts from what the first left. Saving the
  // account comes last because it leaves N0CALL in the settings.
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    ASSERT_TRUE(h.driver.click(tr("Apri gli esempi")));
    h.driver.step(2);
    ASSERT_TRUE(h.driver.click_name("lingua"));
    h.driver.step();
    ASSERT_TRUE(h.driver.click(other_name));
    h.driver.step();
    ASSERT_EQ(current_language(), other);
    w.leave();
    h.driver.step(2);
    EXPECT_FALSE(with_state([](Locked& state) { return state->demo_mode; }));
    // An empty language means automatic. The stored choice, the language in force and the text in
    // the box must all agree again.
    EXPECT_EQ(with_state([](Locked& state) { return state->settings.language; }), "");
    EXPECT_EQ(current_language(), automatic);
    EXPECT_EQ(h.driver.widget_named("lingua").label, language_display_name("", automatic));
  }
}

TEST_F(AccountFrames, RereadDialogAsksForAFullReadOnlyWhenConfirmed) {
  // The demo enables the re-read button without an account or a password, which this test does not
  // set up.
  with_state([](Locked& state) {
    state->demo_mode = true;
    return 0;
  });
  h.app.go_to_page(Page::SettingsPage);
  h.driver.step(2);
  // The three ways of dismissing the dialog must leave the waiting request as it was. Only the
  // confirming button turns it into a full one.
  const struct {
    const char* how;
    InboxRequest expected;
  } ways[] = {{"escape", InboxRequest::Incremental},
              {"backdrop", InboxRequest::Incremental},
              {"Annulla", InboxRequest::Incremental},
              {"Rileggi tutto", InboxRequest::Full}};
  for (const auto& w : ways) {
    // Set anew each round, and to Incremental rather than None, so that a cancel which wrongly
    // cleared the request would show as well.
    with_state([](Locked& state) {
      state->inbox_request = InboxRequest::Incremental;  // a pending incremental request
      return 0;
    });
    ASSERT_TRUE(h.driver.click("Rileggi tutto l'elenco…")) << w.how;
    h.driver.step(2);
    ASSERT_TRUE(h.app.reread_dialog_open) << w.how;
    const std::string how = w.how;
    if (how == "escape") {
      h.driver.press_key(keys::escape);
    } else if (how == "backdrop") {
      // A point outside the dialog, so the click lands on the backdrop.
      h.driver.click_at({240.0f, 20.0f});
    } else {
      ASSERT_TRUE(h.driver.click(how)) << how;
    }
    h.driver.step();
    EXPECT_FALSE(h.app.reread_dialog_open) << how;
    EXPECT_EQ(with_state([](Locked& state) { return state->inbox_request; }), w.expected) << how;
  }
}

TEST_F(AccountFrames, IndicatorStripOpensTheDownloadPage) {
  h.app.search = "ik";
  h.driver.step();
  // The strip is found by its label text. Following it changes the page and also empties the
  // search, so "ik" does not stay behind as a filter.
  ASSERT_TRUE(h.driver.click("Ogni tacca è una cartolina chiesta a eQSL. Clic per i dettagli"));
  EXPECT_EQ(h.app.page, Page::Downloads);
  EXPECT_TRUE(h.app.search.empty());
}

}  // namespace
}  // namespace quiravel
