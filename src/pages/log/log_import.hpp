#pragma once
// The import of a station log file. The file dialog runs on the UI thread; reading the file,
// parsing it and working out the merge run on a short-lived thread of their own, so a
// 200,000-QSO file does not stop the window from drawing. That thread touches neither ImGui
// nor the shared state, except to take a snapshot of the log under the lock; the UI thread
// applies its result under the lock, once it has checked that the account the file was meant
// for is still the one open.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.hpp"
#include "jobs/log_merge.hpp"
#include "model/parallel.hpp"

namespace quiravel {

// The largest log file the import reads: as much as the service's own answers may be.
inline constexpr std::size_t log_import_limit_bytes = 314572800;

// Said when memory runs out while a file action works.
inline constexpr std::string_view file_action_no_memory_text = "Memoria insufficiente per importare quel file.";

enum class LogImportFailure { Unreadable, TooLarge, NoContacts, OutOfMemory };

// What the reading thread hands back to the UI thread.
struct LogImportOutcome {
  std::optional<LogImportFailure> failure;
  std::size_t read_count = 0;    // the usable contacts of the file
  LogMergeWork merge;            // worked out against a snapshot of the log
};

// One import, shared by the UI thread and the thread that reads the file. The thread holds it
// (and through it the shared state) until it ends, so an import left behind at exit never
// reaches freed memory.
struct LogImportTask {
  LogImportTask(std::filesystem::path file, std::size_t limit, std::shared_ptr<SharedState> state)
      : path(std::move(file)), limit_bytes(limit), shared(std::move(state)) {}

  const std::filesystem::path path;
  const std::size_t limit_bytes;
  const std::shared_ptr<SharedState> shared;
  std::atomic<bool> abandoned{false};  // nobody will apply the result: stop at the next step
  std::mutex lock;                     // guards `outcome`
  std::optional<LogImportOutcome> outcome;  // set once, when the work is over
};

// The reading thread's body: reads and parses the file, works out the merge against a
// snapshot of the log, and leaves the outcome in the task. Never throws.
void run_log_import(LogImportTask& task) noexcept;

// How an import's work gets run: handed the task once. May throw when no thread can be
// started; the work then runs at once on the caller's thread.
using LogImportStart = std::function<void(std::shared_ptr<LogImportTask>)>;

// A detached thread running `run_log_import`.
LogImportStart log_import_thread();

// The data an import is meant for: the active account, or the sample data.
struct LogImportTarget {
  bool demo = false;
  std::optional<std::string> account;  // the active account's key
  friend bool operator==(const LogImportTarget&, const LogImportTarget&) = default;
};
LogImportTarget log_import_target(const CoreState& state);

// The UI thread's side of the import: at most one at a time.
class LogImporter {
 public:
  explicit LogImporter(LogImportStart start = log_import_thread(), std::size_t limit_bytes = log_import_limit_bytes)
      : start_(std::move(start)), limit_bytes_(limit_bytes) {}

  // An import was started and its result is not applied yet.
  bool running() const noexcept { return task_ != nullptr; }

  // Starts reading `path` for the data open in `shared` now. Called without the lock.
  void start(std::filesystem::path path, const std::shared_ptr<SharedState>& shared);

  // Once the reading thread is done: takes the lock of `shared`, merges the contacts into the
  // log, or reports why not, and forgets the import. Nothing while the thread works. Called
  // without the lock; never throws. The replaced log and the import's contacts are freed on a
  // thread of their own afterwards, not on the caller's.
  void finish(SharedState& shared) noexcept;

  // The window closes: the thread is told to stop at its next step and left to end on its
  // own; its result is never applied.
  void abandon() noexcept;

 private:
  LogImportStart start_;
  std::size_t limit_bytes_;
  std::shared_ptr<LogImportTask> task_;
  LogImportTarget target_;
  // Frees what an applied import leaves behind; waits for it when the importer goes.
  std::unique_ptr<ReleaseThread> release_ = std::make_unique<ReleaseThread>();
};

}  // namespace quiravel
