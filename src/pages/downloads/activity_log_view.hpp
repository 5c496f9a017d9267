#pragma once
// "Cosa è successo": the activity log, newest first, each line with its local time.

#include <string>

#include "core/shared_state.hpp"

namespace quiravel {

void draw_activity_log(Locked& state);

// "%H:%M" of `time` on the computer's clock.
std::string local_hour_minute(Clocks& clocks, Instant time);

}  // namespace quiravel
