/*
 * Converts between second counts and calendar dates, and writes and reads the text forms of times.
 * Both directions meet in a count of whole seconds from 1970, with the nanoseconds carried beside
 * it. Writing splits the count with split_seconds and puts characters into a buffer that must be
 * large enough; reading walks a Cursor over the text, checks the fields and only then builds the
 * count with make_date_time. Counts are divided with floor_div, so times before 1970 get the right
 * day and a time of day that is not negative. A reader gives no value on the first mismatch or
 * when characters are left over.
 */
#include "model/time.hpp"

#include <limits>

#include "model/text.hpp"

namespace quiravel {

namespace {

constexpr std::int64_t secs_per_day = 86400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  // C++ division rounds toward zero, so an inexact quotient of operands with different signs is
  // one too high: -1 / 86400 gives 0, corrected to -1, the day before 1970-01-01.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) {
    // A sum overflows only when both operands have the same sign, so the sign of `b` alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}

// `v` must be 0..99; 100 would put a ":" in the first place.
char* put_two(char* p, unsigned v) noexcept {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
  return p + 2;
}

char* put_year(char* p, std::int64_t y) noexcept {
  if (y >= 0 && y <= 9999) {
    p = put_two(p, static_cast<unsigned>(y / 100));
    return put_two(p, static_cast<unsigned>(y % 100));
  }
  if (y < 0) {
    *p++ = '-';
    // Adding one before the negation avoids overflow for the lowest int64, which has no positive
    // counterpart. For -5 this gives 4, then 5.
    return write_decimal(p, static_cast<std::uint64_t>(-(y + 1)) + 1, 4);
  }
  return write_decimal(p, static_cast<std::uint64_t>(y), 4);
}

char* put_fraction(char* p, std::uint32_t nanos) noexcept {
  if (nanos == 0) return p;
  *p++ = '.';
  // The coarsest unit that loses nothing is tried first: 250,000,000 ns is written from 250 in 3
  // digits, 250,000 ns from 250 in 6. Leading zeros matter, as 5 ms must not read back as ".5".
  if (nanos % 1'000'000 == 0) return write_decimal(p, nanos / 1'000'000, 3);
  if (nanos % 1'000 == 0) return write_decimal(p, nanos / 1'000, 6);
  return write_decimal(p, nanos, 9);
}

char* put_date(char* p, const Civil& d) noexcept {
  p = put_year(p, d.year);
  *p++ = '-';
  p = put_two(p, d.month);
  *p++ = '-';
  return put_two(p, d.day);
}

// Shared by both time forms, so it writes no zone letter; write_instant adds the "Z" itself.
char* put_clock(char* p, std::int64_t secs, std::uint32_t nanos) noexcept {
  const Clock c = split_seconds(secs);
  p = put_date(p, c.date);
  *p++ = 'T';
  p = put_two(p, c.hour);
  *p++ = ':';
  p = put_two(p, c.minute);
  *p++ = ':';
  p = put_two(p, c.second);
  return put_fraction(p, nanos);
}

void append_year(std::string& out, std::int64_t y) {
  char text[max_time_text];
  out.append(text, put_year(text, y));
}

// A cursor over ASCII text for the date and time readers.
struct Cursor {
  std::string_view s;
  std::size_t pos = 0;

  bool at_end() const noexcept { return pos >= s.size(); }
  // The '\0' at the end matches no digit or separator, so the readers need no bounds test of their
  // own. For the same reason eat must not be asked for '\0'.
  char peek() const noexcept { return at_end() ? '\0' : s[pos]; }
  bool eat(char c) noexcept {
    if (peek() != c) return false;
    ++pos;
    return true;
  }
  // Exactly `n` ASCII digits.
  bool digits(int n, unsigned& out) noexcept {
    // `out` is set only on success, but `pos` stays where a failure happened; callers give up
    // rather than retry from there.
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
      const char c = peek();
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
      ++pos;
    }
    out = v;
    return true;
  }
  // "." and at least one digit, scaled to nanoseconds; nothing when there is no point. RFC 3339
  // sets no limit on the digits: those below the nanosecond are cut off, not rounded, so a
  // time never moves into the next second.
  bool fraction(std::uint32_t& nanos) noexcept {
    nanos = 0;
    if (!eat('.')) return true;
    int n = 0;
    std::uint32_t v = 0;
    while (peek() >= '0' && peek() <= '9') {
      // Nine digits at most reach 999,999,999, which fits in 32 bits; later digits are passed over
      // but still consumed, so the zone after them can be read.
      if (n < 9) v = v * 10 + static_cast<std::uint32_t>(peek() - '0');
      ++pos;
      ++n;
    }
    if (n == 0) return false;
    // Pads to nine digits: ".25" leaves 25 with n = 2, and seven steps make it 250,000,000.
    for (int i = n; i < 9; ++i) v *= 10;
    nanos = v;
    return true;
  }
};

bool read_date(Cursor& c, unsigned& y, unsigned& m, unsigned& d) noexcept {
  // The order counts: is_valid_date runs only once all three numbers have been read.
  return c.digits(4, y) && c.eat('-') && c.digits(2, m) && c.eat('-') && c.digits(2, d) &&
         is_valid_date(y, m, d);
}

// "T" (either case, or a space), HH:MM:SS, optional fraction.
bool read_time(Cursor& c, unsigned& h, unsigned& mi, unsigned& s, std::uint32_t& nanos) noexcept {
  if (!(c.eat('T') || c.eat('t') || c.eat(' '))) return false;
  if (!(c.digits(2, h) && c.eat(':') && c.digits(2, mi) && c.eat(':') && c.digits(2, s))) return false;
  // A leap second (":60") has no place in a count of seconds; it is refused, not folded.
  if (h > 23 || mi > 59 || s > 59) return false;
  return c.fraction(nanos);
}

}  // namespace

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  // January and February count toward the year before, so a year runs from March and the leap day
  // comes last, where it shifts no month start.
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0, 31, 61, 92
  // and so on.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years always have 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // that date era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Civil civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = floor_div(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of days_from_civil: day 30 gives month 0 (March 31), day 31 gives
  // month 1 (April 1).
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year they belong to, undoing the shift in
  // days_from_civil.
  return {y + (m <= 2), m, d};
}

bool is_valid_date(std::int64_t y, unsigned m, unsigned d) noexcept {
  if (m < 1 || m > 12 || d < 1) return false;
  static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month check above must come first, as it keeps this index within the table.
  const unsigned len = (m == 2 && leap) ? 29 : lengths[m - 1];
  return d <= len;
}

Clock split_seconds(std::int64_t secs) noexcept {
  const std::int64_t days = floor_div(secs, secs_per_day);
  // Lies in 0..86399 even for negative counts: -1 gives day -1 and 86399, which is 23:59:59 on
  // 1969-12-31.
  const auto rem = static_cast<unsigned>(secs - days * secs_per_day);
  return {civil_from_days(days), rem / 3600, rem / 60 % 60, rem % 60};
}

DateTime make_date_time(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                        std::uint32_t nanos) noexcept {
  // Fields are not range-checked here: hour 24 just lands on the next midnight. Text must
  // therefore be checked before it gets this far.
  return {days_from_civil(y, mo, d) * secs_per_day + h * 3600 + mi * 60 + s, nanos};
}

Instant make_instant(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                     std::uint32_t nanos) noexcept {
  return as_instant(make_date_time(y, mo, d, h, mi, s, nanos));
}

Date date_of(DateTime t) noexcept {
  const Civil c = civil_from_days(floor_div(t.secs, secs_per_day));
  // std::chrono::year covers only -32767 to 32767, far less than a second count can reach, so `t`
  // must lie within those years.
  return Date{std::chrono::year{static_cast<int>(c.year)}, std::chrono::month{c.month}, std::chrono::day{c.day}};
}

DateTime at_midnight(Date d) noexcept {
  return make_date_time(static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                        static_cast<unsigned>(d.day()));
}

Instant add_seconds(Instant t, std::int64_t s) noexcept { return {saturating_add(t.secs, s), t.nanos}; }
DateTime add_seconds(DateTime t, std::int64_t s) noexcept { return {saturating_add(t.secs, s), t.nanos}; }

std::int64_t seconds_between(Instant a, Instant b) noexcept {
  return seconds_between(as_date_time(a), as_date_time(b));
}

std::int64_t seconds_between(DateTime a, DateTime b) noexcept {
  std::int64_t d = 0;
  if (__builtin_sub_overflow(a.secs, b.secs, &d)) {
    // The difference overflows only when the signs differ, so comparing the two tells which limit
    // applies.
    return a.secs > b.secs ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  // Round toward zero on the whole difference, nanoseconds included.
  if (d > 0 && a.nanos < b.nanos) --d;
  // 2.3 s minus 1.5 s starts as 1 and drops to 0, since only 0.8 s lie between; the reverse starts
  // as -1 and rises to 0. The first correction cannot set off the second, as it never takes `d`
  // below zero.
  if (d < 0 && a.nanos > b.nanos) ++d;
  return d;
}

Instant instant_from(std::chrono::system_clock::time_point tp) noexcept {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  const std::int64_t secs = floor_div(ns, 1'000'000'000);
  // Flooring keeps this part at 0..999,999,999: one nanosecond before 1970 becomes -1 s plus
  // 999,999,999 ns.
  return {secs, static_cast<std::uint32_t>(ns - secs * 1'000'000'000)};
}

std::string format_instant(Instant t) {
  std::string out;
  append_instant(out, t);
  return out;
}

char* write_instant(char* p, Instant t) noexcept {
  p = put_clock(p, t.secs, t.nanos);
  *p++ = 'Z';
  return p;
}

char* write_date_time(char* p, DateTime t) noexcept { return put_clock(p, t.secs, t.nanos); }

char* write_date(char* p, Date d) noexcept {
  return put_date(p, Civil{static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())});
}

void append_instant(std::string& out, Instant t) {
  char text[max_time_text];
  // The returned end pointer closes the range to append, so the buffer needs no terminator.
  out.append(text, write_instant(text, t));
}

std::string format_date_time(DateTime t) {
  std::string out;
  append_date_time(out, t);
  return out;
}

void append_date_time(std::string& out, DateTime t) {
  char text[max_time_text];
  out.append(text, write_date_time(text, t));
}

std::string format_date(Date d) {
  std::string out;
  append_date(out, d);
  return out;
}

void append_date(std::string& out, Date d) {
  char text[max_time_text];
  out.append(text, write_date(text, d));
}

void append_key_minutes(std::string& out, DateTime t) {
  // Seconds are dropped, not rounded: 2025-03-01T10:20:59 gives 202503011020, the same as
  // 10:20:00.
  const Clock c = split_seconds(t.secs);
  append_year(out, c.date.year);
  append_decimal(out, c.date.month, 2);
  append_decimal(out, c.date.day, 2);
  append_decimal(out, c.hour, 2);
  append_decimal(out, c.minute, 2);
}

std::optional<Instant> parse_instant(std::string_view s) noexcept {
  Cursor c{s};
  unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
  std::uint32_t nanos = 0;
  if (!read_date(c, y, m, d) || !read_time(c, h, mi, sec, nanos)) return std::nullopt;
  std::int64_t offset = 0;
  if (c.eat('Z') || c.eat('z')) {
    offset = 0;
  } else {
    const char sign = c.peek();
    // A time without a zone is refused rather than taken as UTC.
    if (sign != '+' && sign != '-') return std::nullopt;
    ++c.pos;
    unsigned oh = 0, om = 0;
    if (!(c.digits(2, oh) && c.eat(':') && c.digits(2, om)) || oh > 23 || om > 59) return std::nullopt;
    offset = (sign == '+' ? 1 : -1) * static_cast<std::int64_t>(oh * 3600 + om * 60);
  }
  if (!c.at_end()) return std::nullopt;
  const DateTime local = make_date_time(y, m, d, h, mi, sec, nanos);
  // A positive offset is ahead of UTC and is therefore subtracted: 10:20 at +02:00 becomes 08:20.
  // Offsets are whole minutes, so the nanoseconds carry over unchanged.
  const Instant utc{local.secs - offset, nanos};
  // An offset can carry a date of year 0000 or 9999 out of the four-digit years that the
  // writer produces; such an instant would be written in a form that no longer reads.
  if (utc.secs < make_date_time(0, 1, 1).secs || utc.secs >= make_date_time(10000, 1, 1).secs) return std::nullopt;
  return utc;
}

std::optional<DateTime> parse_date_time(std::string_view s) noexcept {
  Cursor c{s};
  unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
  std::uint32_t nanos = 0;
  // The at_end test also turns away a zone, so a text ending in "Z" does not pass as a contact
  // time.
  if (!read_date(c, y, m, d) || !read_time(c, h, mi, sec, nanos) || !c.at_end()) return std::nullopt;
  return make_date_time(y, m, d, h, mi, sec, nanos);
}

std::optional<Date> parse_date(std::string_view s) noexcept {
  Cursor c{s};
  unsigned y = 0, m = 0, d = 0;
  // A date followed by a time is refused, not shortened to its date.
  if (!read_date(c, y, m, d) || !c.at_end()) return std::nullopt;
  return Date{std::chrono::year{static_cast<int>(y)}, std::chrono::month{m}, std::chrono::day{d}};
}

}  // namespace quiravel
