#pragma once
// The large card view and the slideshow: one downloaded card at a time over the whole window,
// with its call, contact data and message, its place in the list, buttons and keys to step
// through the list, a slideshow that advances at a chosen pace and a full-screen switch. It
// opens paused (a tile, "Guarda in grande") or playing (the slideshow button, the start page).

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"
#include "gallery/thumbnail_cache.hpp"

namespace quiravel {

struct Viewer {
  std::vector<std::size_t> indices;  // positions in the account's cards, in display order
  std::vector<std::string> keys;     // their match keys when the view opened
  std::size_t current = 0;           // position in `indices` of the card shown
  double interval = 5.0;             // seconds between two slides
  double last_advance = 0.0;         // UI clock at the last advance or (re)start of the timer
  bool playing = true;
  bool full_screen = false;
};

// The paces offered, in seconds.
inline constexpr std::array<double, 5> slideshow_intervals{3.0, 5.0, 8.0, 12.0, 20.0};

// The App fields the gallery, the large card view and the slideshow work on.
struct GalleryFields {
  std::optional<Viewer>& viewer;
  std::optional<ThumbnailCache>& thumbnails;
  const LoaderStart& thumbnail_loader;
  double& slideshow_interval;  // the pace the next opening uses: the last one chosen
};

// The match key of the card at each position, in order.
std::vector<std::string> gallery_card_keys(std::span<const std::size_t> positions, const CoreState& state);

// With an empty list nothing happens (an open view stays as it is). Otherwise the view shows
// those cards from min(start, count - 1), playing, not full screen, at `interval`, its timer
// starting at `now` (the UI clock). Every position must be a card of the account.
void open_viewer(std::optional<Viewer>& viewer, const CoreState& state, std::vector<std::size_t> cards,
                 std::size_t start, double interval, double now);

// What the keys of this frame do to the view.
struct ViewerKeys {
  int step = 0;  // Right +1, Left -1
  bool close = false;
  bool toggle_play = false;
  bool toggle_full_screen = false;
};
ViewerKeys slideshow_keys() noexcept;

// The position after `step` cards from `current` in a list of `count`, wrapping both ways.
std::size_t stepped_position(std::size_t current, long long step, std::size_t count) noexcept;

// Draws and runs the open view for one frame, with `owner` as the addressee of drawn preview
// cards. It closes silently when its card vanished or moved (a sync, another account). Returns
// the full-screen state the window must switch to in this frame, if it must: closing the view
// in full screen, also because its card vanished, leaves full screen.
std::optional<bool> draw_viewer(GalleryFields fields, const CoreState& state, std::string_view owner);

// The gallery's slideshow row: "Avvia la presentazione" over `list` (playing, from the first
// card; disabled for an empty list), the keys hint and the search box bound to `search`.
void draw_slideshow_start(std::span<const std::size_t> list, GalleryFields fields, std::string& search,
                          const CoreState& state);

}  // namespace quiravel
