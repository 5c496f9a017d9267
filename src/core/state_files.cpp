#include "core/state_files.hpp"

#include <atomic>
#include <chrono>
#include <new>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "model/paths.hpp"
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
  std::uint64_t number = 0;     // the save's place among the saves of this run
  bool archive_taken = false;   // archive_dirty was set and an account is active
  std::uint64_t archive_count = 0;
  std::filesystem::path archive_path;
  bool archive_protected = false;
  AccountSnapshot archive;      // the save outside the lock serialises this
  bool settings_taken = false;  // settings_dirty was set
  std::uint64_t settings_count = 0;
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

#ifdef QUIRAVEL_TEST_HOOKS
std::atomic<int> injected_serialisation_failures{0};

bool take_injected_failure() noexcept {
  int left = injected_serialisation_failures.load();
  while (left > 0 && !injected_serialisation_failures.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}
#endif

// Notes the change marks and what must be written, without clearing them; the settings are
// small and serialised here. With `snapshot` the archive is taken as a snapshot for a save that
// serialises it after releasing the lock.
SavePlan plan_save(Locked& state, bool snapshot) {
  CoreState& st = *state;
  SavePlan plan;
  if (st.demo_mode || st.screenshot_mode) return plan;
  if (st.settings_dirty) {
    plan.settings_taken = true;
    plan.settings_count = st.settings_dirty.count();
    plan.settings_path = st.data_dir / path_from_utf8(settings_file_name);
    plan.pacer_path = st.data_dir / path_from_utf8(pacer_file_name);
    plan.settings_bytes = settings_to_json(st.settings);
    plan.pacer_bytes = pacer_to_json(st.pacer);
    plan.settings_protected = is_protected(st, plan.settings_path);
    plan.pacer_protected = is_protected(st, plan.pacer_path);
  }
  if (st.archive_dirty) {
    if (auto path = archive_path(st)) {
      plan.archive_taken = true;
      plan.archive_count = st.archive_dirty.count();
      plan.archive_path = std::move(*path);
      plan.archive_protected = is_protected(st, plan.archive_path);
      if (snapshot && !plan.archive_protected) plan.archive = st.account_data.snapshot(state);
    } else {
      st.archive_dirty = false;  // no account is active: there is no archive to write
    }
  }
  if (!plan.empty()) plan.number = ++st.storage.saves_started;
  return plan;
}

// A safe write that reports every failure, memory running out included, as false.
bool write_quietly(const std::filesystem::path& path, const FileProducer& produce) noexcept {
  try {
    return static_cast<bool>(write_file_atomically(path, produce));
  } catch (...) {
    return false;
  }
}

// Serialises the archive straight into its file, a piece at a time: a large archive never
// sits in memory as one text.
bool write_archive(const std::filesystem::path& path, const AccountData& data) noexcept {
  return write_quietly(path, [&data](const PieceSink& put) {
#ifdef QUIRAVEL_TEST_HOOKS
    if (take_injected_failure()) {
      write_account_data_json(data, [](std::string_view) -> bool { throw std::bad_alloc(); });
    }
#endif
    write_account_data_json(data, put);
  });
}

bool write_one(const std::filesystem::path& path, std::string_view bytes, bool is_protected_path) noexcept {
  return !is_protected_path && write_quietly(path, [bytes](const PieceSink& put) { put(bytes); });
}

// Writes the files, the archive from `live` (with the lock held throughout), else from the
// snapshot; needs the save mutex, not the lock.
SaveOutcome write_plan(const SavePlan& plan, const AccountData* live) noexcept {
  SaveOutcome out;
  if (plan.archive_taken) {
    const AccountData* data = live != nullptr ? live : (plan.archive ? &*plan.archive : nullptr);
    out.archive_failed = plan.archive_protected || data == nullptr || !write_archive(plan.archive_path, *data);
  }
  if (plan.settings_taken) {
    // One failure does not stop the other file.
    const bool settings_ok =
        plan.settings_bytes && write_one(plan.settings_path, *plan.settings_bytes, plan.settings_protected);
    const bool pacer_ok = write_one(plan.pacer_path, plan.pacer_bytes, plan.pacer_protected);
    out.settings_failed = !settings_ok || !pacer_ok;
  }
  return out;
}

// Records the outcome under the lock: the marks of the files written are cleared for the
// changes the save covered; one report per run of failures, none for a save that an
// overtaking save has already reported on.
void finish_save(Locked& state, const SavePlan& plan, const SaveOutcome& out) {
  CoreState& st = *state;
  if (plan.archive_taken && !out.archive_failed) st.archive_dirty.written_up_to(plan.archive_count);
  if (plan.settings_taken && !out.settings_failed) st.settings_dirty.written_up_to(plan.settings_count);
  if (plan.number < st.storage.last_recorded) return;
  st.storage.last_recorded = plan.number;
  if (out.archive_failed || out.settings_failed) {
    if (!st.storage.failure_reported) {
      st.storage.failure_reported = true;
      push_log_and_status(state, LogKind::Error, tr(save_failed_text));
    }
  } else {
    st.storage.failure_reported = false;
  }
}

// One of the program's own temporary names in the data folder.
bool is_leftover_temporary(const std::filesystem::path& name) {
  if (name.extension() != ".tmp") return false;
  // A name with no text form (a lone surrogate on Windows) is not one the program made.
  const auto stem = utf8_of_path(name.stem());
  if (!stem) return false;
  for (const std::string_view file : {settings_file_name, pacer_file_name, country_file_name}) {
    if (file.substr(0, file.rfind('.')) == *stem) return true;
  }
  return stem->starts_with("archivio-");
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p.replace_extension("tmp");
  return p;
}

std::filesystem::path damaged_path(const std::filesystem::path& target, std::int64_t unix_seconds) {
  std::filesystem::path p = target;
  p.replace_extension(path_from_utf8("rovinato-" + std::to_string(unix_seconds) + ".json"));
  return p;
}

expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomically(path, [bytes](const PieceSink& put) { put(bytes); });
}

expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, const FileProducer& produce) {
  if (path.has_parent_path()) {
    if (auto made = create_folders(path.parent_path()); !made) return made;
  }
  const auto tmp = temporary_path(path);
  // Partial bytes must not fill a disk that is already full. Should the move itself have
  // happened (only the flush failed), nothing is left to remove.
  const auto remove_tmp = [&tmp] { (void)remove_file(tmp); };
  expected<void, std::error_code> done;
  try {
    done = write_file_synced(tmp, produce);
  } catch (...) {
    remove_tmp();
    throw;
  }
  if (done) done = replace_file(tmp, path);
  if (!done) remove_tmp();
  return done;
}

void remove_leftover_temporaries(const std::filesystem::path& data_dir) {
  for (const std::filesystem::path& name : files_in_folder(data_dir)) {
    if (is_leftover_temporary(name)) (void)remove_file(data_dir / name);
  }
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
  SavePlan plan = plan_save(state, false);
  // Taken even with nothing to write: a save running on another thread finishes its files
  // first, so a caller that ends the process next leaves no file half-written.
  const std::lock_guard saving(SaveGate::of(state.shared()));
  if (plan.empty()) return;
  // The lock is held throughout, so the live data cannot change while they are serialised.
  const SaveOutcome out = write_plan(plan, &state->account_data.get());
  finish_save(state, plan, out);
}

void save_dirty_state_outside_lock(SharedState& shared) {
  std::unique_lock<std::mutex> saving;
  SavePlan plan = [&] {
    Locked state = shared.lock();
    SavePlan taken = plan_save(state, true);
    // Taken before the lock is let go, so a save that starts later also writes later.
    if (!taken.empty()) saving = std::unique_lock(SaveGate::of(shared));
    return taken;
  }();
  if (plan.empty()) return;
  const SaveOutcome out = write_plan(plan, nullptr);
  saving.unlock();
  // Declared before the lock, so what only the snapshot held is freed after it is released.
  ChunkOrphans orphans;
  Locked state = shared.lock();
  orphans = plan.archive.release(state);
  finish_save(state, plan, out);
}

bool archive_unwritten(const CoreState& state) noexcept {
  return !state.demo_mode && !state.screenshot_mode && static_cast<bool>(state.archive_dirty);
}

#ifdef QUIRAVEL_TEST_HOOKS
void fail_next_archive_serialisations(int count) { injected_serialisation_failures.store(count); }
#endif

}  // namespace quiravel
