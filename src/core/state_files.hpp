#pragma once
// The state files in the data folder: building the CoreState at start, reading each file with
// the damaged-file rule, and saving what is marked changed with a safe write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/shared_state.hpp"
#include "platform/files.hpp"
#include "util/expected.hpp"

namespace quiravel {

inline constexpr std::string_view settings_file_name = "impostazioni.json";
inline constexpr std::string_view pacer_file_name = "tempi.json";
inline constexpr std::string_view country_file_name = "cty.dat";

// The shared state as the program starts: settings (rules clamped, `active` lowered to the
// list), pacing state, country table, the active account's archive and stored password.
CoreState load_core_state(const std::filesystem::path& data_dir, bool screenshot_mode, const Services& services);
// The same in two steps, for start-up, which reads the files on a thread of their own while the
// language is not in force yet: the settings, the pacing state and the country table; then the
// active account's archive and stored password, leaving the message about an account that did
// not fit in memory to report_unopened_account once the language is in force.
CoreState load_core_files(const std::filesystem::path& data_dir, bool screenshot_mode, const Services& services);
CoreState open_active_account(CoreState state, const Services& services);

// `target` with its extension replaced by "tmp": where a safe write puts the bytes first.
std::filesystem::path temporary_path(const std::filesystem::path& target);
// `target` with its extension replaced by "rovinato-<unix seconds>.json".
std::filesystem::path damaged_path(const std::filesystem::path& target, std::int64_t unix_seconds);

// The safe write: folders created as needed, the bytes written whole to the temporary name and
// flushed to the disk, then moved over the target and the folder flushed. A write that fails
// removes its temporary file. Safe to call without the lock (card images, the country file).
expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);
// The same for bytes made while they are written (see write_file_synced); when `produce`
// throws, the temporary file is removed and the exception thrown on.
expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, const FileProducer& produce);

// Removes the temporary files that an interrupted safe write of a state file, an archive or
// the country file left in the data folder. Only for the copy that holds the folder's lock, at
// start, before anything is written: another copy's save may be using them.
void remove_leftover_temporaries(const std::filesystem::path& data_dir);

// Reading a state file. Missing: the defaults. Present but unreadable (after a few short
// retries), or too large for the memory at hand: the defaults, and the path is protected for
// this run. Unparsable: set aside under its damaged name and the defaults (protected when it
// cannot be moved). A file read successfully is no longer protected.
Settings load_settings_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage);
Pacer load_pacer_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage);
// The same for an archive, except that memory running out gives none: the caller must then
// open nothing for the account rather than empty data that a save could write over it.
std::optional<AccountData> load_archive_file(const std::filesystem::path& path, Clocks& clocks, StorageState& storage);

// Writes what is marked changed (nothing in demo or screenshot mode), all under the held lock.
// A change mark is cleared only once its file was written and only for the changes the write
// covered, so a failed save, or one that ran out of memory, leaves it set for the next save
// to write. The first failure of a run of failures is reported with one error line, later ones
// are silent until a save succeeds. Saves write in the order they started: this one waits for
// a save running on another thread, and writes after it.
void save_dirty_state(Locked& state);

// The same for the worker's periodic save, called without the lock: the lock is held only to
// note the change marks and take a snapshot of the data, and again to let go of the snapshot
// and record the outcome; the archive is serialised and every file written in between.
void save_dirty_state_outside_lock(SharedState& shared);

// True when the active account's archive holds changes that a save could not write (in demo
// and screenshot runs nothing is written, so nothing counts as unwritten). Anything that would
// put other data in its place must then refuse, or the changes would be lost.
bool archive_unwritten(const CoreState& state) noexcept;

#ifdef QUIRAVEL_TEST_HOOKS
// Test builds only: the next `count` serialisations of an archive by a save fail as if memory
// ran out.
void fail_next_archive_serialisations(int count);
#endif

}  // namespace quiravel
