// Entering the sample set and its simulated inbox sync.
#include <algorithm>
#include <chrono>
#include <utility>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/keys.hpp"

namespace quiravel {

namespace {

// Builds an invented account, swaps it in for the active one, and later imitates a sync on it.
// Entry passes two gates, no running job and a successful save, before anything is generated.
// Numbered demo_qso contacts give the cards and most of the log, and the listeners' cards are then
// derived from that log. Once the data is swapped in, queues, pacing and activity log are reset
// before images are queued and a message is logged.
constexpr std::size_t sample_contacts = 64;      // cards of two-way contacts
constexpr std::size_t pending_below = 40;        // only the first contacts can still wait
constexpr std::uint64_t older_contacts_end = 92;  // log entries 64..91 that no card matches
constexpr std::size_t queued_at_start = 9;
constexpr std::size_t pace_stamps_at_start = 14;

// Going through sys_days carries month and year ends: 31 January plus one day is 1 February.
Date plus_days(Date d, int days) { return Date{std::chrono::sys_days(d) + std::chrono::days(days)}; }

Card sample_card(Qso q, Status confirm, Date received) {
  Card c;
  c.qso = std::move(q);
  c.confirm = confirm;
  c.received = received;
  return c;
}

}  // namespace

std::vector<Instant> sample_pace_stamps(Instant now, std::size_t count) {
  std::vector<Instant> stamps;
  stamps.reserve(count);
  // Counting down puts the oldest first: of 14 stamps, k = 14 lies 175 s back and k = 1 lies 6 s
  // back. A count of zero gives an empty list.
  for (std::size_t k = count; k >= 1; --k) {
    stamps.push_back(add_seconds(now, -(13 * static_cast<std::int64_t>(k) - 7)));
  }
  return stamps;
}

std::vector<std::string> keys_without_image(const CardList& cards) {
  std::vector<std::string> keys;
  for (const Card& c : cards) {
    if (!c.image) keys.push_back(qso_match_key(c.qso));
  }
  return keys;
}

void open_sample_data(Locked& state, Instant now) {
  const DateTime base = as_date_time(now);
  const Date today = date_of(base);
  AccountData data;

  for (std::size_t i = 0; i < sample_contacts; ++i) {
    const Qso q = demo_qso(i, base);
    const std::size_t v = i % 9;
    const bool pending = (v == 0 || v == 2 || v == 5 || v == 7) && i < pending_below;
    // The log entry that goes with the card: the same contact, or one that differs in time or
    // band; a few waiting cards have none.
    if (!(v == 7 && pending)) {
      LogEntry e{q, true};
      if (v == 2) {
        // Contact 2 is logged 4620 s, or 77 minutes, later than its card says; the gap grows by a
        // minute with each i.
        e.qso.when = add_seconds(e.qso.when, 4500 + 60 * static_cast<std::int64_t>(i));
      } else if (v == 5) {
        e.qso.band = q.band == "20m" ? "40m" : "20m";
      } else {
        e.qso.when = add_seconds(e.qso.when, static_cast<std::int64_t>(i % 4) * 60);
        e.in_outbox = !pending;
      }
      data.log.push_back(std::move(e));
    }
    // A card arrives one to four days after its contact, capped at today because the newest
    // contacts are hours old: contact 0 lies only 95 minutes back.
    Card c = sample_card(q, pending ? Status::Unconfirmed : Status::Confirmed,
                         std::min(today, plus_days(date_of(q.when), static_cast<int>(i % 4) + 1)));
    c.swl = i == 7;
    c.ag = i % 3 != 1;
    if (i % 3 != 0 && i > 4 && !pending) c.image = std::string(sample_image_marker);
    data.cards.push_back(std::move(c));
  }
  for (std::uint64_t j = sample_contacts; j < older_contacts_end; ++j) {
    data.log.push_back(LogEntry{demo_qso(j, add_seconds(base, 1555200)), j % 6 != 0});
  }
  data.last_sync = add_seconds(now, -10800);
  data.last_outbox = add_seconds(now, -172800);

  // Collected before the listeners' cards join, so the queue holds contact cards alone: numbers 0
  // to 7 and 9, since 8 already has an image.
  std::vector<std::string> keys = keys_without_image(data.cards);
  keys.resize(std::min(keys.size(), queued_at_start));

  // Listeners' reports, made from log contacts: on the air then, on another band, or not.
  const auto& listeners = sample_listeners();
  for (std::size_t k = 0; k < listeners.size(); ++k) {
    // The log holds 88 entries here, 60 made beside cards and 28 older ones, so steps of 7 pick
    // eight different entries, from 3 to 52.
    Qso q = data.log[(3 + 7 * k) % data.log.size()].qso;
    q.call = listeners[k];
    q.rst_sent = "57";
    q.msg = "SWL report, 73";
    q.country.clear();
    if (k % 3 == 0) {
      q.when = add_seconds(q.when, 540);
    } else if (k % 3 == 1) {
      q.band = q.band == "40m" ? "20m" : "40m";
    } else {
      q.when = add_seconds(q.when, -108000);
    }
    Card c = sample_card(std::move(q), Status::Unconfirmed, today);
    c.swl = k < 7;
    data.cards.push_back(std::move(c));
  }

  // A snapshot being saved keeps the old data; the data version moves even when no image gets
  // queued below, so the pages rebuild.
  replace_account_data(state, std::move(data));
  CoreState& st = *state;
  st.archive_dirty = true;
  st.demo_mode = true;
  st.login_failed = false;
  st.retry_after.reset();
  st.outbox_retry_after.reset();
  st.upload_queue.clear();
  st.activity_log.clear();
  st.pacer = Pacer{add_seconds(now, -6), sample_pace_stamps(now, pace_stamps_at_start), std::nullopt, std::nullopt, 0};

  queue_images(state, std::move(keys), true);
  push_log_and_status(state, LogKind::Info, tr("Stai guardando dati di esempio: nessuna richiesta parte verso eQSL."));
}

DemoEntry enter_sample_data(Locked& state, Instant now) {
  // Tested ahead of the save, so a refusal for a running job writes nothing.
  if (state->job_label) return DemoEntry::JobRunning;
  if (!save_before_leaving(state)) return DemoEntry::ArchiveUnwritten;
  open_sample_data(state, now);
  return DemoEntry::Opened;
}

void refresh_sample_inbox(Locked& state, Instant now) {
  const DateTime base = as_date_time(now);
  const Date today = date_of(base);
  CoreState& st = *state;
  AccountData& data = st.account_data.edit();

  for (Card& c : data.cards) {
    if (c.sent_at) c.confirm = Status::Confirmed;
    c.sent_at.reset();
  }
  // Read once, before the loop appends. Right after opening there are 64 + 8 = 72 cards, so the
  // arrivals are contacts 72 and 73, and the next refresh goes on with 74.
  const std::uint64_t n = data.cards.size();
  std::vector<std::string> keys;
  for (const auto& [number, ago] : {std::pair{n, 2400}, std::pair{n + 1, 3900}}) {
    Qso q = demo_qso(number, base);
    q.when = add_seconds(base, -ago);
    Card c = sample_card(std::move(q), Status::Unconfirmed, today);
    c.ag = true;
    keys.push_back(qso_match_key(c.qso));
    data.cards.push_back(std::move(c));
  }
  data.last_sync = now;
  st.retry_after = add_seconds(now, 20);

  if (st.settings.auto_queue) queue_images(state, std::move(keys), false);
  st.data_version += 1;
  st.archive_dirty = true;
  push_log_and_status(state, LogKind::Success, tr("Elenco aggiornato: 2 nuove eQSL (esempio)."));
}

}  // namespace quiravel
