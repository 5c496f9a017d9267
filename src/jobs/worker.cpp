#include "jobs/worker.hpp"

#include <exception>
#include <thread>

#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "jobs/chooser.hpp"
#include "jobs/executor.hpp"

namespace quiravel {
namespace {

bool quit_seen(SharedState& shared) { return shared.lock()->quit_requested; }

void set_awake(const WorkerEnv& env, bool awake) noexcept {
  if (env.keep_awake) env.keep_awake->set_awake(awake);
}

void repaint(const WorkerEnv& env) noexcept {
  if (!env.repaint) return;
  try {
    env.repaint();
  } catch (...) {
    // A missed repaint only delays what the window shows.
  }
}

// Applies the keep-awake rule to the state; the change to make, if any. The request itself is
// made after the lock is let go: the system may take a moment to answer.
std::optional<bool> follow_keep_awake_rule(CoreState& st) {
  const bool wish = keep_awake_wish(st);
  if (wish == st.keeping_awake) return std::nullopt;
  st.keeping_awake = wish;
  return wish;
}

// The next job, with the data it works for in `origin`.
std::optional<Job> pick_job(Locked& state, Clocks& clocks, JobOrigin& origin) {
  const Instant now = clocks.utc_now();
  try {
    std::optional<Job> job = choose_next_job(state, now, clocks.local_hour(now));
    if (job) origin = job_origin(*state);
    return job;
  } catch (const std::exception& e) {
    drop_failed_job(state, e.what());
  } catch (...) {
    drop_failed_job(state, "?");
  }
  return std::nullopt;
}

}  // namespace

WorkerMemory start_worker_memory(SharedState& shared) { return WorkerMemory{shared.services().clocks->mono_now()}; }

bool keep_awake_wish(const CoreState& state) {
  const Settings& s = state.settings;
  const bool login_usable = state.demo_mode || (active_account(s) != nullptr && state.password.has_value());
  if (!s.auto_download || !s.keep_awake || s.paused || state.screenshot_mode || state.login_failed || !login_usable ||
      images_refused(state)) {
    return false;
  }
  return !state.account_data->queue.empty() || (state.auto_run && *state.auto_run != 0);
}

bool worker_cycle(const WorkerEnv& env, SharedState& shared, EqslClient& client, WorkerMemory& memory) {
  Clocks& clocks = *shared.services().clocks;
  if (quit_seen(shared)) {
    set_awake(env, false);
    return false;
  }
  if (clocks.mono_now() - memory.last_save >= save_interval) {
    save_dirty_state_outside_lock(shared);
    memory.last_save = clocks.mono_now();
  }

  bool quit = false;
  std::optional<bool> awake;
  std::optional<Job> job;
  JobOrigin origin;
  {
    Locked state = shared.lock();
    quit = state->quit_requested;
    if (!quit) {
      awake = follow_keep_awake_rule(*state);
      job = pick_job(state, clocks, origin);
    }
  }
  if (quit) {
    set_awake(env, false);
    return false;
  }
  if (awake) set_awake(env, *awake);
  if (!job) {
    clocks.sleep_for(idle_pause);
    return true;
  }
  repaint(env);
  run_job(env, shared, client, *job, origin);
  repaint(env);
  return true;
}

void run_worker(WorkerEnv env, std::shared_ptr<SharedState> shared, std::unique_ptr<EqslClient> client) noexcept {
  try {
    WorkerMemory memory = start_worker_memory(*shared);
    for (;;) {
      try {
        if (!worker_cycle(env, *shared, *client, memory)) return;
      } catch (...) {
        shared->services().clocks->sleep_for(idle_pause);
      }
    }
  } catch (...) {
    // Only the clocks themselves failing lands here; the thread ends quietly.
  }
}

void spawn_worker(std::unique_ptr<EqslClient> client, std::shared_ptr<SharedState> shared, WorkerEnv env) {
  std::thread(run_worker, std::move(env), std::move(shared), std::move(client)).detach();
}

}  // namespace quiravel
