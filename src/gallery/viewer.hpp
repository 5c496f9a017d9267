#pragma once
// The large card view and slideshow. A stand-in until the gallery is built: the view opens as
// the frame asks, and `draw_viewer` closes it again at once, so no invisible view keeps the
// arrow keys from the tables.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.hpp"

namespace quiravel {

struct Viewer {
  std::vector<std::size_t> cards;  // positions in the account's cards
  std::vector<std::string> keys;   // their match keys
  std::size_t position = 0;
  double interval = 5.0;     // seconds per card while playing
  double last_change = 0.0;  // the toolkit's time of the last change of card
  bool playing = true;
  bool full_screen = false;
};

// With an empty list nothing happens; otherwise the view shows those cards from
// min(start, count - 1), playing, not full screen.
void open_viewer(std::optional<Viewer>& viewer, const CoreState& state, std::vector<std::size_t> cards,
                 std::size_t start, double interval, double now);

// Draws the open view with its caption. The stand-in closes it.
void draw_viewer(std::optional<Viewer>& viewer, const CoreState& state, std::string_view caption);

}  // namespace quiravel
