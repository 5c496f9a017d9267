/*
 * Turns an instant into the local hour or minute of the day, falling back to split_seconds when
 * localtime_r fails.
 */
#include <ctime>

#include "platform/clocks.hpp"

namespace quiravel {

unsigned SystemClocks::local_hour(Instant t) {
  const auto secs = static_cast<std::time_t>(t.secs);
  std::tm local{};
  if (localtime_r(&secs, &local) == nullptr) return split_seconds(t.secs).hour;
  return static_cast<unsigned>(local.tm_hour);
}

unsigned SystemClocks::local_minute_of_day(Instant t) {
  const auto secs = static_cast<std::time_t>(t.secs);
  std::tm local{};
  if (localtime_r(&secs, &local) == nullptr) return local_hour(t) * 60 + split_seconds(t.secs).minute;
  // Gives 0 to 1439: 14:35 becomes 14 * 60 + 35 = 875.
  return static_cast<unsigned>(local.tm_hour * 60 + local.tm_min);
}

}  // namespace quiravel
