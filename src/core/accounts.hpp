#pragma once
// Accounts: their keys, the files and folders named after them, their passwords in the
// desktop keyring, and the account operations of the settings page and the navigation panel.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.hpp"

namespace quiravel {

// call + "_" + nick, trailing "_" dropped, every character outside A-Z a-z 0-9 _ made "-".
std::string account_key(const Account& account);

// The active account, or null when `active` points past the list (as after a reload). Every
// use of the active account goes through here.
const Account* active_account(const Settings& settings) noexcept;

// data_dir / "archivio-<key>.json" of the active account; none without one.
std::optional<std::filesystem::path> archive_path(const std::filesystem::path& data_dir, const Settings& settings);
std::optional<std::filesystem::path> archive_path(const CoreState& state);

// Where card images go: `images_dir`, else "Cartoline eQSL" in the Documents folder (in the
// data folder without one); then the active account's key as a sub-folder. Not created here.
std::filesystem::path images_folder(const CoreState& state, const std::optional<std::filesystem::path>& documents_dir);
std::filesystem::path images_folder(Locked& state);

// Replaces the active account's data and moves `data_version` and `log_version`, so nothing
// keeps lists made from the old data.
void replace_account_data(Locked& state, AccountData data);

// Reads the active account's archive and stored password and resets the per-account requests.
// An archive too large for the memory at hand opens no account, and the user is told.
void load_account_archive(Locked& state);
// The same in two steps, for start-up, which reads the files before the language is in force:
// the reading, then the message about an account left unopened (nothing when none was).
void read_account_archive(Locked& state);
void report_unopened_account(Locked& state);

enum class AccountSave : std::uint8_t {
  Saved,
  JobRunning,  // refused: a job runs
  BadIndex,    // refused: the index is past the end of the list
  KeyTaken,    // refused: another account has the same key (an error line says so)
  ArchiveUnwritten,  // refused: the active account's archive could not be saved (an error line says so)
};

// Saves what is marked changed before the active account's data are replaced (another account,
// the account form, the sample data). False, with an error line, when the archive could not be
// written: the caller must then leave the data in place, or the changes would be lost.
bool save_before_leaving(Locked& state);

// Stores the account form: `index` is the edited account, or the list's length for a new one;
// an empty `typed_password` keeps the password already stored or held. The form's changes
// reload the archive, so it is refused while the archive cannot be written.
AccountSave save_account(Locked& state, std::size_t index, Account account, std::string_view typed_password);

// Makes another account active; false (and nothing done) while a job runs, for an index
// outside the list, or when the active account's archive could not be written (an error line
// says so).
bool switch_account(Locked& state, std::size_t index);

// Leaves the demo data: settings, pacing state and the active account read again from disk.
// False (and nothing done) while a job runs, whose result would be dropped.
bool reload_from_disk(Locked& state);

}  // namespace quiravel
