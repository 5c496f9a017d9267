// The settings page's and the account form's decisions without a window, and the navigation
// rows' counts.
#include <gtest/gtest.h>

#include <fstream>

#include "app/nav_panel.hpp"
#include "pages/settings/account_form.hpp"
#include "pages/settings/settings_rules.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

TEST(AccountFormRules, CallSignIsTrimmedUpperCasedAndChecked) {
  EXPECT_EQ(normalized_call(" n0call\t "), "N0CALL");
  EXPECT_EQ(normalized_call("\u00A0ik2abc/p"), "IK2ABC/P");  // Unicode white space too
  // valid_call() takes the text as it is, without trimming. At least one digit is required
  // ("NOCALL" fails) but no letter ("123" passes), and an inner space or a letter outside ASCII is
  // refused.
  const struct {
    const char* call;
    bool valid;
  } calls[] = {{"N0CALL/P", true}, {"N0-CALL", true}, {"NOCALL", false}, {"N0 CALL", false},
               {"N0C\u00C0LL", false}, {"", false}, {"123", true}};
  for (const auto& c : calls) EXPECT_EQ(valid_call(c.call), c.valid) << c.call;
}

TEST(AccountFormRules, ButtonStateAndItsReason) {
  CoreState held;
  held.settings.accounts = {Account{"IK2ABC", ""}};
  held.password = "in memoria";
  // The cases also fix which reason wins: a running job comes before everything, then a missing
  // call or password, then a malformed call. The password in memory serves only the active
  // account, so with the field empty IK2ABC is accepted and IK3XYZ is not.
  const struct {
    const char* what;
    AccountForm form;
    bool job;
    bool enabled;
    std::string_view reason;
  } cases[] = {
      {"typed", {"ik2abc", "", "x", 0}, false, true, ""},
      {"password held for the active account", {"IK2ABC", "", "", 0}, false, true, ""},
      {"new account needs a typed password", {"IK3XYZ", "", "", 1}, false, false, "Scrivi nominativo e password"},
      {"bad call", {"IK ABC", "", "x", 0}, false, false, "Il nominativo non sembra valido"},
      {"empty call", {"  ", "", "x", 0}, false, false, "Scrivi nominativo e password"},
      {"a job runs, whatever the form", {"IK2ABC", "", "x", 0}, true, false,
       "Aspetta la fine della richiesta in corso"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so one case's job label does not reach the next.
    CoreState s = held;
    if (c.job) s.job_label = "Leggo la inbox";
    const AccountButton b = account_button_state(c.form, s);
    EXPECT_EQ(b.enabled, c.enabled) << c.what;
    EXPECT_EQ(b.reason, c.reason) << c.what;
  }
}

TEST(SettingsRules, WriteBackClampsAndWritesOnlyAChange) {
  Settings s;
  EXPECT_FALSE(write_back_timing(timing_copy(s), s));  // an idle page changes nothing

  // Numbers beyond a limit go to the nearest one: 500 becomes 300, 0 becomes 1, 5 becomes 11.
  // `from` wraps round the day instead: 25 - 24 = 1.
  TimingCopy copy = timing_copy(s);
  copy.rules.batch = 500;
  copy.rules.every_hours = 0;
  copy.rules.gap_secs = 5;
  copy.rules.from = 25;
  copy.auto_sync_hours = 6;
  ASSERT_TRUE(write_back_timing(copy, s));
  EXPECT_EQ(s.rules.batch, 300u);
  EXPECT_EQ(s.rules.every_hours, 1u);
  EXPECT_EQ(s.rules.gap_secs, 11u);
  EXPECT_EQ(s.rules.from, 1u);
  EXPECT_EQ(s.auto_sync_hours, 6u);
  // Writing back what was just corrected reports no change, so the corrected values are stable and
  // an open page does not mark the settings again.
  EXPECT_FALSE(write_back_timing(timing_copy(s), s));

  // A stored value out of range is put back in range by the next write-back.
  s.rules.gap_secs = 99;
  // The copy equals the settings here, yet the result is true: the corrected value is what gets
  // compared with the stored one, 60 against 99.
  EXPECT_TRUE(write_back_timing(timing_copy(s), s));
  EXPECT_EQ(s.rules.gap_secs, 60u);
}

TEST(SettingsRules, HintFiguresAndChoiceTexts) {
  // 200 cards 12 s apart take 2400 s, which is 40 minutes.
  EXPECT_EQ(batch_minutes(Rules{12, 200, 3, false, 22, 7}), 40u);
  EXPECT_EQ(batch_minutes(Rules{11, 20, 3, false, 22, 7}), 4u);  // 220 s rounded up
  EXPECT_EQ(auto_sync_text(0), "Solo quando lo chiedo");
  EXPECT_EQ(auto_sync_text(7), "Da solo, ogni 7 ore");
  // A language is named in its own words, whatever the window speaks. An empty or unknown code
  // such as "fr" gives the automatic choice, with the language it stands for in brackets.
  EXPECT_EQ(language_display_name("en", Language::Italian), "English");
  EXPECT_EQ(language_display_name("", Language::Spanish), "Automatica (Español)");
  EXPECT_EQ(language_display_name("fr", Language::Italian), "Automatica (Italiano)");
}

// At namespace scope because the table's lambdas become plain function pointers, so they cannot
// capture a local.
constexpr Instant reread_now{1767268800, 0};  // 2026-01-01 12:00:00

TEST(SettingsRules, RereadNeedsCredentialsNoJobAndNoWait) {
  const Instant now = reread_now;
  // Each case changes one thing in a state that is otherwise ready. The wait counts in whole
  // seconds: 30 s left disables the button, while half a second left counts as none.
  const struct {
    const char* what;
    void (*setup)(CoreState&);
    bool enabled;
  } cases[] = {
      {"ready", [](CoreState&) {}, true},
      {"no password", [](CoreState& s) { s.password.reset(); }, false},
      {"demo without account",
       [](CoreState& s) {
         s.settings.accounts.clear();
         s.demo_mode = true;
       },
       true},
      {"failed login", [](CoreState& s) { s.login_failed = true; }, false},
      {"job", [](CoreState& s) { s.job_label = "x"; }, false},
      {"wait left", [](CoreState& s) { s.retry_after = make_instant(2026, 1, 1, 12, 0, 30); }, false},
      {"wait over", [](CoreState& s) { s.retry_after = make_instant(2026, 1, 1, 11, 59, 0); }, true},
      {"less than a second left", [](CoreState& s) { s.retry_after = Instant{reread_now.secs, 500'000'000}; }, true},
  };
  for (const auto& c : cases) {
    CoreState s;
    // The ready state comes first, since `setup` may take the account or the password away again.
    s.settings.accounts = {Account{"IK2ABC", ""}};
    s.password = "p";
    c.setup(s);
    EXPECT_EQ(reread_enabled(s, now), c.enabled) << c.what;
  }
}

TEST(SettingsRules, ManualIsLookedForBesideTheProgramInTheLanguageInForce) {
  testing::TempDir dir;
  // This file is never created: only its folder matters to the search.
  const auto program = dir.path() / "quiravel";
  std::ofstream(dir.path() / "Manuale-Quiravel.html") << "x";
  EXPECT_EQ(find_manual(program, Language::Italian), dir.path() / "Manuale-Quiravel.html");
  std::ofstream(dir.path() / "Manuale-Quiravel.pdf") << "x";
  EXPECT_EQ(find_manual(program, Language::Italian), dir.path() / "Manuale-Quiravel.pdf");  // PDF first
  EXPECT_EQ(find_manual(program, Language::English), std::nullopt);  // only the Italian one
  // When the program's own path is not known there is no folder to search, so the result is empty.
  EXPECT_EQ(find_manual(std::nullopt, Language::Italian), std::nullopt);
}

TEST(NavPanelRules, CountsOfTheRowsAndTheAccountLine) {
  CoreState s;
  AccountData& data = s.account_data.edit();
  Card with_image;
  with_image.image = "x.jpg";
  data.cards.push_back(with_image);
  data.cards.push_back(Card{});
  data.log.push_back(LogEntry{});
  s.current_card_key = "k";  // one image being fetched, none queued
  PageCache cache;
  // These figures are set by hand and need not match the cards above. That shows which rows take
  // their count from the cache and which from the state.
  cache.to_confirm_count = 4;
  cache.swl_to_confirm_count = 2;
  cache.with_image_count = 1;  // the cards with an image, counted when the cache is built
  const auto rows = nav_entries(s, cache);
  // One count per row, in the order of `all_pages`. The image being fetched counts as 1 although
  // nothing is queued, and the last row has nothing to count.
  const std::uint64_t counts[] = {4, 2, 2, 1, 1, 1, 0};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].count, counts[i]) << rows[i].label;
    EXPECT_EQ(rows[i].page, all_pages[i]);
    EXPECT_EQ(rows[i].highlight, i == 0) << rows[i].label;
  }

  EXPECT_EQ(nav_account_line(s), "Nessun account");
  // Up to 10 characters are drawn at size 28, longer lines at 21: "IK2ABCDEFG" has 10,
  // "IK2ABCDEFGH" has 11.
  EXPECT_EQ(nav_account_line_size("Nessun account"), 21.0f);
  EXPECT_EQ(nav_account_line_size("No account"), 28.0f);
  EXPECT_EQ(nav_account_line_size("IK2ABCDEFG"), 28.0f);
  EXPECT_EQ(nav_account_line_size("IK2ABCDEFGH"), 21.0f);
  s.settings.accounts = {Account{"IK2ABC", ""}, Account{"IK3XYZ", ""}};
  EXPECT_EQ(nav_account_line(s), "IK2ABC");
  // The demo's text wins even with accounts present.
  s.demo_mode = true;
  EXPECT_EQ(nav_account_line(s), "ESEMPIO");

  // 12 segments need 13 points. They run along the upper half of a circle of radius 7 around (0,
  // 2): from x = -7 over the top, at y = 2 - 7 = -5, to x = 7.
  const auto arc = icon_arc_points({0, 0}, 0, 12);
  ASSERT_EQ(arc.size(), 13u);
  EXPECT_NEAR(arc.front().x, -7.0f, 1e-4f);
  EXPECT_NEAR(arc.front().y, 2.0f, 1e-4f);
  EXPECT_NEAR(arc[6].y, -5.0f, 1e-4f);
  EXPECT_NEAR(arc.back().x, 7.0f, 1e-4f);
}

}  // namespace
}  // namespace quiravel
