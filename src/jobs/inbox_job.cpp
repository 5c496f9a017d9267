// The inbox sync: up to three queries, read outside the lock, merged under it in a fixed order.
#include <cstdio>
#include <utility>

#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "jobs/executor.hpp"
#include "jobs/job_run.hpp"

namespace quiravel {
namespace {

// What the queries brought, each answer already read into items.
struct InboxAnswers {
  Instant job_start;  // taken before the first request
  std::vector<InboxItem> recent;       // answer 1: received since `since` (everything without it)
  std::vector<InboxItem> unconfirmed;  // answer 2: the cards still to confirm
  std::vector<InboxItem> range;        // answer 3: the date range of cards that left answer 2
};

// Cuts the instant down to the minute, in the same YYYYMMDDHHMM form the match keys use: 5 March
// 2024 14:07:59 gives "202403051407". Dropping the seconds can only move the start of a window
// earlier, so nothing is missed by it.
std::string key_minutes(Instant t) {
  std::string out;
  append_key_minutes(out, as_date_time(t));
  return out;
}

expected<std::vector<InboxItem>, ClientError> query_inbox(const JobRun& run, const Credentials& who,
                                                          const FieldList& extra) {
  auto text = run.client.download_log(inbox_page, who, extra);
  if (!text) return unexpected(std::move(text).error());
  return read_inbox_items(*text);
}

// The first and last contact dates of the Unconfirmed cards that answer 2 no longer lists.
std::optional<std::pair<Date, Date>> left_the_list(SharedState& shared, const KeySet& still_listed) {
  // Held for the whole scan and let go on return; only two dates leave the function, no reference
  // into the cards.
  Locked state = shared.lock();
  std::optional<std::pair<Date, Date>> range;
  std::string key;
  for (const Card& c : state->account_data->cards) {
    if (c.confirm != Status::Unconfirmed) continue;
    key.clear();
    append_qso_match_key(key, c.qso);
    if (still_listed.find(key) != still_listed.end()) continue;
    const Date d = date_of(c.qso.when);
    // The first card that left sets both ends, later ones only widen them: cards of 7, 3 and 10
    // May give 3 to 10 May. With no such card the result stays empty.
    if (!range) {
      range.emplace(d, d);
    } else {
      if (d < range->first) range->first = d;
      if (range->second < d) range->second = d;
    }
  }
  return range;
}

// Runs the queries one after another without holding the lock across a request. Any failure
// discards the answers already read, so the caller stores either a complete set or nothing.
expected<InboxAnswers, ClientError> fetch_inbox(const JobRun& run, const InboxSync& job) {
  InboxAnswers out;
  out.job_start = run.clocks().utc_now();
  FieldList first;
  // Without `since` the field is left out, and the query then asks for the whole inbox.
  if (job.since) first.emplace_back("RcvdSince", key_minutes(*job.since));
  auto recent = query_inbox(run, job.credentials, first);
  if (!recent) return unexpected(std::move(recent).error());
  out.recent = std::move(*recent);

  run.clocks().sleep_for(inbox_query_pause);
  set_job_label(run.shared, std::string(tr("Chiedo quali sono ancora da confermare")));
  auto unconfirmed = query_inbox(run, job.credentials, {{"UnconfirmedOnly", "1"}});
  if (!unconfirmed) return unexpected(std::move(unconfirmed).error());
  out.unconfirmed = std::move(*unconfirmed);
  // Answer 1 then covered everything, so a card that left the unconfirmed list is already in it
  // and the range query would add nothing.
  if (!job.since) return out;

  KeySet listed;
  collect_adif_keys(out.unconfirmed, listed);
  const auto range = left_the_list(run.shared, listed);
  if (!range) return out;
  run.clocks().sleep_for(inbox_query_pause);
  set_job_label(run.shared, std::string(tr("Controllo quelle uscite dall'elenco")));
  auto checked = query_inbox(run, job.credentials,
                             {{"LimitDateLo", format_us_date(range->first)}, {"LimitDateHi", format_us_date(range->second)}});
  if (!checked) return unexpected(std::move(checked).error());
  out.range = std::move(*checked);
  return out;
}

// Merges the answers in a fixed order under the caller's lock. The vectors are moved out of
// `answers` one by one; `job_start` is still read after that.
void store_inbox(Locked& state, const InboxSync& job, InboxAnswers answers) {
  CoreState& st = *state;
  const Instant now = state.services().clocks->utc_now();
  std::vector<std::string> new_keys;
  bool synced_before = false;
  {
    AccountData& data = st.account_data.edit();
    // Read before `last_sync` is set below, or the first sync would look like a later one and
    // queue its images.
    synced_before = data.last_sync.has_value();
    InboxMerge recent = merge_inbox_items(data.cards, std::move(answers.recent));
    InboxMerge unconfirmed = merge_inbox_items(data.cards, std::move(answers.unconfirmed));
    // Done after both merges, so that cards just added are judged by the same two key sets. A card
    // missing from both becomes Gone.
    if (job.full) {
      std::string key;
      for (Card& c : data.cards) {
        key.clear();
        append_qso_match_key(key, c.qso);
        if (recent.answer_keys.find(key) == recent.answer_keys.end() &&
            unconfirmed.answer_keys.find(key) == unconfirmed.answer_keys.end()) {
          c.confirm = Status::Gone;
        }
      }
    }
    const std::vector<std::string> checks = apply_unconfirmed_list(data.cards, unconfirmed.answer_keys);
    InboxMerge range = merge_inbox_items(data.cards, std::move(answers.range));
    KeySet found = std::move(range.answer_keys);
    // A card that left the unconfirmed list may have come back in either answer, so both sets
    // count as found. `range` is empty when the third query was not made.
    found.insert(recent.answer_keys.begin(), recent.answer_keys.end());
    resolve_unconfirmed_checks(data.cards, checks, found);

    const Instant unmatched_before = add_seconds(answers.job_start, -unmatched_after);
    // Clearing `sent_at` in both branches ends the wait, so the note is written once per sending.
    // The comparison is strict: a card sent exactly at the limit waits for another sync.
    for (Card& c : data.cards) {
      if (c.confirm == Status::Confirmed) {
        c.sent_at.reset();
      } else if (c.sent_at && *c.sent_at < unmatched_before) {
        c.sent_at.reset();
        c.note = std::string(tr("eQSL non l'ha abbinata: controlla orario, banda e modo."));
      }
    }
    // The start of the job, not `now`: a card received while the queries ran then falls inside the
    // next sync's window.
    data.last_sync = answers.job_start;
    // Cards that only the date-range query brought back are not news.
    new_keys = std::move(recent.new_keys);
    new_keys.insert(new_keys.end(), std::make_move_iterator(unconfirmed.new_keys.begin()),
                    std::make_move_iterator(unconfirmed.new_keys.end()));
  }
  st.retry_after = add_seconds(now, next_sync_after_success);
  st.data_version += 1;
  st.archive_dirty = true;

  // Counted here because `new_keys` is moved away when the images are queued.
  const std::size_t n = new_keys.size();
  std::string text = n == 0   ? std::string(tr("Elenco aggiornato: nessuna nuova eQSL."))
                     : n == 1 ? std::string(tr("Elenco aggiornato: 1 nuova eQSL."))
                              : trf("Elenco aggiornato: {} nuove eQSL.", n);
  // The first sync of an account brings its whole inbox: its images are not queued at once.
  if (n > 0 && synced_before && st.settings.auto_queue) {
    const std::size_t queued = queue_images(state, std::move(new_keys), false);
    if (queued > 0) text += trf(" {} in coda per l'immagine.", queued);
  }
  push_log(state, LogKind::Success, std::move(text));
}

}  // namespace

void collect_adif_keys(const std::vector<InboxItem>& items, KeySet& keys) {
  for (const InboxItem& item : items) keys.insert(qso_match_key(item.qso));
}

// Month first: 5 March 2024 gives "03/05/2024". A formatting error gives an empty string.
std::string format_us_date(Date d) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(d.month()),
                              static_cast<unsigned>(d.day()), static_cast<int>(d.year()));
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void run_inbox_sync(const JobRun& run, const InboxSync& job) {
  // Starts as an empty success, so the demo passes the failure check below without any request.
  expected<InboxAnswers, ClientError> answers = InboxAnswers{};
  if (!run.origin.demo) answers = fetch_inbox(run, job);
  Locked state = run.shared.lock();
  // Comes before the error check: when other data were loaded meanwhile, even a failure is dropped
  // instead of being reported against them.
  if (!finish_job(state, run.origin)) return;
  if (!answers) return note_job_failure(state, answers.error(), tr("Aggiornamento non riuscito."));
  if (run.origin.demo) return refresh_sample_inbox(state, run.clocks().utc_now());
  store_inbox(state, job, std::move(*answers));
}

}  // namespace quiravel
