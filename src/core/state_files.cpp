#include "core/state_files.hpp"

#include <chrono>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "model/records_json.hpp"
#include "platform/files.hpp"

namespace quiravel {

// Access to the save mutex, for the save functions only.
class SaveGate {
 public:
  static std::mutex& of(SharedState& shared) noexcept { return shared.save_mutex_; }
};

namespace {

constexpr int read_attempts = 3;
constexpr std::chrono::milliseconds read_retry_pause{100};
constexpr std::string_view save_failed_text = "Non riesco a salvare l'archivio sul disco. Controlla lo spazio libero.";

// Reads a file that may be held briefly by someone else (a backup, an indexer).
expected<std::string, ReadFailure> read_with_retries(const std::filesystem::path& path, Clocks& clocks) {
  auto bytes = read_whole_file(path, json_padding);
  for (int attempt = 1; attempt < read_attempts && !bytes && bytes.error() == ReadFailure::Unreadable; ++attempt) {
    clocks.sleep_for(read_retry_pause);
    bytes = read_whole_file(path, json_padding);
  }
  return bytes;
}

template <class T, class Parse>
T load_state_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage, Parse parse) {
  const auto bytes = read_with_retries(path, clocks);
  if (!bytes) {
    if (bytes.error() == ReadFailure::Missing) {
      storage.protected_paths.erase(path);
    } else {
      storage.protected_paths.insert(path);
    }
    return T{};
  }
  auto parsed = parse(*bytes);
  if (parsed) {
    storage.protected_paths.erase(path);
    return std::move(*parsed);
  }
  const auto aside = damaged_path(path, clocks.utc_now().secs);
  if (replace_file(path, aside)) {
    storage.protected_paths.erase(path);
  } else {
    // Still under its own name: a save must not overwrite what could not be kept.
    storage.protected_paths.insert(path);
  }
  return T{};
}

// What one save writes, decided under the lock.
struct SavePlan {
  bool archive_taken = false;   // archive_dirty was set
  bool settings_taken = false;  // settings_dirty was set
  std::optional<std::filesystem::path> archive_path;
  CopyOnWrite<AccountData>::Snapshot archive;
  std::string archive_bytes;
  bool archive_protected = false;
  std::filesystem::path settings_path;
  std::filesystem::path pacer_path;
  std::optional<std::string> settings_bytes;
  std::string pacer_bytes;
  bool settings_protected = false;
  bool pacer_protected = false;

  bool empty() const noexcept { return !archive_taken && !settings_taken; }
};

struct SaveOutcome {
  bool archive_failed = false;
  bool settings_failed = false;  // impostazioni.json or tempi.json
};

bool is_protected(const CoreState& st, const std::filesystem::path& p) { return st.storage.protected_paths.count(p) != 0; }

// Takes the change marks and what must be written; the settings are small and serialised here.
SavePlan plan_save(CoreState& st) {
  SavePlan plan;
  if (st.demo_mode || st.screenshot_mode) return plan;
  plan.archive_taken = std::exchange(st.archive_dirty, false);
  if (plan.archive_taken) {
    plan.archive_path = archive_path(st);
    if (plan.archive_path) {
      plan.archive = st.account_data.snapshot();
      plan.archive_protected = is_protected(st, *plan.archive_path);
    }
  }
  plan.settings_taken = std::exchange(st.settings_dirty, false);
  if (plan.settings_taken) {
    plan.settings_path = st.data_dir / settings_file_name;
    plan.pacer_path = st.data_dir / pacer_file_name;
    plan.settings_bytes = settings_to_json(st.settings);
    plan.pacer_bytes = pacer_to_json(st.pacer);
    plan.settings_protected = is_protected(st, plan.settings_path);
    plan.pacer_protected = is_protected(st, plan.pacer_path);
  }
  return plan;
}

// Serialises the archive snapshot and lets go of it; needs no lock.
void serialise_archive(SavePlan& plan) {
  if (!plan.archive) return;
  if (!plan.archive_protected) plan.archive_bytes = account_data_to_json(*plan.archive);
  plan.archive.release();
}

bool write_one(const std::filesystem::path& path, std::string_view bytes, bool is_protected_path) {
  if (is_protected_path) return false;
  return static_cast<bool>(write_file_atomically(path, bytes));
}

// Writes the files; needs no lock, but the save mutex.
SaveOutcome write_plan(const SavePlan& plan) {
  SaveOutcome out;
  if (plan.archive_path) out.archive_failed = !write_one(*plan.archive_path, plan.archive_bytes, plan.archive_protected);
  if (plan.settings_taken) {
    // One failure does not stop the other file.
    const bool settings_ok =
        plan.settings_bytes && write_one(plan.settings_path, *plan.settings_bytes, plan.settings_protected);
    const bool pacer_ok = write_one(plan.pacer_path, plan.pacer_bytes, plan.pacer_protected);
    out.settings_failed = !settings_ok || !pacer_ok;
  }
  return out;
}

// Records the outcome under the lock: marks of failed files set again, one report per run of
// failures.
void finish_save(Locked& state, const SaveOutcome& out) {
  CoreState& st = *state;
  if (out.archive_failed) st.archive_dirty = true;
  if (out.settings_failed) st.settings_dirty = true;
  if (out.archive_failed || out.settings_failed) {
    if (!st.storage.failure_reported) {
      st.storage.failure_reported = true;
      push_log_and_status(state, LogKind::Error, tr(save_failed_text));
    }
  } else {
    st.storage.failure_reported = false;
  }
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p.replace_extension("tmp");
  return p;
}

std::filesystem::path damaged_path(const std::filesystem::path& target, std::int64_t unix_seconds) {
  std::filesystem::path p = target;
  p.replace_extension("rovinato-" + std::to_string(unix_seconds) + ".json");
  return p;
}

expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return unexpected(ec);
  }
  const auto tmp = temporary_path(path);
  if (auto written = write_file_synced(tmp, bytes); !written) return written;
  return replace_file(tmp, path);
}

Settings load_settings_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage) {
  return load_state_file<Settings>(path, clocks, storage, [](const std::string& b) { return settings_from_json(b); });
}

Pacer load_pacer_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage) {
  return load_state_file<Pacer>(path, clocks, storage, [](const std::string& b) { return pacer_from_json(b); });
}

AccountData load_archive_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage) {
  return load_state_file<AccountData>(path, clocks, storage, [](const std::string& b) { return account_data_from_json(b); });
}

void save_dirty_state(Locked& state) {
  SavePlan plan = plan_save(*state);
  if (plan.empty()) {
    // The worker's periodic save may have taken the marks and still be writing outside the
    // lock: wait for its files, so a caller that ends the process next loses nothing.
    const std::lock_guard saving(SaveGate::of(state.shared()));
    return;
  }
  SaveOutcome out;
  {
    const std::lock_guard saving(SaveGate::of(state.shared()));
    serialise_archive(plan);
    out = write_plan(plan);
  }
  finish_save(state, out);
}

void save_dirty_state_outside_lock(SharedState& shared) {
  SavePlan plan;
  std::unique_lock<std::mutex> saving;
  {
    Locked state = shared.lock();
    plan = plan_save(*state);
    if (plan.empty()) return;
    // Taken before the lock is let go, so a save that starts later also writes later.
    saving = std::unique_lock(SaveGate::of(shared));
  }
  serialise_archive(plan);
  const SaveOutcome out = write_plan(plan);
  saving.unlock();
  Locked state = shared.lock();
  finish_save(state, out);
}

}  // namespace quiravel
