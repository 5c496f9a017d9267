#pragma once
// The job chooser: in each cycle the worker asks it, with the lock held, for the next piece of
// work. It reads and clears the requests that the window leaves in the shared state, in a
// fixed order: the country file, then (with a usable login) the automatic inbox timer, up to
// 50 uploads, an inbox sync, an outbox read, and last one card image when the pacing allows.
// Also here: the cards whose image may still be fetched, the automatic refill of the image
// queue, the cached country of every card, and the time of the next automatic sync.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"
#include "jobs/job.hpp"
#include "model/keys.hpp"

namespace quiravel {

inline constexpr std::size_t upload_batch_limit = 50;  // contacts per upload job
inline constexpr std::size_t refill_limit = 20;        // keys one refill puts into the queue

// The next job at `now`, whose hour on the local clock is `local_hour`; none when there is
// nothing to do (or a job runs already). Sets `job_label` with the job, and for an image
// records the request in the pacing state at `now`. The chosen image's key stays in the queue
// until the job stores its result, so a result that is dropped loses nothing.
std::optional<Job> choose_next_job(Locked& state, Instant now, unsigned local_hour);

// The positions of the cards whose image may still be fetched under the download filter, in
// download order (by contact time, newest first unless the filter says oldest first). Kept in
// the state and worked out again only when the data version, the card countries or the filter
// changed.
std::vector<std::size_t> download_candidates(Locked& state);

// The filtering step of `download_candidates`: ascending positions of the cards without image
// and image error, not Gone, that pass the filter with their country (`countries` in card
// order; a missing entry reads as an empty country).
std::vector<std::size_t> image_queue_candidates(const CardList& cards, const Filter& filter,
                                                const CardCountries& countries);

// During an automatic run with an empty queue: queues up to 20 more candidates and sets
// `auto_run` to the number of candidates; says once when the run has nothing left.
void refill_auto_queue(Locked& state);

// The country of every card, in card order; rebuilt only when the data version moved or the
// number of cards changed. The list handed out is never changed afterwards. The log's
// call-to-country map it needs is kept until the log version or the log's length changes.
std::shared_ptr<const CardCountries> cached_card_countries(Locked& state);

// Whether eQSL refused card images to the active account: no image job is chosen then (the
// queue stays as it is) until a user action clears `images_refused_for`, such as resuming the
// downloads on the download page or changing the account's membership and asking again. The
// demo is never refused.
bool images_refused(const CoreState& state);

// False when `key` is queued already or is the card being fetched.
bool is_new_queue_key(const KeySet& queued, const std::optional<std::string>& current, std::string_view key);

// When the next automatic inbox sync is due: none when it is off (0 hours), in the demo,
// before the first sync, or when it would fall past the year 9999 (a hand-edited number of
// hours): then it is never due.
std::optional<Instant> next_auto_sync(const CoreState& state);

}  // namespace quiravel
