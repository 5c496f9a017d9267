#pragma once
// The activity log, the status line, the image queue and the running job's label. Callers
// pass texts already translated; nothing here translates.

#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"

namespace quiravel {

// Sets the status line and puts the same entry at the front of the activity log (cut to its
// newest 200). `push_log` takes the text over, `push_log_and_status` copies it. A text longer
// than `stored_text_max_chars` characters is cut with "…", here and in `push_activity`.
void push_log(Locked& state, LogKind kind, std::string text);
void push_log_and_status(Locked& state, LogKind kind, std::string_view text);

// Puts an entry on the activity log alone; the status line stays as it is.
void push_activity(Locked& state, LogKind kind, std::string text);

// Appends to the image queue the keys of cards that exist, have no image, are not queued yet
// and are not being fetched now; a card with an image error is skipped, or with `retry` has
// the error and `alt_mode` cleared and is queued. Returns how many keys were added; when any
// was, `data_version` moves and the archive is marked changed.
std::size_t queue_images(Locked& state, std::vector<std::string> keys, bool retry);
bool queue_image(Locked& state, std::string_view key, bool retry);

// Replaces the running job's label; takes the lock itself (the caller holds none).
void set_job_label(SharedState& shared, std::string label);

}  // namespace quiravel
