// Every text the window draws has its row in the translation table: every page, the dialogs
// and the notice drawn in English and in Spanish with the sample data record no lookup that
// found none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"

namespace quiravel {
namespace {

UploadItem from_card_item(std::string call, bool with_key) {
  UploadItem it;
  it.qso = testing::qso(std::move(call), make_date_time(2024, 5, 1, 10, 0));
  it.from_card = true;
  if (with_key) it.key = qso_match_key(it.qso);
  return it;
}

class TranslationCoverage : public ::testing::TestWithParam<Language> {
 protected:
  void TearDown() override {
    stop_recording_missing_translations();
    set_language(Language::Italian);
  }
};

TEST_P(TranslationCoverage, EveryPageAndDialogFindsItsRows) {
  set_language(GetParam());
  testing::AppHarness h;
  h.with_state([&](Locked& state) {
    open_sample_data(state, h.clocks->utc_now());
    push_log_and_status(state, LogKind::Error, tr("Non riesco a leggere quel file."));
    return 0;
  });
  start_recording_missing_translations();
  for (const Page page : all_pages) {
    h.app.go_to_page(page);
    h.driver.step(2);
  }
  h.app.reread_dialog_open = true;  // on the settings page, shown last above
  h.driver.step(2);
  h.app.confirm_items = std::vector<UploadItem>{from_card_item("F5AA", true)};
  h.driver.step(2);
  h.app.confirm_items = std::vector<UploadItem>{from_card_item("F5AA", false), from_card_item("G4BB", false)};
  h.driver.step(2);
  EXPECT_EQ(missing_translations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationCoverage, ::testing::Values(Language::English, Language::Spanish),
                         [](const auto& p) { return p.param == Language::English ? "English" : "Spanish"; });

}  // namespace
}  // namespace quiravel
