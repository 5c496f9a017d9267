#pragma once
// The download page "Scarica immagini": the automatic download, the pace panel, the download
// filter, the image queue and the activity log. The page keeps nothing of its own but the
// filter's option lists; every action changes the shared state under the frame's lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/shared_state.hpp"
#include "pages/downloads/filter_options.hpp"
#include "pages/downloads/queue_actions.hpp"
#include "widgets/layout.hpp"

namespace quiravel {

// What the page needs of the App.
struct DownloadPageView {
  std::optional<FilterOptions>& filter_options;
  std::string& country_search;
  const PositionSet& queued_cards;  // card positions whose key is queued
  std::function<void()> open_settings;                  // "Cambia il ritmo"
};

// The framed box around the queue list and the activity log.
constexpr FrameStyle list_frame_style(float inner_margin) noexcept {
  return {.fill = palette::window, .stroke = palette::stroke, .stroke_width = 1.0f, .rounding = 8.0f,
          .inner = margins(inner_margin)};
}

// The page below its header: refreshes the option lists, then draws the sections in a scroll
// area that fills the rest of the page.
void draw_download_page_body(const DownloadPageView& view, Locked& state, Instant now);

// "Scaricamento automatico": state, count, estimate, start or stop, keep-awake.
void draw_auto_download_section(Locked& state, const DownloadPageView& view, Instant now, std::uint64_t matching);

// "Cosa scaricare": the filter bar over an edit copy, written back when it changed.
void draw_download_filter(const DownloadPageView& view, Locked& state);

// The header of the queue column and the queue list.
void draw_queue_header(Locked& state, const DownloadPageView& view, std::uint64_t queue_len,
                       std::uint64_t left_in_batch);
void draw_queue_list(Locked& state);

}  // namespace quiravel
