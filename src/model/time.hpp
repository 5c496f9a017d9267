#pragma once
// The three time forms of the records, and their text forms.
//
// Times are whole seconds plus nanoseconds, never one 64-bit count of nanoseconds: a contact
// date of year 0001 or 9999 is legal ADIF input and would overflow such a count.

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiravel {

// A point in time, UTC: seconds since 1970-01-01T00:00:00Z plus 0..999,999,999 ns.
struct Instant {
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;
  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

// A calendar date with a time of day and no zone (the time of a contact, in UTC by
// convention): seconds since 1970-01-01T00:00:00 plus 0..999,999,999 ns.
struct DateTime {
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;
  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
};

// A calendar date.
using Date = std::chrono::year_month_day;

// --- calendar arithmetic -----------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date (years far beyond the range of `int`;
// not up to the limits of int64, where the day count itself would overflow).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept;
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};
Civil civil_from_days(std::int64_t days) noexcept;
bool is_valid_date(std::int64_t y, unsigned m, unsigned d) noexcept;

// Broken-down time of day of a second count.
struct Clock {
  Civil date;
  unsigned hour, minute, second;
};
Clock split_seconds(std::int64_t secs) noexcept;

DateTime make_date_time(std::int64_t y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0,
                        unsigned s = 0, std::uint32_t nanos = 0) noexcept;
Instant make_instant(std::int64_t y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0,
                     unsigned s = 0, std::uint32_t nanos = 0) noexcept;
Date date_of(DateTime t) noexcept;
DateTime at_midnight(Date d) noexcept;

// Reading a contact time as UTC and back.
constexpr Instant as_instant(DateTime t) noexcept { return {t.secs, t.nanos}; }
constexpr DateTime as_date_time(Instant t) noexcept { return {t.secs, t.nanos}; }

// Saturating shifts by whole seconds.
Instant add_seconds(Instant t, std::int64_t s) noexcept;
DateTime add_seconds(DateTime t, std::int64_t s) noexcept;
// a - b in whole seconds, rounded toward zero (saturating).
std::int64_t seconds_between(Instant a, Instant b) noexcept;
std::int64_t seconds_between(DateTime a, DateTime b) noexcept;

// std::chrono's system clock as an Instant, and back.
Instant instant_from(std::chrono::system_clock::time_point tp) noexcept;

// --- text forms --------------------------------------------------------------------------

// RFC 3339 UTC: 2025-03-01T10:20:30Z; the fraction only when the nanoseconds are not zero,
// in 3, 6 or 9 digits (the fewest that keep it exact).
std::string format_instant(Instant t);
void append_instant(std::string& out, Instant t);
// The same without the zone letter: 2025-03-01T10:20:00.
std::string format_date_time(DateTime t);
void append_date_time(std::string& out, DateTime t);
// 2025-03-01.
std::string format_date(Date d);
void append_date(std::string& out, Date d);
// The same three forms written at `p`, which has room for `max_time_text` bytes; the end of
// what was written.
inline constexpr std::size_t max_time_text = 64;
char* write_instant(char* p, Instant t) noexcept;
char* write_date_time(char* p, DateTime t) noexcept;
char* write_date(char* p, Date d) noexcept;
// "%Y%m%d%H%M" of a contact time, as in the QSO match key.
void append_key_minutes(std::string& out, DateTime t);

// An RFC 3339 date-time with "Z" or a numeric offset, converted to UTC. Also takes a lower-case
// "t"/"z" and a space in place of the "T". Seconds are required, the fraction is optional and
// may have any number of digits (those below the nanosecond are cut off).
std::optional<Instant> parse_instant(std::string_view s) noexcept;
// The form `format_date_time` writes; fraction optional (as many digits as above), no zone.
std::optional<DateTime> parse_date_time(std::string_view s) noexcept;
// YYYY-MM-DD.
std::optional<Date> parse_date(std::string_view s) noexcept;

}  // namespace quiravel
