#pragma once
// The one state that the window and the worker share, and the records of its messages.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/copy_on_write.hpp"
#include "country/country_table.hpp"
#include "model/log_order.hpp"
#include "model/records.hpp"
#include "model/time.hpp"
#include "platform/clocks.hpp"

namespace quiravel {

// Kind of a message.
enum class LogKind : std::uint8_t { Info = 0, Success = 1, Error = 2 };

// A pending inbox request.
enum class InboxRequest : std::uint8_t { Incremental = 0, Full = 1, None = 2 };

// One contact to upload; `key` names the card it confirms (none for a log contact sent alone).
struct PendingUpload {
  Qso qso;
  std::optional<std::string> key;

  friend bool operator==(const PendingUpload&, const PendingUpload&) = default;
};

// The contacts that wait for their upload: those in the upload queue, and those of the batch
// being sent now, which left the queue but whose outcome is not stored yet. A confirm click
// must queue none of them again.
class WaitingUploads {
 public:
  // The queue alone (no batch being sent).
  WaitingUploads(const std::deque<PendingUpload>& queued) noexcept  // NOLINT(google-explicit-constructor)
      : queued_(&queued) {}
  WaitingUploads(const std::deque<PendingUpload>& queued, const std::vector<PendingUpload>& sending) noexcept
      : queued_(&queued), sending_(&sending) {}

  std::size_t size() const noexcept { return queued_->size() + sending_size(); }
  std::size_t sending_size() const noexcept { return sending_ != nullptr ? sending_->size() : 0; }
  const std::deque<PendingUpload>& queued() const noexcept { return *queued_; }
  // Calls `f` with every waiting contact: the queue's first, then the batch being sent.
  template <class F>
  void for_each(F&& f) const {
    for (const PendingUpload& u : *queued_) f(u);
    if (sending_ != nullptr) {
      for (const PendingUpload& u : *sending_) f(u);
    }
  }
  // Whether a contact confirming the card with match key `key` waits.
  bool has_key(std::string_view key) const {
    const auto same = [&](const PendingUpload& u) { return u.key && *u.key == key; };
    return std::any_of(queued_->begin(), queued_->end(), same) ||
           (sending_ != nullptr && std::any_of(sending_->begin(), sending_->end(), same));
  }

 private:
  const std::deque<PendingUpload>* queued_;
  const std::vector<PendingUpload>* sending_ = nullptr;
};

// One line of the activity log.
struct ActivityEntry {
  std::string text;  // already translated
  Instant time;
  LogKind kind = LogKind::Info;
};

// The latest message, shown as a notice for a few seconds after `shown_at`.
struct StatusLine {
  std::string text;
  Instant time;
  LogKind kind = LogKind::Info;
  MonoTime shown_at;
};

// Longest the activity log grows.
inline constexpr std::size_t activity_log_limit = 200;

// Seconds the status line stays: 5, or 14 for an error.
constexpr unsigned status_line_seconds(LogKind kind) noexcept { return kind == LogKind::Error ? 14 : 5; }

// A change mark (`archive_dirty`, `settings_dirty`). Setting it counts a change; a save notes
// the count it is about to write and, once the write is confirmed, clears the mark only when no
// change came in meanwhile. So the mark stays set while a save is under way, and after one that
// failed, and a later save (the final one at exit included) always sees unwritten work.
class ChangeMark {
 public:
  // `= true` counts a change; `= false` drops every change counted so far (the state was
  // replaced by what is on disk). Returns the value, so `a = b = true` marks both.
  bool operator=(bool changed) noexcept {  // NOLINT(misc-unconventional-assign-operator)
    if (changed) {
      ++changes_;
    } else {
      written_ = changes_;
    }
    return changed;
  }
  explicit operator bool() const noexcept { return changes_ != written_; }

  // The changes counted so far: what a save that starts now covers.
  std::uint64_t count() const noexcept { return changes_; }
  // A save that covered `count` changes was written.
  void written_up_to(std::uint64_t count) noexcept {
    if (count > written_) written_ = count;
  }

 private:
  std::uint64_t changes_ = 0;
  std::uint64_t written_ = 0;
};

// What the saving remembers during one run. Not saved.
struct StorageState {
  // State files that exist but could not be read (or a damaged one that could not be set
  // aside): a save never overwrites them in this run, it counts as failed instead.
  std::set<std::filesystem::path> protected_paths;
  // The account whose archive could not be read for lack of memory. Nothing of it is open (no
  // account is active) until it is chosen again; saved settings still name it as the active one.
  std::optional<std::size_t> unopened_account;
  // A save failure was reported and no save has succeeded since: further failures are silent.
  bool failure_reported = false;
  // Saves are numbered as they start; the outcome of one that started before the last save
  // whose outcome was recorded is out of date and reported no more.
  std::uint64_t saves_started = 0;
  std::uint64_t last_recorded = 0;
};

using CardCountries = std::vector<std::string>;

// The cards whose image may still be fetched (positions in download order), kept with what
// they were worked out from, so an idle worker does not go over every card again.
struct DownloadCandidates {
  std::uint64_t data_version = 0;
  std::shared_ptr<const CardCountries> countries;  // the country list they were filtered by
  Filter filter;
  std::vector<std::size_t> positions;
};

// The call-to-country map of the active account's log, kept until the log changes, with the
// log version and length it was made at.
struct LogCountries {
  std::uint64_t log_version = 0;
  std::size_t log_size = 0;
  std::shared_ptr<const CallCountryMap> map;
};

// Cards whose own state changed while their contact, their confirmation state and the log
// stayed as they were (an image stored, an image error, ignored or taken back, the card's key
// joining or leaving the image queue), noted with the data version that change moved to: the
// window then updates those cards alone instead of working everything out again.
struct CardChange {
  std::uint64_t version = 0;
  std::size_t position = 0;
};
// The most changes kept, and the most cards one change may name; beyond them the window
// rebuilds its lists, as it does after any change that is not noted.
inline constexpr std::size_t card_change_limit = 256;
// The most changes of the log alone kept (see note_log_changed).
inline constexpr std::size_t log_change_limit = 64;

struct CoreState {
  std::optional<std::size_t> auto_run;  // cards still to fetch in an automatic download run
  std::filesystem::path data_dir;
  Settings settings;
  Pacer pacer;
  // The active account's data. Read through `->`; change through `edit()`.
  LiveAccountData account_data;
  std::deque<ActivityEntry> activity_log;  // newest first, at most activity_log_limit
  std::deque<PendingUpload> upload_queue;
  // The contacts of the upload being sent now: taken from the queue by the worker, their outcome
  // not stored yet. Until it is, they count as waiting (waiting_uploads).
  std::vector<PendingUpload> uploads_in_flight;
  std::optional<std::string> password;     // the active account's, in memory only
  std::optional<std::string> job_label;    // the running job's label; set while a job runs
  std::optional<std::string> current_card_key;
  // The key of the account to which eQSL refused card images (its membership level): no image
  // is requested for that account, and its queue is kept, until a user action clears this.
  std::optional<std::string> images_refused_for;
  // Card pages in a row without an image, an error or the overload notice, and the card they
  // answered: a few read as the service slowing down, then the card fails like any other.
  struct ImagelessAnswers {
    std::string key;
    std::uint32_t count = 0;
  };
  std::optional<ImagelessAnswers> imageless_answers;
  std::optional<StatusLine> status_line;
  std::uint64_t card_countries_version = 0;
  std::shared_ptr<const CardCountries> card_countries = std::make_shared<const CardCountries>();
  DownloadCandidates download_candidates;  // the job chooser's cache
  std::uint64_t data_version = 1;
  // Moves, together with `data_version`, with every change of the active account's log.
  std::uint64_t log_version = 1;
  std::vector<CardChange> card_changes;  // oldest first; see note_cards_changed
  std::vector<std::uint64_t> log_changes;  // oldest first; see note_log_changed
  // The tables of the log as it stood at `log_tables_version`, prepared by the merge that put
  // it there (the outbox read, a log import, an upload); the window takes them over. Their
  // comparisons of the cards hold for the cards as they stood at `log_tables_cards_version`,
  // and after it as long as every change of the cards is noted (note_cards_changed).
  std::shared_ptr<LogTables> log_tables;
  std::uint64_t log_tables_version = 0;
  std::uint64_t log_tables_cards_version = 0;
  LogCountries log_countries;  // the card countries' map of the log
  std::shared_ptr<const CountryTable> country_table;  // null: no usable country file
  std::optional<Instant> retry_after;
  std::optional<Instant> outbox_retry_after;
  bool demo_mode = false;
  bool screenshot_mode = false;
  bool outbox_requested = false;
  bool login_failed = false;
  ChangeMark archive_dirty;
  ChangeMark settings_dirty;
  bool quit_requested = false;
  bool country_file_requested = false;
  bool keeping_awake = false;
  InboxRequest inbox_request = InboxRequest::None;
  StorageState storage;
};

inline WaitingUploads waiting_uploads(const CoreState& st) noexcept {
  return WaitingUploads(st.upload_queue, st.uploads_in_flight);
}

// A change of the state of the cards at `positions` and of nothing else the pages work out from
// the cards and the log (see CardChange; the queue may have gained or lost their keys): moves
// `data_version`, marks the archive changed and notes the cards. More cards than the limit are
// not noted, and the window rebuilds. An empty list notes a change that touches no card (a
// queue key that names no card).
inline void note_cards_changed(CoreState& st, const std::vector<std::size_t>& positions) {
  st.data_version += 1;
  st.archive_dirty = true;
  if (positions.size() > card_change_limit) return;
  std::vector<CardChange>& kept = st.card_changes;
  if (kept.size() + positions.size() > card_change_limit) {
    // The oldest changes go, each one whole: a change whose cards were kept in part would read
    // as complete.
    std::size_t cut = kept.size() + positions.size() - card_change_limit;
    while (cut < kept.size() && kept[cut].version == kept[cut - 1].version) ++cut;
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  // A version with no card still needs its mark, so the window sees that nothing is missing.
  if (positions.empty()) st.card_changes.push_back(CardChange{st.data_version, SIZE_MAX});
  for (const std::size_t p : positions) st.card_changes.push_back(CardChange{st.data_version, p});
}

// A change of the active account's log and of nothing else (contacts merged into it): moves
// `data_version` and `log_version`, marks the archive changed, and notes the version, so the
// window keeps what it worked out from the cards alone (their states, their keys, the queue).
inline void note_log_changed(CoreState& st) {
  st.data_version += 1;
  st.log_version += 1;
  st.archive_dirty = true;
  if (st.log_changes.size() >= log_change_limit) st.log_changes.erase(st.log_changes.begin());
  st.log_changes.push_back(st.data_version);
}

// The cards named by the changes since `version`, when every change since then was noted by
// note_cards_changed (so the cards' contacts, their confirmation states and the log are as
// they were); none when some change was not noted, or its note is no longer kept. Ascending,
// each card once.
inline std::optional<std::vector<std::size_t>> cards_changed_since(const CoreState& st, std::uint64_t version) {
  std::vector<std::size_t> cards;
  std::uint64_t next = version + 1;
  for (const CardChange& c : st.card_changes) {
    if (c.version <= version) continue;
    if (c.version == next) {
      ++next;
    } else if (c.version != next - 1) {
      return std::nullopt;  // a version in between was not noted
    }
    if (c.position != SIZE_MAX) cards.push_back(c.position);
  }
  if (next - 1 != st.data_version) return std::nullopt;
  std::sort(cards.begin(), cards.end());
  cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  return cards;
}

// The same when every change since `version` was noted card by card or changed the log alone
// (note_log_changed): the cards' states changed for the cards named, their contacts not at
// all, while the log may have changed.
inline std::optional<std::vector<std::size_t>> card_states_changed_since(const CoreState& st, std::uint64_t version) {
  if (version > st.data_version || st.data_version - version > card_change_limit + log_change_limit) {
    return std::nullopt;  // more changes than are ever kept
  }
  std::vector<std::size_t> cards;
  auto c = std::upper_bound(st.card_changes.begin(), st.card_changes.end(), version,
                            [](std::uint64_t v, const CardChange& x) { return v < x.version; });
  auto l = std::upper_bound(st.log_changes.begin(), st.log_changes.end(), version);
  for (std::uint64_t v = version + 1; v <= st.data_version; ++v) {
    bool noted = false;
    if (l != st.log_changes.end() && *l == v) {
      noted = true;
      ++l;
    }
    for (; c != st.card_changes.end() && c->version == v; ++c) {
      noted = true;
      if (c->position != SIZE_MAX) cards.push_back(c->position);
    }
    if (!noted) return std::nullopt;
  }
  std::sort(cards.begin(), cards.end());
  cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  return cards;
}

}  // namespace quiravel
