#pragma once
// Inside the executor: what every job gets, and the step that ends each one.

#include "client/client.hpp"
#include "core/shared_state.hpp"
#include "jobs/job.hpp"

namespace quiravel {

struct JobRun {
  const WorkerEnv& env;
  SharedState& shared;
  EqslClient& client;
  const JobOrigin& origin;

  Clocks& clocks() const noexcept { return *shared.services().clocks; }
};

// The locked step that ends a job: clears its label, and tells whether its results may be
// stored, i.e. the data it worked for are still loaded. When they are not, the card being
// fetched is forgotten too and the caller stores nothing.
bool finish_job(Locked& state, const JobOrigin& origin);

void run_inbox_sync(const JobRun& run, const InboxSync& job);
void run_read_outbox(const JobRun& run, const ReadOutbox& job);
void run_country_file(const JobRun& run);
void run_upload(const JobRun& run, const UploadBatch& job);
void run_fetch_image(const JobRun& run, const FetchImage& job);

}  // namespace quiravel
