// Every text the window draws has its row in the translation table: every page, the dialogs
// and the notice drawn in English and in Spanish with the sample data record no lookup that
// found none. In a small window, the longest translations still fit their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/page.hpp"
#include "app_harness.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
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

// At 1000 x 600, with a card's detail panel beside the page, the steps of "Per cominciare" were
// cut at the edge of their column; their texts and buttons now stay inside it, wrapping.
TEST_P(TextFit, GettingStartedStepsStayInsideTheirColumns) {
  set_language(GetParam());
  constexpr float width = 1000.0f;
  const float right = width - std::clamp(width * 0.29f, 290.0f, 368.0f) - 20.0f;
  struct Case {
    const char* name;
    bool demo;                   // the sample data, never synced: the second step is current
    std::string_view button;     // the current step's button
    std::size_t button_step;
  };
  for (const Case c : {Case{"never synced", true, "Scarica l'elenco", 1},
                       Case{"no account, cards left", false, "Apri impostazioni", 0}}) {
    testing::AppHarness h(std::nullopt, std::nullopt, {.display = {width, 600.0f}});
    h.with_state([&](Locked& state) {
      for (unsigned i = 0; i < 4; ++i) state->account_data.edit().cards.push_back(testing::pending_card("EA4QVD", i));
      state->demo_mode = c.demo;
      ++state->data_version;
      return 0;
    });
    h.driver.step(2);
    ASSERT_TRUE(h.app.selected) << c.name;  // the detail panel narrows the page
    std::array<float, 3> left{right, right, right};
    std::array<float, 3> end{};
    std::array<int, 3> texts{};
    for (const WidgetRecord& r : widget_registry().records()) {
      std::size_t step = 3;
      if (r.name.starts_with("passo-")) {
        step = static_cast<std::size_t>(r.name.back() - '0');
        ++texts.at(step);
      } else if (r.kind == WidgetKind::PrimaryButton && r.label == tr(c.button)) {
        step = c.button_step;
      }
      if (step > 2) continue;
      left[step] = std::min(left[step], r.min.x);
      end[step] = std::max(end[step], r.max.x);
    }
    for (std::size_t step = 0; step < 3; ++step) {
      EXPECT_GE(texts[step], 2) << c.name << ", step " << step;
      EXPECT_LE(end[step], step < 2 ? left[step + 1] : right) << c.name << ", step " << step;
    }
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
