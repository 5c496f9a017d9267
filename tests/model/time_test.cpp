/*
 * Pins the text form of times by writing known values, reading them back and comparing both
 * directions. Instants are UTC: they are written with a Z and may be read with an offset, while
 * date-times and dates carry no zone and refuse one. Malformed text gives an empty result. The
 * later tests cover the ends of the calendar, whole-second differences and saturating addition.
 */
#include <gtest/gtest.h>

#include "model/time.hpp"

namespace quiravel {
namespace {

// The fraction comes in groups of three digits: none, 3, 6 or 9. So 123456700 ns needs all nine,
// because six would lose the last 700 ns.
TEST(Time, InstantFractionUsesFewestExactDigits) {
  const struct {
    std::uint32_t nanos;
    const char* text;
  } rows[] = {
      {0, "2025-03-01T10:20:30Z"},
      {120'000'000, "2025-03-01T10:20:30.120Z"},
      {123'456'000, "2025-03-01T10:20:30.123456Z"},
      {123'456'700, "2025-03-01T10:20:30.123456700Z"},
      {1, "2025-03-01T10:20:30.000000001Z"},
      {1'000, "2025-03-01T10:20:30.000001Z"},
  };
  for (const auto& r : rows) {
    const Instant t = make_instant(2025, 3, 1, 10, 20, 30, r.nanos);
    EXPECT_EQ(format_instant(t), r.text);
    EXPECT_EQ(parse_instant(r.text), t);
  }
}

TEST(Time, FractionBeyondNanosecondsIsCutOff) {
  const struct {
    const char* text;
    std::uint32_t nanos;
  } rows[] = {
      {"2025-03-01T10:20:30.1234567891Z", 123'456'789},
      // Cut, never rounded: the time stays inside its second.
      {"2025-03-01T10:20:30.99999999999999999999999999999999999999Z", 999'999'999},
      {"2025-03-01T10:20:30.0000000009Z", 0},
      {"2025-03-01T12:20:30.1000000000+02:00", 100'000'000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parse_instant(r.text), make_instant(2025, 3, 1, 10, 20, 30, r.nanos)) << r.text;
  }
  EXPECT_EQ(parse_date_time("2025-03-01T10:20:30.1234567891"), make_date_time(2025, 3, 1, 10, 20, 30, 123'456'789));
}

// The time of day is the last nanosecond before midnight, so rounding up anywhere would move the
// date, and for year 9999 would leave the four-digit range.
TEST(Time, CalendarExtremesRoundTrip) {
  // Years 0001 and 9999 are legal ADIF dates; nothing overflows or shifts.
  for (const auto& [y, m, d] : {std::tuple{1, 1u, 1u}, std::tuple{9999, 12u, 31u}, std::tuple{2000, 2u, 29u},
                                std::tuple{1969, 12u, 31u}, std::tuple{1600, 3u, 1u}}) {
    const DateTime t = make_date_time(y, m, d, 23, 59, 59, 999'999'999);
    const std::string text = format_date_time(t);
    EXPECT_EQ(parse_date_time(text), t) << text;
    const Date day = date_of(t);
    EXPECT_EQ(static_cast<int>(day.year()), y);
    EXPECT_EQ(static_cast<unsigned>(day.month()), m);
    EXPECT_EQ(static_cast<unsigned>(day.day()), d);
    EXPECT_EQ(parse_date(format_date(day)), day);
  }
  EXPECT_EQ(format_date_time(make_date_time(1, 1, 1)), "0001-01-01T00:00:00");
}

TEST(Time, ReadersRefuseMalformedText) {
  // The last two are well formed, but their offsets carry them out of years 0000 to 9999: one hour
  // back from the start of year 0, and 23:30 plus one hour, which is 00:30 in year 10000.
  for (const char* bad : {"", "2025-03-01", "2025-03-01T10:20", "2025-3-01T10:20:00Z", "2025-03-01T24:00:00Z",
                          "2025-03-01T10:60:00Z", "2025-03-01T10:20:60Z", "2025-02-29T10:20:00Z",
                          "2025-03-01T10:20:00.Z", "2025-03-01T10:20:00+0200", "2025-03-01T10:20:00+24:00",
                          "2025-03-01T10:20:00Z ", " 2025-03-01T10:20:00Z", "2025-03-01X10:20:00Z",
                          "+2025-03-01T10:20:00Z", "0000-01-01T00:00:00+01:00", "9999-12-31T23:30:00-01:00"}) {
    EXPECT_FALSE(parse_instant(bad).has_value()) << bad;
  }
  EXPECT_FALSE(parse_date_time("2025-03-01T10:20:00Z").has_value());
  EXPECT_FALSE(parse_date_time("2025-03-01T10:20:00+01:00").has_value());
  EXPECT_FALSE(parse_date("2025-03-01T00:00:00").has_value());
  EXPECT_FALSE(parse_date("2025-13-01").has_value());
  EXPECT_EQ(parse_instant("2025-03-01T00:30:00+01:00"), make_instant(2025, 2, 28, 23, 30));
  EXPECT_EQ(parse_instant("0000-01-01T01:00:00+01:00"), make_instant(0, 1, 1));
}

TEST(Time, SecondsBetweenTruncatesTowardZero) {
  const Instant a = make_instant(2025, 1, 1, 0, 0, 10, 500'000'000);
  const Instant b = make_instant(2025, 1, 1, 0, 0, 0, 700'000'000);
  // The difference is 9.8 s. Comparing whole seconds alone would give 10, and rounding down would
  // make the reverse -10 instead of -9.
  EXPECT_EQ(seconds_between(a, b), 9);
  EXPECT_EQ(seconds_between(b, a), -9);
  EXPECT_EQ(seconds_between(a, a), 0);
  EXPECT_EQ(add_seconds(Instant{INT64_MAX, 0}, 10).secs, INT64_MAX);
}

}  // namespace
}  // namespace quiravel
