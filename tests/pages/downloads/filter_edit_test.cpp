// The filter's edits: the country search's letter case, the reset, and what writing a changed
// filter does to the settings and the image queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/downloads/filter_edit.hpp"

namespace quiravel {
namespace {

TEST(LowerLatin, AsciiLatin1AndExtendedA) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"ITALY", "italy"},
               {"ÅLAND ÉÎÞ ×", "åland éîþ ×"},         // the multiplication sign has no case
               {"ŁÓDŹ ŚĆ Ğ Ŋ Ÿ", "łódź ść ğ ŋ ÿ"},    // pairs on even and on odd code points
               {"İ", "i\u0307"},                        // a dotted capital I keeps its dot
               {"ß ĸ ŉ ſ", "ß ĸ ŉ ſ"},                  // no capital to fold
               {"ΑΒΓ Ж", "ΑΒΓ Ж"},                      // outside the Latin blocks: unchanged
               {"A\xFF", "a\uFFFD"}};                   // ill-formed bytes
  for (const auto& c : cases) EXPECT_EQ(lower_latin(c.in), c.out) << c.in;
}

TEST(CountrySearch, FindsNamesInAnyCaseUpToTheLimit) {
  const std::vector<OptionCount> countries{{"Italy", 3}, {"Åland Islands", 2}, {"Sicily", 1}, {"Fed. Rep. of Germany", 1}};
  const struct {
    const char* search;
    std::vector<std::size_t> hits;
  } cases[] = {{"ital", {0}}, {"ITaL", {0}}, {"ÅLAND", {1}}, {"ily", {2}}, {"", {0, 1, 2, 3}},
               {" ", {1, 3}}, {"xyz", {}}};
  for (const auto& c : cases) EXPECT_EQ(country_search_hits(countries, c.search), c.hits) << c.search;
  EXPECT_EQ(country_search_hits(countries, "", 2), (std::vector<std::size_t>{0, 1}));
}

TEST(FilterCriteria, OrderIsNoCriterionAndSurvivesTheReset) {
  Filter f;
  f.oldest_first = true;
  EXPECT_FALSE(filter_has_criteria(f));
  f.bands = {"20m"};
  f.swl = 2;
  f.status = 1;
  f.sat_only = true;
  EXPECT_TRUE(filter_has_criteria(f));
  clear_filter_criteria(f);
  Filter expected;
  expected.oldest_first = true;
  EXPECT_EQ(f, expected);
}

TEST(StoreDownloadFilter, AChangeEmptiesTheQueueOnlyDuringAnAutomaticRun) {
  for (const bool auto_on : {false, true}) {
    SharedState shared(CoreState{}, Services{});
    Locked state = shared.lock();
    state->settings.auto_download = auto_on;
    state->account_data.edit().queue = {"A", "B"};
    Filter same = state->settings.filter;
    EXPECT_FALSE(store_download_filter(state, same));
    EXPECT_FALSE(state->settings_dirty);

    Filter changed = same;
    changed.modes = {"FT8"};
    EXPECT_TRUE(store_download_filter(state, changed));
    EXPECT_EQ(state->settings.filter, changed);
    EXPECT_TRUE(state->settings_dirty);
    EXPECT_EQ(state->account_data->queue.size(), auto_on ? 0u : 2u);
    EXPECT_EQ(state->data_version, auto_on ? 2u : 1u);
    EXPECT_EQ(static_cast<bool>(state->archive_dirty), auto_on);
  }
}

}  // namespace
}  // namespace quiravel
