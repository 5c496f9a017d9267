#pragma once
// Texts made from numbers, times and other texts, without ImGui: durations, contact times and
// cuts that land on character boundaries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/records.hpp"

namespace quiravel {

// Not translated: below 120 s (negatives included) "N s"; below 3600 s the minutes rounded up,
// "N min"; otherwise "H h MM min" (3725 gives "1 h 02 min").
std::string format_duration(std::int64_t seconds);

// The contact time as "%d/%m/%Y %H:%M".
std::string format_qso_when(const Qso& qso);

// "%d/%m/%Y", "%H:%M" and "%d/%m %H:%M" of a contact time.
std::string format_day(DateTime t);
std::string format_hour_minute(DateTime t);
std::string format_day_month_time(DateTime t);

inline constexpr std::string_view ellipsis = "\u2026";

// The first `max_chars` characters of `s`, followed by "…" when `s` has more; a cut never
// splits a character (ill-formed bytes count as one character each).
std::string cut_chars(std::string_view s, std::size_t max_chars);

// The largest prefix of `s` that ends on a character boundary and is at most `max_bytes` long.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) noexcept;

// `shown` made ready for wrapping: a space right after a figure and before a word becomes a
// no-break space (U+00A0), so a line never ends on a number whose unit or counted word starts
// the next one ("3 h.", "41 min.", "12 QSO").
std::string keep_numbers_with_next_word(std::string_view shown);

}  // namespace quiravel
