/*
 * Checks which cards a filter lets through and how the filter is put into words. Rows start from a
 * default `Filter`, which passes the card tried with it, and set just the fields under test. The
 * country is handed to `filter_matches` beside the card and not read from its contact. The summary
 * depends on the current language, which the tests share, so the translation test has to set it
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/tr.hpp"

#include "model/filter.hpp"

namespace quiravel {
namespace {

Card card(const char* call, const char* band, const char* mode, const char* submode, Status confirm = Status::Unconfirmed) {
  Card c;
  c.qso.call = call;
  c.qso.band = band;
  c.qso.mode = mode;
  c.qso.submode = submode;
  c.confirm = confirm;
  return c;
}

// Takes a plain function pointer, so the lambdas in the tables cannot capture; each one has to
// write its values out.
Filter with(void (*set)(Filter&)) {
  Filter f;
  set(f);
  return f;
}

TEST(Filter, MatchesTable) {
  // A card counts as satellite with exactly "SAT" as propagation mode or with a satellite name
  // alone; the lower-case form is not enough.
  Card sat_upper = card("N0CALL", "70cm", "FM", "");
  sat_upper.qso.prop_mode = "SAT";
  Card sat_lower = sat_upper;
  sat_lower.qso.prop_mode = "sat";
  Card sat_named = card("N0CALL", "70cm", "FM", "");
  sat_named.qso.sat_name = "AO-91";
  // The submode stands for the mode when there is one, so MFSK with FT4 passes for FT4 and fails
  // for MFSK. USB is compared as it is, unlike in the match key of the log, where USB and LSB both
  // read as SSB.
  const Card ft4 = card("N0CALL", "20m", "MFSK", "FT4");
  const Card usb = card("N0CALL", "20m", "SSB", "USB");
  // The call alone makes this a report: `card` never sets the `swl` flag.
  const Card report = card("SWL-1", "20m", "SSB", "");

  const struct {
    const char* what;
    Filter filter;
    Card card;
    const char* country;
    bool pass;
  } rows[] = {
      {"empty filter", Filter{}, ft4, "", true},
      {"submode in set", with([](Filter& f) { f.modes = {"FT4"}; }), ft4, "", true},
      {"only the mode in set", with([](Filter& f) { f.modes = {"MFSK"}; }), ft4, "", false},
      {"no normalisation of USB", with([](Filter& f) { f.modes = {"SSB"}; }), usb, "", false},
      {"band case matters", with([](Filter& f) { f.bands = {"20M"}; }), ft4, "", false},
      {"band in set", with([](Filter& f) { f.bands = {"10m", "20m"}; }), ft4, "", true},
      {"country in set", with([](Filter& f) { f.countries = {"Italy", "Spain"}; }), ft4, "Spain", true},
      {"country not in set", with([](Filter& f) { f.countries = {"Italy"}; }), ft4, "Spain", false},
      {"unknown country", with([](Filter& f) { f.countries = {"Italy"}; }), ft4, "", false},
      {"prop_mode SAT", with([](Filter& f) { f.sat_only = true; }), sat_upper, "", true},
      {"prop_mode sat in lower case", with([](Filter& f) { f.sat_only = true; }), sat_lower, "", false},
      {"satellite name", with([](Filter& f) { f.sat_only = true; }), sat_named, "", true},
      {"not a satellite", with([](Filter& f) { f.sat_only = true; }), ft4, "", false},
      {"without SWL, a contact", with([](Filter& f) { f.swl = 1; }), ft4, "", true},
      {"without SWL, a report", with([](Filter& f) { f.swl = 1; }), report, "", false},
      {"only SWL, a report", with([](Filter& f) { f.swl = 2; }), report, "", true},
      {"only SWL, a contact", with([](Filter& f) { f.swl = 2; }), ft4, "", false},
      {"other swl value", with([](Filter& f) { f.swl = 7; }), report, "", true},
      {"confirmed only, unconfirmed", with([](Filter& f) { f.status = 1; }), ft4, "", false},
      {"confirmed only, confirmed", with([](Filter& f) { f.status = 1; }), card("A1A", "20m", "CW", "", Status::Confirmed), "", true},
      {"unconfirmed only, unknown", with([](Filter& f) { f.status = 2; }), card("A1A", "20m", "CW", "", Status::Unknown), "", false},
      {"unconfirmed only, gone", with([](Filter& f) { f.status = 2; }), card("A1A", "20m", "CW", "", Status::Gone), "", false},
      {"any state, gone", Filter{}, card("A1A", "20m", "CW", "", Status::Gone), "", true},
  };
  for (const auto& r : rows) EXPECT_EQ(filter_matches(r.filter, r.card, r.country), r.pass) << r.what;
}

TEST(Filter, SummaryTable) {
  // A set shows at most four values and counts the rest: of five bands, 80m is left to "e altri
  // 1", while four modes are all written out, in sorted order. Fields that are not set leave no
  // separator behind. The sort order adds no text, and a status with no meaning, such as 9, reads
  // like none.
  const struct {
    Filter filter;
    const char* text;
  } rows[] = {
      {Filter{}, "tutte le cartoline"},
      {with([](Filter& f) {
         f.status = 2;
         f.bands = {"10m", "15m", "20m", "40m", "80m"};
         f.swl = 1;
       }),
       "solo da confermare \u00B7 10m, 15m, 20m, 40m e altri 1 \u00B7 senza SWL"},
      {with([](Filter& f) { f.modes = {"SSB", "CW", "FT8", "RTTY"}; }), "CW, FT8, RTTY, SSB"},
      {with([](Filter& f) {
         f.status = 1;
         f.countries = {"Italy"};
         f.modes = {"FT8"};
         f.sat_only = true;
         f.swl = 2;
         f.oldest_first = true;
       }),
       "solo confermate \u00B7 FT8 \u00B7 Italy \u00B7 solo satellite \u00B7 solo SWL"},
      {with([](Filter& f) { f.bands = {""}; }), ""},
      {with([](Filter& f) { f.status = 9; f.oldest_first = true; }), "tutte le cartoline"},
  };
  for (const auto& r : rows) EXPECT_EQ(filter_summary(r.filter), r.text);
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
// Every text the summary can hold has its row in the translation table.
TEST(Filter, SummaryTextsAreTranslated) {
  set_language(Language::English);
  start_recording_missing_translations();
  for (const std::uint8_t value : {std::uint8_t{1}, std::uint8_t{2}}) {
    Filter f;
    f.status = value;
    f.swl = value;
    f.sat_only = true;
    // Five bands, one more than the summary writes out, so that the text for the rest is looked up
    // as well.
    f.bands = {"10m", "15m", "17m", "20m", "40m"};
    filter_summary(f);
  }
  // The text for all cards appears only when nothing is set, which the loop never tries.
  filter_summary(Filter{});
  stop_recording_missing_translations();
  // The other summary test expects Italian texts, so the language must not stay English.
  set_language(Language::Italian);
  EXPECT_EQ(missing_translations(), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace quiravel
