// Every text the window draws has its row in the translation table: every page, the dialogs
// and the notice drawn in English and in Spanish with the sample data record no lookup that
// found none. In a small window, the longest translations still fit their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "ui/page.hpp"
#include "widgets/registry.hpp"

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

class TextFit : public TranslationCoverage {};

// At 1024 x 700 the comparison and answer badges and the toolbar's search box ran past the
// right edge of the page in every language; they must stay inside it, cut with "…" if need be.
TEST_P(TextFit, SmallWindowKeepsBadgesAndSearchInsideThePage) {
  set_language(GetParam());
  constexpr float width = 1024.0f;
  testing::AppHarness h(std::nullopt, std::nullopt, {.display = {width, 700.0f}});
  h.with_state([&](Locked& state) {
    open_sample_data(state, h.clocks->utc_now());
    return 0;
  });
  const float detail_width = std::clamp(width * 0.29f, 290.0f, 368.0f);
  constexpr float page_margin = 20.0f;
  struct Case {
    Page page;
    float right;  // the right edge of the page's content
  };
  for (const Case c : {Case{Page::ToConfirm, width - detail_width - page_margin},
                       Case{Page::SwlReports, width - detail_width - page_margin},
                       Case{Page::Inbox, width - detail_width - page_margin}, Case{Page::LogPage, width - page_margin}}) {
    h.app.go_to_page(c.page);
    h.driver.step(2);
    int checked = 0;
    for (const WidgetRecord& r : widget_registry().records()) {
      const bool in_table = r.kind == WidgetKind::Badge && r.min.x < c.right;  // not the detail panel's
      if (!in_table && r.name != "ricerca") continue;
      ++checked;
      EXPECT_LE(r.max.x, c.right + 0.5f) << page_label(c.page) << ": " << r.label;
    }
    EXPECT_GT(checked, 5) << page_label(c.page);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit,
                         ::testing::Values(Language::Italian, Language::English, Language::Spanish),
                         [](const auto& p) {
                           return p.param == Language::Italian   ? "Italian"
                                  : p.param == Language::English ? "English"
                                                                 : "Spanish";
                         });

}  // namespace
}  // namespace quiravel
