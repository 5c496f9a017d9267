#pragma once
// The worker thread: all talk with the service and the periodic saving. In each cycle it
// checks the stop flag, saves what is marked changed (every 2 s at most), keeps the system
// awake during an automatic download, asks the chooser for the next job, and runs it without
// the lock. The idle pause and every wait go through the shared state's clocks, so a test can
// call one cycle after the other in virtual time.

#include <chrono>
#include <memory>

#include "client/client.hpp"
#include "core/shared_state.hpp"
#include "jobs/job.hpp"

namespace quiravel {

inline constexpr std::chrono::seconds save_interval{2};
inline constexpr std::chrono::milliseconds idle_pause{200};

// What the worker remembers between cycles.
struct WorkerMemory {
  MonoTime last_save;  // the monotonic moment of the last periodic save
};
// The memory of a worker that starts now.
WorkerMemory start_worker_memory(SharedState& shared);

// Whether the system should stay awake now: an automatic download with images queued or cards
// left, not paused, with a usable login (or the demo), outside a screenshot run, and the
// user's keep-awake setting on.
bool keep_awake_wish(const CoreState& state);

// One cycle. False once `quit_requested` is seen (after withdrawing any keep-awake request);
// true otherwise, after either a job or the idle pause of 200 ms.
bool worker_cycle(const WorkerEnv& env, SharedState& shared, EqslClient& client, WorkerMemory& memory);

// The worker thread's body: cycles until `quit_requested` is seen. Nothing escapes it; a cycle
// that fails is followed by the idle pause and the next one.
void run_worker(WorkerEnv env, std::shared_ptr<SharedState> shared, std::unique_ptr<EqslClient> client) noexcept;

// Starts `run_worker` on a thread of its own that nobody joins: the process may end while it
// sleeps or runs a job, so start-up ends the process with `end_process` after the final save.
// Throws std::system_error when no thread can be started.
void spawn_worker(std::unique_ptr<EqslClient> client, std::shared_ptr<SharedState> shared, WorkerEnv env);

}  // namespace quiravel
