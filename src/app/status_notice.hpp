#pragma once
// The floating notice at the bottom of the window that shows the latest status line.

#include <optional>

#include "core/state.hpp"

namespace quiravel {

// Draws the notice for one frame on `fill` (0xRRGGBB) with a copy of the line's text; its
// "Chiudi" button clears `status_line`.
void show_status_notice(std::uint32_t fill, const StatusLine& line, std::optional<StatusLine>& status_line);

}  // namespace quiravel
