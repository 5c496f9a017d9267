#pragma once
// The pace of card-image requests: whether the next request may start now and, if not, for
// how long not; and the history of requests it decides from. eQSL throttles clients that
// fetch images too fast, so every image request goes through `pace_verdict` first.

#include <cstdint>
#include <vector>

#include "model/records.hpp"

namespace quiravel {

enum class PaceVerdictKind : std::uint8_t {
  Go = 0,
  WaitGap = 1,        // the gap since the last request has not passed yet
  Hold = 2,           // a hold after failures or an overload notice (at most 3600 s)
  BatchFull = 3,      // the batch of the sliding window is used up
  OutsideWindow = 4,  // outside the daily hour window (callers word it from `from`/`to`)
};

struct PaceVerdict {
  PaceVerdictKind kind = PaceVerdictKind::Go;
  std::uint64_t seconds = 0;  // meaningful for WaitGap, Hold and BatchFull
  friend bool operator==(const PaceVerdict&, const PaceVerdict&) = default;
};

// Whether the local hour `hour` (0..23) lies in the rules' daily window: always when the window
// is off or `from` equals `to`; `from` > `to` is a window across midnight. It limits image
// requests and the automatic inbox sync alike.
bool inside_hour_window(const Rules& rules, unsigned hour) noexcept;

// Length of the batch window in seconds: `every_hours` hours, 1 when 0, at most 24.
std::int64_t batch_window_seconds(const Rules& rules) noexcept;

// The shortest time between two image requests at `now`: `gap_secs`, at least 11 s, and at
// least 30 s while the slower pace after an overload notice lasts.
std::int64_t effective_gap_secs(const Rules& rules, const Pacer& pacer, Instant now) noexcept;

// How many whole hours of the day the hour window lets requests through (24 when it is off).
unsigned hours_inside_window(const Rules& rules) noexcept;

// The verdict for a request at `now`, whose hour on the local clock is `local_hour` (0..23).
// Tests, in order: batch full, outside the hour window, hold, gap.
PaceVerdict pace_verdict(const Rules& rules, const Pacer& pacer, Instant now, unsigned local_hour);

// Records one request at `now`: sets `last`, trims the log, appends `now`.
void record_download(Pacer& pacer, Instant now);

// Keeps only the stamps of the last 24 hours that are not in the future.
void pace_log_retain(Pacer& pacer, Instant now);

// The stamps t of `log` with start < t <= end, in log order.
std::vector<const Instant*> pace_log_window(const std::vector<Instant>& log, Instant start, Instant end);

// How many requests lie in the current batch window (now - W < t <= now).
std::uint32_t downloads_in_window(const std::vector<Instant>& log, const Rules& rules, Instant now);

// After the clock was set back, times stored in the future would stall downloads for as long
// as the clock moved: a `last` after `now` becomes `now`, a `hold_until` more than an hour ahead
// becomes now + 1 hour. Returns whether anything changed (the pacing state must then be saved).
bool settle_pacer_clock(Pacer& pacer, Instant now);

}  // namespace quiravel
