#include "core/accounts.hpp"

#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "i18n/tr.hpp"
#include "model/paths.hpp"
#include "model/text.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

constexpr std::string_view cards_folder_name = "Cartoline eQSL";
constexpr std::string_view password_not_saved_text =
    "Windows non ha salvato la password: dovrai riscriverla al prossimo avvio.";
constexpr std::string_view key_taken_text =
    "Un altro account salva i dati con lo stesso nome ({}): cambia il nominativo o il nick.";
constexpr std::string_view archive_unwritten_text =
    "Non posso lasciare questi dati: l'archivio non si salva sul disco. Controlla lo spazio libero e riprova.";

std::filesystem::path archive_file(const std::filesystem::path& data_dir, std::string_view key) {
  return data_dir / path_from_utf8("archivio-" + std::string(key) + ".json");
}

// Keys are compared without regard to letter case: on a system whose file names ignore case,
// two such keys would share one archive file and one credential.
bool keys_clash(std::string_view a, std::string_view b) noexcept { return equals_ascii_nocase(a, b); }

// Another account of the list (not `index`) with a key that clashes with `key`.
const Account* clashing_account(const Settings& settings, std::size_t index, std::string_view key) {
  for (std::size_t i = 0; i < settings.accounts.size(); ++i) {
    if (i != index && keys_clash(account_key(settings.accounts[i]), key)) return &settings.accounts[i];
  }
  return nullptr;
}

}  // namespace

std::string account_key(const Account& account) {
  std::string joined = account.call + "_" + account.nick;
  while (!joined.empty() && joined.back() == '_') joined.pop_back();
  return sanitize_file_part(joined);
}

const Account* active_account(const Settings& settings) noexcept {
  return settings.active < settings.accounts.size() ? &settings.accounts[settings.active] : nullptr;
}

std::optional<std::filesystem::path> archive_path(const std::filesystem::path& data_dir, const Settings& settings) {
  const Account* account = active_account(settings);
  if (account == nullptr) return std::nullopt;
  return archive_file(data_dir, account_key(*account));
}

std::optional<std::filesystem::path> archive_path(const CoreState& state) {
  return archive_path(state.data_dir, state.settings);
}

std::filesystem::path images_folder(const CoreState& state, const std::optional<std::filesystem::path>& documents_dir) {
  std::filesystem::path folder;
  if (state.settings.images_dir) {
    folder = *state.settings.images_dir;
  } else {
    folder = (documents_dir ? *documents_dir : state.data_dir) / path_from_utf8(cards_folder_name);
  }
  if (const Account* account = active_account(state.settings)) folder /= path_from_utf8(account_key(*account));
  return folder;
}

std::filesystem::path images_folder(Locked& state) { return images_folder(*state, state.services().documents_dir); }

void replace_account_data(Locked& state, AccountData data) {
  state->account_data = std::move(data);
  state->data_version += 1;
  state->log_version += 1;
}

void load_account_archive(Locked& state) {
  CoreState& st = *state;
  const Services& services = state.services();
  AccountData data;
  if (const auto path = archive_path(st)) data = load_archive_file(*path, *services.clocks, st.storage);
  replace_account_data(state, std::move(data));

  st.password.reset();
  const Account* account = active_account(st.settings);
  if (account != nullptr && st.settings.remember) {
    // A failed read is silent: the account then waits for the user to type the password.
    if (auto stored = services.passwords->read(account_key(*account)); stored && *stored) st.password = std::move(**stored);
  }

  st.inbox_request = InboxRequest::None;
  st.outbox_requested = false;
  st.login_failed = false;
  st.upload_queue.clear();
  st.retry_after.reset();
  st.outbox_retry_after.reset();
}

namespace {

struct CredentialMove {
  bool write_failed = false;
  bool typed_written = false;  // the typed password is already stored under the new key
};

// A renamed account's password goes to its new key before the old entry is deleted, so a rename
// never loses it. `held` is the password in memory when the account is the active one.
CredentialMove move_credential(PasswordStore& store, const std::string& old_key, const std::string& new_key,
                               bool remember, std::string_view typed, const std::optional<std::string>& held) {
  CredentialMove out;
  std::optional<std::string> carried;
  bool keep_old = false;
  if (!typed.empty()) {
    carried = std::string(typed);
  } else if (held) {
    carried = held;
  } else if (remember) {
    auto stored = store.read(old_key);
    if (!stored) {
      keep_old = true;  // unknown whether a password is there: leave it alone
    } else {
      carried = std::move(*stored);
    }
  }
  if (remember && carried) {
    if (store.write(new_key, *carried)) {
      out.typed_written = !typed.empty();
    } else {
      out.write_failed = true;
      keep_old = true;  // the only copy stays where it is
    }
  }
  if (!keep_old) (void)store.remove(old_key);
  return out;
}

// With the call unchanged, the archive follows the new key unless something already has that
// name; a failure leaves it where it is.
void move_archive(CoreState& st, const Account& before, const Account& after, const std::string& old_key,
                  const std::string& new_key) {
  if (before.call != after.call) return;
  const auto old_path = archive_file(st.data_dir, old_key);
  const auto new_path = archive_file(st.data_dir, new_key);
  if (path_kind(new_path) != PathKind::Missing) return;
  if (replace_file(old_path, new_path)) st.storage.protected_paths.erase(old_path);
}

}  // namespace

bool save_before_leaving(Locked& state) {
  save_dirty_state(state);
  if (!archive_unwritten(*state)) return true;
  push_log_and_status(state, LogKind::Error, tr(archive_unwritten_text));
  return false;
}

AccountSave save_account(Locked& state, std::size_t index, Account account, std::string_view typed_password) {
  CoreState& st = *state;
  PasswordStore& store = *state.services().passwords;
  if (st.job_label) return AccountSave::JobRunning;
  if (index > st.settings.accounts.size()) return AccountSave::BadIndex;
  const std::string new_key = account_key(account);
  if (clashing_account(st.settings, index, new_key) != nullptr) {
    push_log_and_status(state, LogKind::Error, trf(key_taken_text, new_key));
    return AccountSave::KeyTaken;
  }

  if (!save_before_leaving(state)) return AccountSave::ArchiveUnwritten;

  const bool edit = index < st.settings.accounts.size();
  const bool was_active = edit && index == st.settings.active;
  const bool remember = st.settings.remember;
  const std::optional<std::string> held_password = st.password;
  CredentialMove moved;
  if (edit) {
    const std::string old_key = account_key(st.settings.accounts[index]);
    if (old_key != new_key) {
      moved = move_credential(store, old_key, new_key, remember, typed_password,
                              was_active ? held_password : std::nullopt);
      move_archive(st, st.settings.accounts[index], account, old_key, new_key);
    }
    st.settings.accounts[index] = std::move(account);
  } else {
    st.settings.accounts.push_back(std::move(account));
  }
  st.settings.active = std::min(index, st.settings.accounts.size() - 1);

  bool write_failed = moved.write_failed;
  if (!remember) {
    (void)store.remove(new_key);
  } else if (!typed_password.empty() && !moved.typed_written && !store.write(new_key, typed_password)) {
    write_failed = true;  // a key the store cannot address included
  }

  load_account_archive(state);
  if (!typed_password.empty()) {
    st.password = std::string(typed_password);
  } else if (was_active && !st.password && held_password) {
    st.password = held_password;
  }
  if (write_failed) push_log_and_status(state, LogKind::Error, tr(password_not_saved_text));
  st.settings_dirty = true;
  return AccountSave::Saved;
}

bool switch_account(Locked& state, std::size_t index) {
  CoreState& st = *state;
  if (st.job_label || index >= st.settings.accounts.size()) return false;
  if (!save_before_leaving(state)) return false;
  st.settings.active = index;
  load_account_archive(state);
  st.settings_dirty = true;
  return true;
}

bool reload_from_disk(Locked& state) {
  CoreState& st = *state;
  // A running job would store its result into the data read now, or drop it.
  if (st.job_label) return false;
  Clocks& clocks = *state.services().clocks;
  st.demo_mode = false;
  st.settings = load_settings_file(st.data_dir / path_from_utf8(settings_file_name), clocks, st.storage);
  st.settings.rules = clamp_rules(st.settings.rules);
  st.pacer = load_pacer_file(st.data_dir / path_from_utf8(pacer_file_name), clocks, st.storage);
  st.archive_dirty = false;
  st.settings_dirty = false;
  st.activity_log.clear();
  st.status_line.reset();
  load_account_archive(state);
  return true;
}

}  // namespace quiravel
