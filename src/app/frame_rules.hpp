#pragma once
// The frame's small decisions, kept apart from drawing: when to draw again, how long the
// status notice stays, and when a screenshot run asks for its picture or gives up.

#include <cstdint>
#include <optional>

#include "core/state.hpp"
#include "model/time.hpp"
#include "platform/clocks.hpp"

namespace quiravel {

// Seconds until the next frame when nothing else asks for one: 0.1 while an image download is
// due (images queued, not paused, not refused by eQSL, the pace says go or wait for the gap),
// else 0.5.
double repaint_interval(const CoreState& state, Instant now, unsigned local_hour);

// What the frame does with the status line.
enum class NoticeStep : std::uint8_t { Nothing, Show, Clear };

// Show it until its whole seconds since `shown_at` reach 5 (14 for an error), then clear it.
NoticeStep status_notice_step(const std::optional<StatusLine>& line, MonoTime now) noexcept;

// Fill of the notice: red for an error, dark blue otherwise (0xRRGGBB).
std::uint32_t status_notice_fill(LogKind kind) noexcept;

// A screenshot run asks for a picture at frames 120, 180, ... and gives up after frame 1200
// when none arrived. `frames` counts the frames drawn so far, this one included.
inline constexpr std::uint32_t screenshot_first_frame = 120;
inline constexpr std::uint32_t screenshot_every = 60;
inline constexpr std::uint32_t screenshot_last_frame = 1200;

struct ScreenshotTick {
  bool request_picture = false;
  bool give_up = false;  // exit code 2, unless a picture arrived in this frame
};
ScreenshotTick screenshot_tick(std::uint32_t frames) noexcept;

// Exit codes of a screenshot run.
inline constexpr int exit_picture_written = 0;
inline constexpr int exit_picture_failed = 1;
inline constexpr int exit_no_picture = 2;

}  // namespace quiravel
