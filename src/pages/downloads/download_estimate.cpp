/*
 * Works out a daily card rate from the pacing rules and turns it, with the number of matching
 * cards, into one translated sentence.
 */
#include "pages/downloads/download_estimate.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/tr.hpp"
#include "pace/pace.hpp"
#include "widgets/format.hpp"

namespace quiravel {

double cards_per_day(const Rules& rules, std::int64_t effective_gap_secs) {
  // A gap of 60 s gives 86400 / 61.5, about 1405 a day; the added 1.5 keeps the divisor above zero
  // when the gap is 0.
  const double by_gap = 86400.0 / (static_cast<double>(effective_gap_secs) + 1.5);
  const double windows_a_day = 86400.0 / static_cast<double>(batch_window_seconds(rules));
  const double by_batch = static_cast<double>(rules.batch) * windows_a_day;
  return std::min(by_gap, by_batch) * static_cast<double>(hours_inside_window(rules)) / 24.0;
}

std::string rate_text(const Rules& rules) {
  if (rules.every_hours == 1) return trf("{} ogni ora", rules.batch);
  return trf("{} ogni {} ore", rules.batch, rules.every_hours);
}

std::optional<std::string> download_estimate(const Rules& rules, std::int64_t effective_gap_secs,
                                             std::uint64_t matching) {
  const double per_day = cards_per_day(rules, effective_gap_secs);
  // The negated comparison turns away NaN as well as slow rates, so the division below has a
  // divisor of at least 1.
  if (matching == 0 || !(per_day >= 1.0)) return std::nullopt;
  const double days = static_cast<double>(matching) / per_day;
  std::string time_text;
  if (days < 1.0) {
    time_text = trf("circa {}", format_duration(static_cast<std::int64_t>(days * 86400.0)));
  } else {
    // Part days round up: 250 cards at 100 a day are 2.5 days and read as 3.
    time_text = trf("circa {} giorni", static_cast<std::uint64_t>(std::ceil(days)));
  }
  return trf("Con {} ne scarica fino a {} al giorno: per finire servono {}.", rate_text(rules),
             static_cast<std::uint64_t>(std::llround(per_day)), time_text);
}

}  // namespace quiravel
