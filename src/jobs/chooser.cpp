#include "jobs/chooser.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "jobs/card_lookup.hpp"
#include "merge/inbox.hpp"
#include "pace/pace.hpp"

namespace quiravel {
namespace {

constexpr std::int64_t day_secs = 86400;

// The login of the next job: the active account with its password; three empty texts in the
// demo without one (nothing is sent then); none otherwise.
std::optional<Credentials> job_credentials(const CoreState& st) {
  const Account* account = active_account(st.settings);
  if (account != nullptr && st.password) return Credentials{account->call, *st.password, account->nick};
  if (st.demo_mode) return Credentials{};
  return std::nullopt;
}

// The automatic inbox sync only sets the request; the inbox step below turns it into a job.
void start_auto_sync(CoreState& st, Instant now, unsigned local_hour) {
  if (st.inbox_request != InboxRequest::None) return;
  if (st.retry_after && seconds_between(*st.retry_after, now) > 0) return;
  const auto due = next_auto_sync(st);
  if (due && *due <= now && inside_hour_window(st.settings.rules, local_hour)) {
    st.inbox_request = InboxRequest::Incremental;
  }
}

std::optional<Job> take_uploads(CoreState& st, const Credentials& who) {
  if (st.upload_queue.empty()) return std::nullopt;
  const std::size_t n = std::min(st.upload_queue.size(), upload_batch_limit);
  st.job_label = st.upload_queue.size() == 1 ? std::string(tr("Invio 1 QSO a eQSL")) : trf("Invio {} QSO a eQSL", n);
  const auto end = st.upload_queue.begin() + static_cast<std::ptrdiff_t>(n);
  UploadBatch job{who, {}};
  job.items.assign(std::make_move_iterator(st.upload_queue.begin()), std::make_move_iterator(end));
  // They still wait until the job stores its outcome: a confirm click meanwhile must not queue
  // them again.
  st.uploads_in_flight = job.items;
  st.upload_queue.erase(st.upload_queue.begin(), end);
  return job;
}

std::optional<Job> take_inbox_request(CoreState& st, const Credentials& who) {
  const InboxRequest r = std::exchange(st.inbox_request, InboxRequest::None);
  if (r == InboxRequest::None) return std::nullopt;
  st.job_label = std::string(tr("Chiedo a eQSL l'elenco delle cartoline"));
  InboxSync job{who, std::nullopt, r == InboxRequest::Full};
  if (!job.full && st.account_data->last_sync) job.since = add_seconds(*st.account_data->last_sync, -day_secs);
  return job;
}

std::optional<Job> take_outbox_request(CoreState& st, const Credentials& who) {
  if (!std::exchange(st.outbox_requested, false)) return std::nullopt;
  st.job_label = std::string(tr("Chiedo a eQSL i QSO che hai inviato"));
  return ReadOutbox{who};
}

// The mode an image request names: the mode itself after the service did not find the card
// under its submode.
std::string request_mode(const Card& card) {
  if (card.alt_mode || card.qso.submode.empty()) return card.qso.mode;
  return card.qso.submode;
}

std::optional<Job> take_image(Locked& state, Instant now, unsigned local_hour, const Credentials& who) {
  CoreState& st = *state;
  if (st.settings.paused || images_refused(st)) return std::nullopt;
  // A clock set back leaves times in the future that would stall the downloads.
  if (settle_pacer_clock(st.pacer, now)) st.settings_dirty = true;
  if (pace_verdict(st.settings.rules, st.pacer, now, local_hour).kind != PaceVerdictKind::Go) return std::nullopt;
  if (st.settings.auto_download && st.account_data->queue.empty()) refill_auto_queue(state);

  // Usually the first key names a card to fetch; once one is dropped, many stale keys may
  // follow, so the rest are looked up in a map instead of one linear search each.
  std::optional<KeyMap> positions;
  while (!st.account_data->queue.empty()) {
    const std::string& key = st.account_data->queue.front();
    std::optional<std::size_t> pos;
    if (positions) {
      if (const auto found = positions->find(key); found != positions->end()) pos = found->second;
    } else {
      pos = find_card_by_key(st.account_data->cards, key);
    }
    if (!pos || st.account_data->cards[*pos].image) {
      st.account_data.edit().queue.pop_front();
      note_cards_changed(st, pos ? std::vector<std::size_t>{*pos} : std::vector<std::size_t>{});
      if (!positions) positions = first_card_positions(st.account_data->cards);
      continue;
    }
    // The key stays at the front of the queue until the job stores its result.
    const Card& card = st.account_data->cards[*pos];
    st.job_label = trf("Scarico la cartolina di {}", card.qso.call);
    FetchImage job{who, key, card.qso, request_mode(card), images_folder(state)};
    st.current_card_key = key;
    // The request counts from the moment it is chosen.
    record_download(st.pacer, now);
    st.settings_dirty = true;
    return job;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Job> choose_next_job(Locked& state, Instant now, unsigned local_hour) {
  CoreState& st = *state;
  if (st.screenshot_mode || st.job_label) return std::nullopt;
  if (std::exchange(st.country_file_requested, false)) {
    st.job_label = std::string(tr("Scarico l'elenco dei paesi"));
    return FetchCountryFile{};
  }
  if (st.login_failed) return std::nullopt;
  const auto who = job_credentials(st);
  if (!who) return std::nullopt;
  start_auto_sync(st, now, local_hour);
  if (auto job = take_uploads(st, *who)) return job;
  if (auto job = take_inbox_request(st, *who)) return job;
  if (auto job = take_outbox_request(st, *who)) return job;
  return take_image(state, now, local_hour, *who);
}

void refill_auto_queue(Locked& state) {
  const std::vector<std::size_t> candidates = download_candidates(state);
  CoreState& st = *state;
  const AccountData& data = st.account_data.get();
  const KeySet queued(data.queue.begin(), data.queue.end());
  std::vector<std::string> accepted;
  for (const std::size_t i : candidates) {
    if (accepted.size() == refill_limit) break;
    std::string key = qso_match_key(data.cards[i].qso);
    if (is_new_queue_key(queued, st.current_card_key, key)) accepted.push_back(std::move(key));
  }
  const std::optional<std::size_t> before = st.auto_run;
  st.auto_run = candidates.size();
  if (!accepted.empty()) {
    queue_images(state, std::move(accepted), false);
  } else if (before && *before != 0) {
    // `auto_run` is 0 from now on, so this is said once per run.
    push_log_and_status(state, LogKind::Success, tr("Scaricamento automatico finito: hai tutte le cartoline scelte."));
  }
}

bool images_refused(const CoreState& state) {
  if (state.demo_mode || !state.images_refused_for) return false;
  const Account* account = active_account(state.settings);
  return account != nullptr && account_key(*account) == *state.images_refused_for;
}

bool is_new_queue_key(const KeySet& queued, const std::optional<std::string>& current, std::string_view key) {
  if (queued.find(key) != queued.end()) return false;
  return !(current && *current == key);
}

std::optional<Instant> next_auto_sync(const CoreState& state) {
  const std::uint32_t hours = state.settings.auto_sync_hours;
  const auto& last = state.account_data->last_sync;
  if (hours == 0 || state.demo_mode || !last) return std::nullopt;
  const Instant due = add_seconds(*last, std::int64_t{hours} * 3600);
  static constexpr Instant never{253402300799, 0};  // 9999-12-31T23:59:59Z
  if (due > never) return std::nullopt;
  return due;
}

}  // namespace quiravel
