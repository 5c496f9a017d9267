// The frame common to every job: the demo pause, the job itself, and the catch-all that turns
// anything thrown into an error line.
#include <exception>
#include <type_traits>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "jobs/executor.hpp"
#include "jobs/job_run.hpp"

namespace quiravel {
namespace {

// The last resort after a job threw.
void report_job_exception(SharedState& shared, std::string_view what) noexcept {
  // Taking the lock or building the log line can itself throw, and from a noexcept function that
  // would end the process.
  try {
    Locked state = shared.lock();
    drop_failed_job(state, what);
  } catch (...) {
    // Nothing left to report with.
  }
}

}  // namespace

JobOrigin job_origin(const CoreState& state) {
  JobOrigin origin;
  origin.demo = state.demo_mode;
  if (const Account* account = active_account(state.settings)) origin.account_key = account_key(*account);
  return origin;
}

// Compares the origin noted when the job was chosen with the state's origin now. False means the
// demo flag or the account changed while the job ran without the lock, so the caller must not
// store its result as usual. On a match the current card key is left as it is.
bool finish_job(Locked& state, const JobOrigin& origin) {
  state->job_label.reset();
  if (job_origin(*state) == origin) return true;
  state->current_card_key.reset();
  return false;
}

void drop_failed_job(Locked& state, std::string_view what) {
  state->job_label.reset();
  state->current_card_key.reset();
  // The throw may have come before run_upload emptied this itself; left filled, the contacts would
  // still count as being sent.
  state->uploads_in_flight.clear();
  push_log(state, LogKind::Error, client_error_text(ClientError{ClientErrorKind::Unexpected, std::string(what)}));
}

void note_job_failure(Locked& state, const ClientError& error, std::string_view context) {
  CoreState& st = *state;
  // Either kind also turns keep_awake_wish false, through login_failed.
  if (error.kind == ClientErrorKind::LoginRejected || error.kind == ClientErrorKind::AmbiguousAccount) {
    st.login_failed = true;
  }
  // One clock reading serves both retry times, so they are equal.
  const Instant later = add_seconds(state.services().clocks->utc_now(), next_sync_after_failure);
  st.retry_after = later;
  st.outbox_retry_after = later;
  std::string text(context);
  text += ' ';
  text += client_error_text(error);
  push_log(state, LogKind::Error, std::move(text));
}

// Call it without holding the lock, since the jobs and the failure report take it themselves.
void run_job(const WorkerEnv& env, SharedState& shared, EqslClient& client, const Job& job, const JobOrigin& origin) {
  try {
    const JobRun run{env, shared, client, origin};
    if (origin.demo) run.clocks().sleep_for(demo_pause);
    std::visit(
        [&](const auto& work) {
          using Work = std::decay_t<decltype(work)>;
          if constexpr (std::is_same_v<Work, InboxSync>) {
            run_inbox_sync(run, work);
          } else if constexpr (std::is_same_v<Work, ReadOutbox>) {
            run_read_outbox(run, work);
          } else if constexpr (std::is_same_v<Work, UploadBatch>) {
            run_upload(run, work);
          } else if constexpr (std::is_same_v<Work, FetchImage>) {
            run_fetch_image(run, work);
          } else {
            // Every alternative not named above lands here, so a new job type needs its own branch
            // before this one.
            run_country_file(run);
          }
        },
        job);
  } catch (const std::exception& e) {
    report_job_exception(shared, e.what());
  } catch (...) {
    report_job_exception(shared, "?");
  }
}

}  // namespace quiravel
