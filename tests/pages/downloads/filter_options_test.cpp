// The download filter's option lists: which cards they count, their order, the band lengths,
// and when the cache is built again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/downloads/filter_options.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

Card waiting(std::string band, std::string mode, std::string submode = {}) {
  Card c;
  c.qso = testing::qso("IK1AA", make_date_time(2024, 5, 1, 10, 0), std::move(band), std::move(mode), std::move(submode));
  c.confirm = Status::Unconfirmed;
  return c;
}

std::vector<std::string> names(const std::vector<OptionCount>& options) {
  std::vector<std::string> out;
  for (const OptionCount& o : options) out.push_back(o.name);
  return out;
}

TEST(BandMetres, ReadsTheNumberAndItsUnit) {
  const struct {
    const char* band;
    double metres;
  } cases[] = {{"2190m", 2190.0}, {"20m", 20.0}, {"1.25m", 1.25}, {"70cm", 0.7}, {"13cm", 0.13},
               {"3mm", 0.003},    {"", 0.0},     {"vhf", 0.0},    {" 20m", 0.0}, {"20", 20.0},
               {"20cmx", 20.0},   {"+6m", 6.0},  {"-2m", -2.0},   {"1.2.3m", 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(band_metres(c.band), c.metres) << c.band;
}

TEST(FilterOptions, CountOnlyWaitingCardsInTheirOrder) {
  CardList cards;
  for (int i = 0; i < 5; ++i) cards.push_back(waiting("20m", "SSB"));
  for (int i = 0; i < 2; ++i) cards.push_back(waiting("40m", "MFSK", "FT4"));
  for (int i = 0; i < 9; ++i) cards.push_back(waiting("70cm", "FT8"));
  cards.push_back(waiting("", "MFSK", "FT4"));  // an empty band is a name like any other
  cards.push_back(waiting("vhf", "CW"));        // no number: length 0, after every real band
  Card with_image = waiting("10m", "RTTY");
  with_image.image = "x.jpg";
  Card with_error = waiting("10m", "RTTY");
  with_error.image_error = "nope";
  Card gone = waiting("10m", "RTTY");
  gone.confirm = Status::Gone;
  cards.push_back(with_image);
  cards.push_back(with_error);
  cards.push_back(gone);
  cards[0].qso.prop_mode = "SAT";
  cards[1].qso.sat_name = "AO-91";
  cards[2].qso.prop_mode = "sat";  // exact letters only

  CardCountries countries(cards.size(), "Italy");
  countries[5] = "France";
  countries[6] = "";  // unknown country
  countries.resize(10);  // a shorter list reads as unknown beyond its end

  const FilterOptions o = build_filter_options(cards, countries);
  EXPECT_EQ(names(o.bands), (std::vector<std::string>{"40m", "20m", "70cm", "", "vhf"}));
  EXPECT_EQ(o.modes, (std::vector<OptionCount>{{"FT8", 9}, {"SSB", 5}, {"FT4", 3}, {"CW", 1}}));
  EXPECT_EQ(o.countries, (std::vector<OptionCount>{{"Italy", 8}, {"France", 1}}));
  EXPECT_EQ(o.without_image, 18u);
  EXPECT_EQ(o.satellite, 2u);
  EXPECT_EQ(o.no_country, 9u);
}

TEST(FilterOptions, EqualCountsListInByteOrderAndEqualBandsKeepCountOrder) {
  const CardList cards{waiting("20m", "FT8"), waiting("20M", "FT4"), waiting("20M", "FT4")};
  const FilterOptions o = build_filter_options(cards, CardCountries{});
  EXPECT_EQ(names(o.modes), (std::vector<std::string>{"FT4", "FT8"}));
  EXPECT_EQ(names(o.bands), (std::vector<std::string>{"20M", "20m"}));
  EXPECT_TRUE(build_filter_options(CardList{}, CardCountries{}).bands.empty());
}

TEST(FilterOptions, RebuiltOnlyWhenDataFilterOrCountryTableChange) {
  CoreState st;
  st.account_data.edit().cards = {waiting("20m", "SSB"), waiting("40m", "CW")};
  SharedState shared(std::move(st), Services{});
  Locked state = shared.lock();
  std::optional<FilterOptions> options;
  refresh_filter_options(options, state);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->matching, 2u);

  // A marker in the cache survives a refresh with the same inputs.
  options->without_image = 99;
  refresh_filter_options(options, state);
  EXPECT_EQ(options->without_image, 99u);

  // Only the order changes: the cache is built again, the counts stay.
  state->settings.filter.oldest_first = true;
  refresh_filter_options(options, state);
  EXPECT_EQ(options->without_image, 2u);

  state->settings.filter.bands = {"40m"};
  refresh_filter_options(options, state);
  EXPECT_EQ(options->matching, 1u);
  EXPECT_EQ(options->bands.size(), 2u);  // counts are never narrowed by the filter

  for (const auto change : {+[](CoreState& s) { s.data_version += 1; },
                            +[](CoreState& s) { s.country_table = std::make_shared<const CountryTable>(); }}) {
    options->without_image = 99;
    change(*state);
    refresh_filter_options(options, state);
    EXPECT_EQ(options->without_image, 2u);
  }
}

}  // namespace
}  // namespace quiravel
