#include <windows.h>

#include <optional>

#include "platform/clocks.hpp"

namespace quiravel {

namespace {

// `t` on the local clock, through the system's own zone rules (localtime_s ignores a named TZ
// zone under Wine, this does not); none outside FILETIME's range or when the conversion fails.
std::optional<SYSTEMTIME> local_system_time(Instant t) {
  // FILETIME counts 100 ns steps from 1601-01-01; Unix seconds start 11644473600 s later.
  constexpr std::int64_t unix_epoch_in_filetime_secs = 11'644'473'600;
  constexpr std::int64_t limit_secs = 900'000'000'000;  // far inside FILETIME's range
  const std::int64_t secs = t.secs + unix_epoch_in_filetime_secs;
  if (secs < 0 || secs > limit_secs) return std::nullopt;
  const auto ticks = static_cast<std::uint64_t>(secs) * 10'000'000u;
  FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return std::nullopt;
  }
  return local;
}

}  // namespace

unsigned SystemClocks::local_hour(Instant t) {
  const auto local = local_system_time(t);
  return local ? local->wHour : split_seconds(t.secs).hour;
}

unsigned SystemClocks::local_minute_of_day(Instant t) {
  const auto local = local_system_time(t);
  if (!local) return split_seconds(t.secs).hour * 60 + split_seconds(t.secs).minute;
  return static_cast<unsigned>(local->wHour) * 60 + local->wMinute;
}

}  // namespace quiravel
