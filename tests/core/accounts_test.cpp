/*
 * Checks how accounts are keyed, saved, switched and reloaded, with real files in a temporary data
 * folder and a password store held in memory. The key made from call and nick ties the parts
 * together: it names the archive file and the stored credential, and two accounts may not share
 * it. A test first puts files and passwords in place, then calls start(), which reads them into
 * the shared state, and then works through the lock. Refused calls are checked too, for what they
 * must leave alone: the loaded data, the account list and the change marks.
 */
#include <functional>
#include <map>

#include "core_fixture.hpp"

// The rows of the scenario table name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quiravel::testing {
namespace {

// Compared whole with the status line, so rewording the program's message means changing it here
// as well.
constexpr std::string_view not_saved = "Windows non ha salvato la password: dovrai riscriverla al prossimo avvio.";

using Accounts = CoreTest;
using Entries = std::map<std::string, std::string, std::less<>>;

// Replacement goes by character, not by byte: in "Città vecchia" the two-byte "à" gives one hyphen
// and the space another, hence "Citt--vecchia". Underscores at the end are dropped, so "mare__"
// and "mare" share a key. Letter case is kept here; save_account is what refuses keys that differ
// only in case.
TEST(AccountKey, JoinsCallAndNick) {
  const struct {
    Account account;
    const char* key;
  } cases[] = {
      {{"N0CALL", "casa"}, "N0CALL_casa"},
      {{"N0CALL", ""}, "N0CALL"},
      {{"N0CALL/P", ""}, "N0CALL-P"},
      {{"N0CALL", "mare__"}, "N0CALL_mare"},
      {{"n0call", "Città vecchia"}, "n0call_Citt--vecchia"},
      {{"", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(account_key(c.account), c.key) << c.account.call << "|" << c.account.nick;
}

// One row: a starting situation, one save_account call, and what must follow.
struct SaveRow {
  // Rows use designated initializers, which must follow the order of these declarations: moving a
  // field breaks the rows that name it.
  const char* what;
  std::vector<Account> accounts;
  std::size_t active = 0;
  // When false, a save removes the account's credential from the store and keeps the password in
  // memory only.
  bool remember = true;
  Entries stored;                       // credentials before
  std::optional<std::string> held;      // password in memory before (after the start)
  std::vector<std::string> archives;    // keys whose archive exists, each marked with its key
  MemoryPasswordStore::Failures failures;
  bool job_running = false;
  // An index equal to the number of accounts appends a new one; anything larger gives BadIndex.
  // With no accounts, 0 adds the first and 2 is refused.
  std::size_t index = 0;
  Account account;
  // Empty means that no new password was given: one already stored or held in memory stays in use,
  // and follows the account when its nick changes.
  std::string typed;
  // Expected:
  AccountSave result = AccountSave::Saved;
  std::vector<Account> accounts_after;
  std::optional<std::string> password;
  // Compared with the whole store, so a row that leaves this out demands that no credential
  // remains.
  Entries stored_after;
  std::vector<std::string> archives_after;  // archive files present afterwards
  std::string loaded;                       // marker of the archive in memory ("" none)
  std::string message;                      // the status line's text ("" none)
};

TEST_F(Accounts, SaveAccount) {
  const Account casa{"N0CALL", "casa"}, mare{"N0CALL", "mare"}, plain{"N0CALL", ""};
  // Makes a key so long that the store refuses it by itself; its row sets no failure and still
  // expects the not_saved message.
  const std::string long_call(600, 'K');
  // The marker shows which file the data came from. After casa becomes mare, the renamed file
  // still holds the card "N0CALL_casa"; if an archive for mare was already there, the marker is
  // "N0CALL_mare", because that file was loaded instead.
  const SaveRow rows[] = {
      {.what = "first account",
       .index = 0, .account = plain, .typed = "pw",
       .accounts_after = {plain}, .password = "pw", .stored_after = {{"N0CALL", "pw"}}},
      {.what = "new nick: archive and password move to the new key",
       .accounts = {casa}, .stored = {{"N0CALL_casa", "pw"}}, .archives = {"N0CALL_casa"},
       .index = 0, .account = mare,
       .accounts_after = {mare}, .password = "pw", .stored_after = {{"N0CALL_mare", "pw"}},
       .archives_after = {"N0CALL_mare"}, .loaded = "N0CALL_casa"},
      {.what = "new nick with an archive already there: that one is used, the old one stays",
       .accounts = {casa}, .stored = {{"N0CALL_casa", "pw"}}, .archives = {"N0CALL_casa", "N0CALL_mare"},
       .index = 0, .account = mare,
       .accounts_after = {mare}, .password = "pw", .stored_after = {{"N0CALL_mare", "pw"}},
       .archives_after = {"N0CALL_casa", "N0CALL_mare"}, .loaded = "N0CALL_mare"},
      {.what = "new call: the archive is not renamed",
       .accounts = {plain}, .stored = {{"N0CALL", "pw"}}, .archives = {"N0CALL"},
       .index = 0, .account = {"N1CALL", ""}, .typed = "new",
       .accounts_after = {{"N1CALL", ""}}, .password = "new", .stored_after = {{"N1CALL", "new"}},
       .archives_after = {"N0CALL"}},
      {.what = "renaming an inactive account keeps its stored password",
       .accounts = {plain, casa}, .active = 0, .stored = {{"N0CALL", "a"}, {"N0CALL_casa", "b"}},
       .index = 1, .account = mare,
       .accounts_after = {plain, mare}, .password = "b", .stored_after = {{"N0CALL", "a"}, {"N0CALL_mare", "b"}}},
      {.what = "unchanged key, empty field: the stored password stays",
       .accounts = {plain}, .stored = {{"N0CALL", "pw"}}, .archives = {"N0CALL"},
       .index = 0, .account = plain,
       .accounts_after = {plain}, .password = "pw", .stored_after = {{"N0CALL", "pw"}},
       .archives_after = {"N0CALL"}, .loaded = "N0CALL"},
      {.what = "remember off deletes the credential, the typed password is used for this run",
       .accounts = {plain}, .remember = false, .stored = {{"N0CALL", "old"}},
       .index = 0, .account = plain, .typed = "pw",
       .accounts_after = {plain}, .password = "pw"},
      {.what = "remember off, empty field: the password typed earlier stays in memory",
       .accounts = {plain}, .remember = false, .held = "earlier",
       .index = 0, .account = plain,
       .accounts_after = {plain}, .password = "earlier"},
      {.what = "store fails: said once, the typed password is used",
       .accounts = {plain}, .failures = {.write = true},
       .index = 0, .account = plain, .typed = "pw",
       .accounts_after = {plain}, .password = "pw", .message = std::string(not_saved)},
      {.what = "rename while the store fails: the old entry is kept",
       .accounts = {casa}, .stored = {{"N0CALL_casa", "pw"}}, .failures = {.write = true},
       .index = 0, .account = mare,
       .accounts_after = {mare}, .password = "pw", .stored_after = {{"N0CALL_casa", "pw"}},
       .message = std::string(not_saved)},
      {.what = "a key that cannot name a credential is a failed write",
       .index = 0, .account = {long_call, ""}, .typed = "pw",
       .accounts_after = {{long_call, ""}}, .password = "pw", .message = std::string(not_saved)},
      {.what = "second account with the same key (slash and hyphen)",
       .accounts = {{"N0CALL/P", ""}}, .stored = {{"N0CALL-P", "pw"}},
       .index = 1, .account = {"N0CALL-P", ""}, .typed = "x",
       .result = AccountSave::KeyTaken, .accounts_after = {{"N0CALL/P", ""}}, .password = "pw",
       .stored_after = {{"N0CALL-P", "pw"}},
       .message = "Un altro account salva i dati con lo stesso nome (N0CALL-P): cambia il nominativo o il nick."},
      {.what = "editing into another account's key (trailing underscore)",
       .accounts = {{"N0CALL", "x"}, plain}, .active = 1,
       .index = 1, .account = {"N0CALL", "x_"},
       .result = AccountSave::KeyTaken, .accounts_after = {{"N0CALL", "x"}, plain},
       .message = "Un altro account salva i dati con lo stesso nome (N0CALL_x): cambia il nominativo o il nick."},
      {.what = "keys differing in letter case only",
       .accounts = {plain},
       .index = 1, .account = {"n0call", ""},
       .result = AccountSave::KeyTaken, .accounts_after = {plain},
       .message = "Un altro account salva i dati con lo stesso nome (n0call): cambia il nominativo o il nick."},
      {.what = "refused while a job runs",
       .accounts = {plain}, .stored = {{"N0CALL", "pw"}}, .job_running = true,
       .index = 0, .account = mare, .typed = "x",
       .result = AccountSave::JobRunning, .accounts_after = {plain}, .password = "pw",
       .stored_after = {{"N0CALL", "pw"}}},
      {.what = "index past the end",
       .index = 2, .account = plain, .typed = "x",
       .result = AccountSave::BadIndex},
  };
  for (const SaveRow& r : rows) {
    SCOPED_TRACE(r.what);
    // Must come first: it replaces the folder, the clocks and the store, so anything prepared
    // earlier would be lost.
    fresh_folder();
    write_settings(settings_with(r.accounts, r.active, r.remember));
    for (const auto& key : r.archives) write_archive(key, key);
    // Stored before start(), which takes the active account's password from the store, and before
    // set_failures(), which could make these writes fail.
    for (const auto& [k, v] : r.stored) ASSERT_TRUE(store->write(k, v));
    auto shared = start();
    // Declared after `shared`, so it is destroyed first and the lock is released while the state
    // still exists.
    Locked st = shared->lock();
    // Set after start() so that it stands for a password typed earlier in this run, which the
    // store knows nothing about.
    if (r.held) st->password = r.held;
    // A label being present is what counts as a running job; its text does not matter here.
    if (r.job_running) st->job_label = "Scarico";
    store->set_failures(r.failures);
    const auto version = st->data_version;

    EXPECT_EQ(save_account(st, r.index, r.account, r.typed), r.result);
    EXPECT_EQ(st->settings.accounts, r.accounts_after);
    EXPECT_EQ(st->password, r.password);
    EXPECT_EQ(store->entries(), r.stored_after);
    std::vector<std::string> archives;
    for (const auto& name : listing()) {
      // "archivio-" has 9 characters and ".json" 5, so "archivio-N0CALL.json" (20) yields 6
      // characters from position 9: "N0CALL". A temporary file left behind would show up as a cut
      // key and fail the comparison. The listing is sorted, so archives_after must be too.
      if (name.rfind("archivio-", 0) == 0) archives.push_back(name.substr(9, name.size() - 9 - 5));
    }
    EXPECT_EQ(archives, r.archives_after);
    EXPECT_EQ(loaded_marker(st), r.loaded);
    // The JobRunning and BadIndex rows expect no text: there the return value alone carries the
    // refusal.
    EXPECT_EQ(st->status_line ? st->status_line->text : "", r.message);
    if (r.result == AccountSave::Saved) {
      // The saved account becomes the active one, even when another was active before the edit.
      EXPECT_EQ(st->settings.active, r.index);
      // save_account moves archives and credentials at once but only marks the settings;
      // save_dirty_state writes them later.
      EXPECT_TRUE(st->settings_dirty);
      EXPECT_GT(st->data_version, version);
    } else {
      EXPECT_EQ(st->data_version, version);
      EXPECT_FALSE(st->settings_dirty);
    }
  }
}

TEST_F(Accounts, SavingWritesPendingChangesFirstAndRestartFindsThePassword) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  {
    auto shared = start();
    Locked st = shared->lock();
    st->account_data.edit().cards.emplace_back().qso.call = "PENDING";
    st->archive_dirty = true;
    // Index 1 is one past the only account, so this adds a second one and makes it active. The
    // pending card has to be written before the new account's empty data replaces it in memory.
    ASSERT_EQ(save_account(st, 1, {"N1CALL", ""}, "pw"), AccountSave::Saved);
    EXPECT_EQ(loaded_marker(st), "");  // the new account starts empty
    save_dirty_state(st);
  }
  // save_dirty_state ran with N1CALL active, so the card can only have reached this file through
  // save_account.
  EXPECT_EQ(account_data_from_json(read("archivio-N0CALL.json"))->cards.front().qso.call, "PENDING");
  // A second state built from the files and the store alone, as after a restart.
  auto shared = start();
  Locked st = shared->lock();
  EXPECT_EQ(st->settings.active, 1u);
  EXPECT_EQ(st->password, "pw");
}

TEST_F(Accounts, SwitchAccount) {
  write_settings(settings_with({{"N0CALL", ""}, {"N1CALL", ""}}, 0));
  write_archive("N0CALL", "zero");
  write_archive("N1CALL", "one");
  ASSERT_TRUE(store->write("N1CALL", "pw1"));
  auto shared = start();
  Locked st = shared->lock();
  st->account_data.edit().queue.push_back("k");
  st->archive_dirty = true;
  // This request, the upload queue and the failed login belong to N0CALL; carried over, they would
  // act on N1CALL.
  st->inbox_request = InboxRequest::Full;
  st->upload_queue.emplace_back();
  st->login_failed = true;

  st->job_label = "Scarico";
  EXPECT_FALSE(switch_account(st, 1));
  st->job_label.reset();
  // Two accounts have indexes 0 and 1, so 2 is refused.
  EXPECT_FALSE(switch_account(st, 2));
  EXPECT_EQ(loaded_marker(st), "zero");

  const auto version = st->data_version;
  EXPECT_TRUE(switch_account(st, 1));
  EXPECT_EQ(loaded_marker(st), "one");
  EXPECT_EQ(st->password, "pw1");
  EXPECT_GT(st->data_version, version);
  EXPECT_TRUE(st->settings_dirty);
  EXPECT_EQ(st->inbox_request, InboxRequest::None);
  EXPECT_TRUE(st->upload_queue.empty());
  EXPECT_FALSE(st->login_failed);
  // Nothing here calls save_dirty_state: the switch itself wrote the queued "k" before loading the
  // other archive.
  EXPECT_EQ(account_data_from_json(read("archivio-N0CALL.json"))->queue, KeyQueue{"k"});
}

// When the active account's archive cannot be written, everything that would put other data
// in its place refuses and says why; once it can be written again, the change reaches it.
TEST_F(Accounts, NoOtherDataWhileTheArchiveCannotBeWritten) {
  const struct {
    const char* what;
    // Called twice with the same arguments, first while the archive cannot be written and then
    // when it can, so a refusal must leave nothing half done.
    std::function<bool(Locked&)> leave;
    const char* marker_after;  // the data loaded once it went through
  } rows[] = {
      {"switch", [](Locked& st) { return switch_account(st, 1); }, "one"},
      {"rename", [](Locked& st) { return save_account(st, 0, {"N0CALL", "casa"}, "") == AccountSave::Saved; },
       "UNSAVED"},
      {"new account", [](Locked& st) { return save_account(st, 2, {"N2CALL", ""}, "pw") == AccountSave::Saved; }, ""},
      {"same account", [](Locked& st) { return save_account(st, 0, {"N0CALL", ""}, "pw") == AccountSave::Saved; },
       "UNSAVED"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fresh_folder();
    write_settings(settings_with({{"N0CALL", ""}, {"N1CALL", ""}}, 0));
    write_archive("N0CALL", "zero");
    write_archive("N1CALL", "one");
    auto shared = start();
    Locked st = shared->lock();
    st->account_data.edit().cards.front().qso.call = "UNSAVED";
    st->archive_dirty = true;
    // write() creates the parent folder, so a folder now holds the name that the safe write needs
    // for its temporary file.
    write("archivio-N0CALL.tmp/block", "x");  // the disk refuses the archive

    EXPECT_FALSE(row.leave(st));
    EXPECT_EQ(st->settings.active, 0u);
    EXPECT_EQ(st->settings.accounts.size(), 2u);
    EXPECT_EQ(st->settings.accounts[0].nick, "");
    EXPECT_EQ(loaded_marker(st), "UNSAVED");
    // The mark has to survive the refusal, or the unsaved card would be forgotten by later saves.
    EXPECT_TRUE(st->archive_dirty);
    EXPECT_EQ(st->status_line->text,
              "Non posso lasciare questi dati: l'archivio non si salva sul disco. Controlla lo spazio libero e riprova.");

    fs::remove_all(dir / "archivio-N0CALL.tmp");
    EXPECT_TRUE(row.leave(st));
    EXPECT_EQ(loaded_marker(st), row.marker_after);
    // Only the rename row moves the file to the casa key; in the other rows the archive keeps its
    // name.
    const auto written = account_data_from_json(read(exists("archivio-N0CALL.json") ? "archivio-N0CALL.json"
                                                                                    : "archivio-N0CALL_casa.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->cards.front().qso.call, "UNSAVED");
  }
}

TEST_F(Accounts, ReloadFromDiskLeavesTheDemo) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  write_archive("N0CALL", "disk");
  auto shared = start();
  Locked st = shared->lock();
  st->demo_mode = true;
  st->account_data = AccountData{};
  st->settings.auto_sync_hours = 1;
  // Both marks are set to show that the reload drops the demo's changes instead of writing them
  // over the files.
  st->archive_dirty = st->settings_dirty = true;
  push_log_and_status(st, LogKind::Info, "demo");
  write_settings(settings_with({{"N0CALL", ""}}, 4));  // an index past the list stays so

  st->job_label = "Scarico";  // the job's result would be dropped: not now
  EXPECT_FALSE(reload_from_disk(st));
  EXPECT_TRUE(st->demo_mode);
  st->job_label.reset();

  const auto version = st->data_version;
  EXPECT_TRUE(reload_from_disk(st));
  EXPECT_FALSE(st->demo_mode);
  // The value from the settings file, in place of the 1 set during the demo.
  EXPECT_EQ(st->settings.auto_sync_hours, 12u);
  EXPECT_EQ(st->settings.active, 4u);
  // With one account listed, index 4 names nobody. No archive is opened then, so the marker is
  // empty although N0CALL's file is on disk, and the images folder has no subfolder for a key.
  EXPECT_EQ(active_account(st->settings), nullptr);
  EXPECT_FALSE(archive_path(*st));
  EXPECT_EQ(loaded_marker(st), "");
  EXPECT_GT(st->data_version, version);
  EXPECT_FALSE(st->archive_dirty || st->settings_dirty);
  EXPECT_TRUE(st->activity_log.empty());
  EXPECT_FALSE(st->status_line);
  EXPECT_EQ(images_folder(st), root_ / "Documenti" / "Cartoline eQSL");
}

}  // namespace
}  // namespace quiravel::testing
