#pragma once
// The pace of the image downloads shown to the user: the pace panel of the download page (the
// state, the pause button, the request strip and four figures) and the download indicator at
// the bottom of the navigation panel. Also the one-figure rows of the box that explains the
// pace rules.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/shared_state.hpp"

namespace quiravel {

// How long the queue takes: "-" when empty; the gaps (plus 2 s a request) when it fits the
// batch still open; otherwise "circa" the further batch windows it needs.
std::string queue_time_text(std::uint64_t queue_len, std::uint64_t left_in_batch, const Rules& rules,
                            std::uint32_t gap);

// The four figures of the pace panel, as texts: requests in the batch window (not capped),
// queued cards, the queue time and the gap.
struct PaceFigure {
  std::string value;
  std::string label;  // translated
  friend bool operator==(const PaceFigure&, const PaceFigure&) = default;
};
struct PaceFigures {
  PaceFigure batch, queued, queue_time, gap;
};
PaceFigures pace_figures(const Pacer& pacer, const Rules& rules, Instant now, std::uint64_t queue_len,
                         std::uint64_t left_in_batch);

// The panel in the download page's untitled section: status row, strip, figures.
void draw_pace_panel(Locked& core, Instant now, std::uint64_t queue_len, std::uint64_t left_in_batch,
                     const Rules& rules);
// The status text (translated) at the left, the pause button at the right.
void draw_pace_status_row(Locked& core, std::string_view status_shown);
// "Riprendi" while paused, else "Metti in pausa"; a click flips `paused` and marks the
// settings changed. A request under way is not stopped.
void draw_pause_button(Locked& core);
void draw_pace_stats(const PaceFigures& figures);
void draw_stat_block(std::string_view value, std::string_view label_shown);

// The indicator at the bottom of the navigation panel, laid out upwards from the bottom of the
// available region: the state text, the small strip and the batch use. True when its strip
// was clicked (the caller opens the download page).
bool draw_download_indicator(Locked& core, Instant now);

// One rule of the pace rules box: the figure in a 54 x 24 box, then the description wrapped.
void draw_pace_fact_row(std::string_view value, std::string_view description_shown);

}  // namespace quiravel
