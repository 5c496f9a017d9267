/*
 * Builds time and duration texts from numbers, and cuts or adapts UTF-8 text for display. Contact
 * times are split into a Clock by split_seconds, and small append helpers write its fields, so the
 * time formats share their pieces. No function keeps state between calls.
 */
#include "widgets/format.hpp"

#include "model/text.hpp"

namespace quiravel {
namespace {

void append_year(std::string& out, std::int64_t year) {
  if (year < 0) {
    out += '-';
    // Adding 1 before negating keeps the smallest int64 from overflowing; the unsigned 1 added
    // afterwards restores the magnitude. For -5 this is 4, then 5.
    append_decimal(out, static_cast<std::uint64_t>(-(year + 1)) + 1u, 4);
  } else {
    append_decimal(out, static_cast<std::uint64_t>(year), 4);
  }
}

}  // namespace

std::string format_duration(std::int64_t seconds) {
  std::string out;
  if (seconds < 120) {
    out = std::to_string(seconds);
    out += " s";
  } else if (seconds < 3600) {
    // Rounds up: 121 s gives 3 min, and 3541 to 3599 s give "60 min" rather than an hour.
    append_decimal(out, static_cast<std::uint64_t>((seconds + 59) / 60));
    out += " min";
  } else {
    append_decimal(out, static_cast<std::uint64_t>(seconds / 3600));
    out += " h ";
    append_decimal(out, static_cast<std::uint64_t>((seconds % 3600) / 60), 2);
    out += " min";
  }
  return out;
}

namespace {

void append_day_month(std::string& out, const Clock& c) {
  append_decimal(out, c.date.day, 2);
  out += '/';
  append_decimal(out, c.date.month, 2);
}

void append_hour_minute(std::string& out, const Clock& c) {
  append_decimal(out, c.hour, 2);
  out += ':';
  append_decimal(out, c.minute, 2);
}

}  // namespace

std::string format_day(DateTime t) {
  const Clock c = split_seconds(t.secs);
  std::string out;
  append_day_month(out, c);
  out += '/';
  append_year(out, c.date.year);
  return out;
}

std::string format_hour_minute(DateTime t) {
  std::string out;
  append_hour_minute(out, split_seconds(t.secs));
  return out;
}

std::string format_day_month_time(DateTime t) {
  const Clock c = split_seconds(t.secs);
  std::string out;
  append_day_month(out, c);
  out += ' ';
  append_hour_minute(out, c);
  return out;
}

std::string format_qso_when(const Qso& qso) {
  std::string out = format_day(qso.when);
  out += ' ';
  out += format_hour_minute(qso.when);
  return out;
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) noexcept {
  if (max_bytes >= s.size()) return s;
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the lead byte of the character that the limit
  // splits. Continuation bytes without a lead byte before them (ill-formed text) are characters
  // of their own, so the limit may fall between them.
  for (std::size_t steps = 0; steps < 3 && end > 0 && is_continuation_byte(s[end]); ++steps) --end;
  // Stopping on anything but a lead byte means the bytes stepped over belong to no character. With
  // 'a' 0x80 0x80 and a limit of 2, end falls to 0, finds 'a' and returns to 2.
  if (end != max_bytes && static_cast<unsigned char>(s[end]) < 0xC0) end = max_bytes;
  return s.substr(0, end);
}

std::string cut_chars(std::string_view s, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < s.size(); ++n) next_code_point(s, pos);
  // Text that fits exactly gets no ellipsis; cut text comes back one character longer than
  // max_chars.
  if (pos >= s.size()) return std::string(s);
  std::string out(s.substr(0, pos));
  out += ellipsis;
  return out;
}

std::string keep_numbers_with_next_word(std::string_view shown) {
  std::string out;
  out.reserve(shown.size() + 8);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    const bool after_figure = i > 0 && shown[i - 1] >= '0' && shown[i - 1] <= '9';
    const bool before_word = i + 1 < shown.size() && shown[i + 1] != ' ' && shown[i + 1] != '\n';
    // Of two spaces in a row neither changes: the first has no word after it, the second no figure
    // before it.
    if (c == ' ' && after_figure && before_word) {
      out += "\u00A0";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quiravel
