#include "pages/log/log_import.hpp"

#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "adif/convert.hpp"
#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

// Reads, parses and converts the file; the bytes go as soon as the contacts exist. Texts are
// left to the UI thread, so this thread uses nothing but the file and its own memory.
QsoBatches read_log_contacts(const LogImportTask& task, LogImportOutcome& out) {
  auto bytes = read_whole_file_capped(task.path, task.limit_bytes);
  if (!bytes) {
    out.failure = bytes.error() == ReadFailure::TooLarge ? LogImportFailure::TooLarge : LogImportFailure::Unreadable;
    return {};
  }
  QsoBatches qsos = read_adif_qso_batches(*bytes);
  for (const auto& batch : qsos) out.read_count += batch.size();
  if (out.read_count == 0) out.failure = LogImportFailure::NoContacts;
  return qsos;
}

std::string failure_text(LogImportFailure failure, std::size_t limit_bytes) {
  switch (failure) {
    case LogImportFailure::TooLarge:
      return trf("Quel file è troppo grande per un log ADIF (al massimo {} MB).",
                 (limit_bytes + mebibyte - 1) / mebibyte);
    case LogImportFailure::NoContacts:
      return std::string(tr("In quel file non ci sono QSO. Serve un log in formato ADIF (.adi)."));
    case LogImportFailure::OutOfMemory: return std::string(tr(file_action_no_memory_text));
    case LogImportFailure::Unreadable: break;
  }
  return std::string(tr("Non riesco a leggere quel file."));
}

// Merges the outcome into the log open under `state`; returns the replaced log, to be freed
// after the lock is let go. When the log moved since the merge was worked out, the contacts
// are merged into it as it stands now instead.
LogList apply_outcome(Locked& state, LogImportOutcome& outcome) {
  LogList old_log;
  std::size_t added = 0;
  try {
    added = apply_log_merge_work(state, std::move(outcome.merge), false, old_log);
  } catch (const std::bad_alloc&) {
    // Part of the contacts may be in the log already: they are kept, shown and saved.
    push_log_and_status(state, LogKind::Error, tr(file_action_no_memory_text));
    return old_log;
  }
  push_log(state, LogKind::Success, trf("Log importato: {} QSO letti, {} nuovi.", outcome.read_count, added));
  return old_log;
}

}  // namespace

void run_log_import(LogImportTask& task) noexcept {
  LogImportOutcome out;
  try {
    QsoBatches qsos = read_log_contacts(task, out);
    if (!out.failure && !task.abandoned.load(std::memory_order_relaxed)) {
      out.merge = prepare_log_merge_off_lock(*task.shared, std::move(qsos), false);
    }
  } catch (const std::bad_alloc&) {
    out = LogImportOutcome{};
    out.failure = LogImportFailure::OutOfMemory;
  } catch (...) {
    out = LogImportOutcome{};
    out.failure = LogImportFailure::Unreadable;
  }
  const std::lock_guard<std::mutex> lock(task.lock);
  task.outcome = std::move(out);
}

LogImportStart log_import_thread() {
  return [](std::shared_ptr<LogImportTask> task) {
    std::thread([task = std::move(task)] { run_log_import(*task); }).detach();
  };
}

LogImportTarget log_import_target(const CoreState& state) {
  LogImportTarget target;
  target.demo = state.demo_mode;
  if (const Account* account = active_account(state.settings)) target.account = account_key(*account);
  return target;
}

void LogImporter::start(std::filesystem::path path, const std::shared_ptr<SharedState>& shared) {
  {
    Locked state = shared->lock();
    target_ = log_import_target(*state);
  }
  task_ = std::make_shared<LogImportTask>(std::move(path), limit_bytes_, shared);
  try {
    start_(task_);
  } catch (...) {
    // No thread to be had: the work runs here, as a blocked window is better than no import.
    run_log_import(*task_);
  }
}

void LogImporter::finish(SharedState& shared) noexcept {
  if (!task_) return;
  std::optional<LogImportOutcome> outcome;
  {
    const std::lock_guard<std::mutex> lock(task_->lock);
    if (!task_->outcome) return;
    outcome = std::move(task_->outcome);
  }
  task_.reset();
  LogList old_log;
  try {
    Locked state = shared.lock();
    if (outcome->failure) {
      push_log_and_status(state, LogKind::Error, failure_text(*outcome->failure, limit_bytes_));
    } else if (log_import_target(*state) != target_) {
      // Another account or the sample data were opened meanwhile: the file was meant for the
      // data that were open when it was chosen, so nothing is merged.
      push_log_and_status(state, LogKind::Error,
                          tr("Log non importato: nel frattempo hai cambiato account o dati di esempio."));
    } else {
      old_log = apply_outcome(state, *outcome);
    }
  } catch (const std::bad_alloc&) {
    // Not even the message fits: the import is dropped.
  }
  // After the lock is let go, and not on this thread: a replaced log of 200,000 entries and as
  // many contacts take longer to free than a frame lasts.
  if (release_) {
    release_->release(std::pair{std::move(old_log), std::move(*outcome)});
  }
}

void LogImporter::abandon() noexcept {
  if (task_) task_->abandoned.store(true, std::memory_order_relaxed);
  task_.reset();
}

}  // namespace quiravel
