#pragma once
// How long the automatic download takes at the current pace: how many images the pacing rules
// let through in a day and the sentence that says it. The rules themselves (the effective gap,
// the batch window and the hour window) come from the pacing module the worker uses.

#include <cstdint>
#include <optional>
#include <string>

#include "model/records.hpp"

namespace quiravel {

// Images a day: the smaller of what the gap allows (1.5 s on top of each gap) and what the
// batch allows, times the share of the day the hour window covers.
double cards_per_day(const Rules& rules, std::int64_t effective_gap_secs);

// "{} ogni ora" or "{} ogni {} ore", translated.
std::string rate_text(const Rules& rules);

// "Con … ne scarica fino a … al giorno: per finire servono …." for `matching` cards, translated;
// none when nothing is to be fetched or the pace allows less than one image a day.
std::optional<std::string> download_estimate(const Rules& rules, std::int64_t effective_gap_secs,
                                             std::uint64_t matching);

}  // namespace quiravel
