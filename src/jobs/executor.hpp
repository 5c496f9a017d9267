#pragma once
// The job executor: carries out one job that the chooser picked. The network part runs
// without the shared lock; then the lock is taken once to store the outcome (cards, log,
// timers, the activity log and the status line). Whatever a job throws ends as an error line:
// nothing escapes, and the job's label is always cleared, so the worker keeps going.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.hpp"
#include "core/shared_state.hpp"
#include "jobs/job.hpp"
#include "merge/inbox.hpp"
#include "model/keys.hpp"

namespace quiravel {

inline constexpr std::chrono::seconds inbox_query_pause{5};    // between the inbox queries
inline constexpr std::chrono::seconds upload_pause{5};         // after an upload, outside the demo
inline constexpr std::chrono::milliseconds demo_pause{900};    // before every job in the demo
inline constexpr std::int64_t next_sync_after_success = 600;   // seconds
inline constexpr std::int64_t next_sync_after_failure = 60;    // seconds, inbox and outbox alike
inline constexpr std::int64_t unmatched_after = 172800;        // seconds a sent confirmation may wait

// Runs `job` for the data named by `origin` (taken when it was chosen). The results are dropped
// (only the label cleared) when other data are loaded by the time they would be stored; the
// country file belongs to no account and is always kept.
void run_job(const WorkerEnv& env, SharedState& shared, EqslClient& client, const Job& job, const JobOrigin& origin);

// A failed inbox or outbox job: a refused login stops further jobs, both timers move 60 s
// ahead, and an error line joins `context` (already translated) and the error's text.
void note_job_failure(Locked& state, const ClientError& error, std::string_view context);

// After something was thrown while a job was chosen or run: clears the job's label and the card
// being fetched, since a label left behind would stop every later choice, and writes an error
// line with `what`.
void drop_failed_job(Locked& state, std::string_view what);

// Adds the match key of every item.
void collect_adif_keys(const std::vector<InboxItem>& items, KeySet& keys);

// "%m/%d/%Y": the date form of the inbox's date-range query.
std::string format_us_date(Date d);

// --- the upload job ----------------------------------------------------------------------

// The decimal number right after the first occurrence of `tag`; none when no digit follows or
// the number passes the unsigned 32-bit range (later occurrences are not tried).
std::optional<std::uint32_t> find_tagged_number(std::string_view text, std::string_view tag);

// Whether a warning of the service speaks of `qso`: its date (as Y=, M=, D= numbers or as
// YYYYMMDD) and its call (a whole run of letters, digits and "/") are in the warning, read in
// ASCII capitals.
bool warning_names_qso(std::string_view warning, const Qso& qso);

// --- the image job -----------------------------------------------------------------------

// Minutes of the hold after a failed image request, by the failures in a row before it.
std::uint32_t backoff_minutes(std::uint32_t errors_before) noexcept;

// "CALL_YYYYMMDD_HHMM_BAND_MODE.ext", each part made safe as a file name; the mode is the
// contact's own submode, else its mode. `copy` 2 and up adds "_2", "_3"... before the dot.
std::string image_file_name(const Qso& qso, std::string_view ext, unsigned copy = 1);

}  // namespace quiravel
