// The labels of a card's state, of its comparison with the log and of a listener's report, the
// relative times of the page header and the sizes of a drawn call sign.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/tr.hpp"
#include "pages/cards/card_labels.hpp"
#include "test_records/qso.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

// The four colour pairs a label can be expected in; expected() turns each into a text colour and
// its fill.
enum class Pair { Green, Orange, Grey, Blue };

CardLabel expected(std::string text, Pair pair) {
  switch (pair) {
    case Pair::Green: return {std::move(text), palette::green, palette::green_fill};
    case Pair::Orange: return {std::move(text), palette::orange, palette::orange_fill};
    case Pair::Grey: return {std::move(text), palette::muted, palette::widget_fill};
    // Blue leaves the switch for the return below it, so every path through the function returns a
    // label.
    case Pair::Blue: break;
  }
  return {std::move(text), palette::accent, palette::selection};
}

TEST(CardStatusLabel, FirstRuleThatAppliesWins) {
  // The overlapping rows pin the order of the rules: a confirmed card that is also ignored and
  // sent reads "Confermata", a card gone from the site stays "Tolta dal sito" although ignored,
  // and a sent confirmation wins over ignored.
  const struct {
    Status confirm;
    bool ignored;
    bool sent;
    CardLabel label;
  } cases[] = {
      {Status::Confirmed, true, true, expected("Confermata", Pair::Green)},
      {Status::Gone, true, false, expected("Tolta dal sito", Pair::Grey)},
      {Status::Unconfirmed, false, true, expected("Conferma inviata", Pair::Blue)},
      {Status::Unconfirmed, true, true, expected("Conferma inviata", Pair::Blue)},
      {Status::Unconfirmed, true, false, expected("Ignorata", Pair::Grey)},
      {Status::Unconfirmed, false, false, expected("Da confermare", Pair::Orange)},
      {Status::Unknown, false, false, expected("Da verificare", Pair::Grey)},
  };
  for (const auto& c : cases) {
    Card card;
    card.confirm = c.confirm;
    card.ignored = c.ignored;
    if (c.sent) card.sent_at = make_instant(2024, 5, 2);
    EXPECT_EQ(card_status_label(card), c.label) << c.label.text;
    EXPECT_EQ(card_status_italian(card), c.label.text);
  }
}

TEST(LogMatchLabel, KindMinutesAndDifferences) {
  // The two flags say whether band and mode differ, and the last number is the gap in minutes,
  // whose sign is dropped. An exact match omits a zero gap and keeps plain minutes (-60 gives "60
  // min"), while a differing time is split into hours and two-digit minutes: -125 is 2 h 05, and
  // 2160 stays 36 h 00 rather than turning into days.
  const struct {
    LogMatch match;
    CardLabel label;
  } cases[] = {
      {{LogMatchKind::Exact, false, false, 0, 0}, expected("Nel tuo log", Pair::Green)},
      {{LogMatchKind::Exact, false, false, 0, -60}, expected("Nel tuo log, 60 min", Pair::Green)},
      {{LogMatchKind::TimeDiffers, false, false, 0, 61}, expected("Orario diverso, 1 h 01", Pair::Orange)},
      {{LogMatchKind::TimeDiffers, false, false, 0, -125}, expected("Orario diverso, 2 h 05", Pair::Orange)},
      {{LogMatchKind::TimeDiffers, false, false, 0, 2160}, expected("Orario diverso, 36 h 00", Pair::Orange)},
      {{LogMatchKind::BandModeDiffer, false, true, 0, 0}, expected("Modo diverso", Pair::Orange)},
      {{LogMatchKind::BandModeDiffer, true, true, 0, 0}, expected("Banda e modo diversi", Pair::Orange)},
      {{LogMatchKind::BandModeDiffer, true, false, 0, 0}, expected("Banda diversa", Pair::Orange)},
      {{LogMatchKind::NotInLog, false, false, 0, 0}, expected("Non è nel tuo log", Pair::Grey)},
  };
  for (const auto& c : cases) EXPECT_EQ(log_match_label(c.match), c.label) << c.label.text;
}

TEST(SwlMatchLabel, NamesTheLogEntryAndSurvivesAStaleIndex) {
  AccountData data;
  LogEntry e;
  e.qso = testing::qso("IK2ABC", make_date_time(2024, 5, 1, 10, 0), "40m");
  data.log.push_back(e);
  // The middle number indexes data.log, which holds one entry, so 0 is valid and 1 is already past
  // the end. For another band or mode the label quotes the band of the log entry and leaves out
  // the 20 minutes.
  const struct {
    SwlMatch match;
    CardLabel label;
  } cases[] = {
      {{SwlMatchKind::OnAir, 0, 0}, expected("In aria con IK2ABC", Pair::Green)},
      {{SwlMatchKind::OnAir, 0, -5}, expected("In aria con IK2ABC, 5 min", Pair::Green)},
      {{SwlMatchKind::OtherBandMode, 0, 20}, expected("Altra banda o modo (40m)", Pair::Orange)},
      {{SwlMatchKind::NotOnAir, 0, 0}, expected("Non eri in aria", Pair::Grey)},
      {{SwlMatchKind::NotSwl, 0, 0}, expected("Non eri in aria", Pair::Grey)},
      // A list left from other data may name an entry that is gone: nothing is read past the log.
      {{SwlMatchKind::OnAir, 7, 0}, expected("Non eri in aria", Pair::Grey)},
      {{SwlMatchKind::OtherBandMode, 1, 0}, expected("Non eri in aria", Pair::Grey)},
  };
  for (const auto& c : cases) EXPECT_EQ(swl_match_label(c.match, data), c.label) << c.label.text;
}

TEST(RelativeTimeText, BoundariesOfEachUnit) {
  const Instant now = make_instant(2024, 5, 10, 12, 0);
  // Units round down: 7199 s is still one hour, and 47 hours count as one day. -3600 puts the
  // instant an hour in the future, which reads "adesso" too.
  const struct {
    std::int64_t seconds_ago;
    const char* text;
  } cases[] = {
      {-3600, "adesso"}, {0, "adesso"},          {59, "adesso"},           {60, "1 min fa"},
      {3599, "59 min fa"}, {3600, "1 ora fa"},    {7199, "1 ora fa"},       {2 * 3600 + 59 * 60, "2 ore fa"},
      {86399, "23 ore fa"}, {47 * 3600, "1 giorno fa"}, {48 * 3600, "2 giorni fa"}, {400 * 86400, "400 giorni fa"},
  };
  for (const auto& c : cases) {
    const Instant then{now.secs - c.seconds_ago, 0};
    EXPECT_EQ(relative_time_text(then, now), c.text) << c.seconds_ago;
  }
  // A fraction of a second short of a minute is still "adesso"; far-off instants do not overflow.
  EXPECT_EQ(relative_time_text({now.secs - 60, 500'000'000}, now), "adesso");
  // The true distance is nearly 2^64 seconds, twice what a signed 64-bit number holds, so it is
  // expected to stop at INT64_MAX seconds before the division into days.
  EXPECT_EQ(relative_time_text({INT64_MIN, 0}, {INT64_MAX, 0}), trf("{} giorni fa", INT64_MAX / 60 / 1440));
  EXPECT_EQ(relative_time_text({INT64_MAX, 0}, {INT64_MIN, 0}), "adesso");
}

TEST(RelativeTimeText, TranslatedInTheLanguageInForce) {
  set_language(Language::English);
  const Instant now = make_instant(2024, 5, 10, 12, 0);
  EXPECT_NE(relative_time_text({now.secs - 600, 0}, now), "10 min fa");
  EXPECT_NE(log_match_label({}).text, "Non è nel tuo log");
  // The language outlives the test and other tests compare Italian texts, so it must be put back.
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this line.
  set_language(Language::Italian);
}

TEST(CallLabelSize, ByLengthInBytes) {
  // The size steps down after 8 and after 10 bytes: 8 bytes still get 16, 9 and 10 get 13.5, and
  // 11 get 11.5.
  const struct {
    const char* call;
    float size;
  } cases[] = {{"", 16.0f}, {"IK2ABCD/P", 13.5f}, {"IK2ABC/QRP", 13.5f}, {"IK2ABCD/QRP", 11.5f}, {"12345678", 16.0f}};
  for (const auto& c : cases) EXPECT_EQ(call_label_size(c.call), c.size) << c.call;
}

}  // namespace
}  // namespace quiravel
