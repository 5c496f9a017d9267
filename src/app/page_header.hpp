#pragma once
// The header every page starts with: its title and subtitle at the left, and at the right the
// refresh block ("Controlla nuove eQSL", the time of the last update, the spinner of a running
// job), so a new inbox sync can be asked for from any page.

#include <cstdint>
#include <optional>
#include <string>

#include "app/page.hpp"
#include "core/shared_state.hpp"
#include "core/state.hpp"
#include "model/time.hpp"
#include "widgets/layout.hpp"

namespace quiravel {

// The demo runs, or the active account exists and its password is known.
bool has_credentials(const CoreState& state) noexcept;
// Whole seconds from `now` until `until`, truncated; 0 when unset or passed.
std::int64_t secs_until(const std::optional<Instant>& until, Instant now) noexcept;
// Whole seconds from `now` until `retry_after`, truncated; 0 when unset or passed.
std::int64_t wait_secs(const CoreState& state, Instant now) noexcept;
// A job of the worker runs, or an inbox request waits for it.
bool request_busy(const CoreState& state) noexcept;

// What the refresh block shows: whether its button can be used, the button's hover text
// (translated), the status text for a wide header (translated; none while the header is
// narrow) and whether the spinner turns.
struct RefreshBlock {
  bool enabled = false;
  std::string hover;
  std::optional<std::string> status;
  bool spinner = false;
};
RefreshBlock refresh_block(const CoreState& state, Instant now, bool wide);

// The right half of the header row, laid out from the right edge leftwards. A click on the
// button asks the worker for an incremental inbox sync.
void draw_refresh_block(RightToLeftRow& row, CoreState& state, Instant now, bool wide);

// The whole header of `page`: tr(title) and tr(subtitle), and the refresh block.
void draw_page_header(Page page, CoreState& state, Instant now);

}  // namespace quiravel
