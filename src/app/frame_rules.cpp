/*
 * Each function here works only from its arguments, a state, a clock reading or a frame number,
 * and returns a decision that the caller carries out.
 */
#include "app/frame_rules.hpp"

#include <chrono>

#include "jobs/chooser.hpp"
#include "pace/pace.hpp"

namespace quiravel {

double repaint_interval(const CoreState& state, Instant now, unsigned local_hour) {
  if (state.account_data->queue.empty() || state.settings.paused || images_refused(state)) return 0.5;
  const PaceVerdict v = pace_verdict(state.settings.rules, state.pacer, now, local_hour);
  return v.kind == PaceVerdictKind::Go || v.kind == PaceVerdictKind::WaitGap ? 0.1 : 0.5;
}

NoticeStep status_notice_step(const std::optional<StatusLine>& line, MonoTime now) noexcept {
  if (!line) return NoticeStep::Nothing;
  // Cut to whole seconds: an error shown 13.9 s ago counts as 13 and stays, at 14 s it clears.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - line->shown_at).count();
  return elapsed >= static_cast<std::int64_t>(status_line_seconds(line->kind)) ? NoticeStep::Clear : NoticeStep::Show;
}

std::uint32_t status_notice_fill(LogKind kind) noexcept { return kind == LogKind::Error ? 0xB02A2A : 0x16273C; }

ScreenshotTick screenshot_tick(std::uint32_t frames) noexcept {
  // Frame 1200 still asks for a picture, as 1200 % 60 is 0; frame 1201 is the first to give up.
  return ScreenshotTick{frames >= screenshot_first_frame && frames % screenshot_every == 0,
                        frames > screenshot_last_frame};
}

}  // namespace quiravel
